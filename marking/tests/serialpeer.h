#pragma once
// A serial device played by a test on the master side of a pseudo-terminal. A thread splits what the port
// under test sends into messages (text lines ended by LF, or Innolase frames whose third byte counts the bytes
// behind it), records each with the virtual time it arrived, and answers the requests it was scripted for.
//
// CPeerClock is the virtual clock of such tests: its sleep first waits (in real time, bounded) until the peer
// has handled everything sent so far and its reply sits in the port's input queue, then advances the virtual
// time. So a device's answer time costs no real time, and the waits are checked on the recorded times.
#include "platform/system/clock.h"
#include "platform/system/tests/ptypair.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSerialPeer {
public:
    enum Framing { LINES, FRAMES };
    struct CMessage {
        std::string m_Bytes;
        int64_t m_AtMs;  // virtual time of arrival
    };

    CSerialPeer(const CPtyPair& pty, CClock& clock, Framing framing = LINES)
        : m_Pty(pty), m_Clock(clock), m_Framing(framing), m_Thread([this] { Run(); })
    {
    }
    ~CSerialPeer()
    {
        m_bStop = true;
        m_Thread.join();
    }

    // Every later message equal to `request` is answered with `reply`.
    void Answer(const std::string& request, const std::string& reply)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Replies[request] = reply;
    }
    std::vector<CMessage> Messages() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Messages;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const CMessage& m : Messages())
            texts.push_back(m.m_Bytes);
        return texts;
    }
    // The messages once at least `count` arrived (or after 5 s of real time).
    std::vector<CMessage> WaitMessages(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Cv.wait_for(lock, std::chrono::seconds(5), [&] { return m_Messages.size() >= count; });
        return m_Messages;
    }
    // Returns once the peer is idle with nothing unread: at once after a newly handled message, else after a
    // quiet spell in which nothing arrived.
    void Settle()
    {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (steady_clock::now() - start < seconds(5)) {
            bool idle = !m_bBusy && m_Partial.empty() && PendingAtPeer() == 0;
            if (idle && m_Handled != m_Settled)
                break;
            if (idle && steady_clock::now() - start >= milliseconds(kQuietMs))
                break;
            m_Cv.wait_for(lock, milliseconds(2));
        }
        m_Settled = m_Handled;
    }

private:
    // Long enough for bytes a loaded machine is still moving through the terminal to show up.
    static constexpr int kQuietMs = 150;

    int PendingAtPeer() const
    {
        // The terminal carries what the port wrote to the peer's input on a kernel worker, which FIONREAD does
        // not wait for; a poll() first moves it, so bytes still on their way count as pending.
        pollfd pfd{m_Pty.Master(), POLLIN, 0};
        poll(&pfd, 1, 0);
        int n = 0;
        ioctl(m_Pty.Master(), FIONREAD, &n);
        return n;
    }
    int QueuedAtPort() const
    {
        int n = 0;
        ioctl(m_Pty.SlaveFd(), FIONREAD, &n);
        return n;
    }

    void Run()
    {
        while (!m_bStop) {
            pollfd pfd{m_Pty.Master(), POLLIN, 0};
            if (poll(&pfd, 1, 10) <= 0 || !(pfd.revents & POLLIN))
                continue;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_bBusy = true;
            }
            char buf[4096];
            ssize_t n = read(m_Pty.Master(), buf, sizeof buf);
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (n > 0)
                m_Partial.append(buf, n);
            while (TakeMessage())
                ;
            m_bBusy = false;
            m_Cv.notify_all();
        }
    }

    // Moves one complete message out of the partial bytes, records and answers it.
    bool TakeMessage()
    {
        size_t len = 0;
        if (m_Framing == LINES) {
            size_t lf = m_Partial.find('\n');
            len = lf == std::string::npos ? 0 : lf + 1;
        } else if (m_Partial.size() >= 3 && m_Partial.size() >= 3u + static_cast<uint8_t>(m_Partial[2])) {
            len = 3u + static_cast<uint8_t>(m_Partial[2]);
        }
        if (len == 0)
            return false;
        std::string message = m_Partial.substr(0, len);
        m_Partial.erase(0, len);
        m_Messages.push_back({message, m_Clock.NowMs()});
        auto it = m_Replies.find(message);
        if (it != m_Replies.end() && !it->second.empty()) {
            const int before = QueuedAtPort();
            m_Pty.WriteMaster(it->second);
            const auto start = std::chrono::steady_clock::now();
            while (QueuedAtPort() < before + static_cast<int>(it->second.size()) &&
                   std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ++m_Handled;
        return true;
    }

    const CPtyPair& m_Pty;
    CClock& m_Clock;
    Framing m_Framing;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Cv;
    std::map<std::string, std::string> m_Replies;
    std::vector<CMessage> m_Messages;
    std::string m_Partial;
    bool m_bBusy = false;
    int m_Handled = 0;
    int m_Settled = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

class CPeerClock : public CVirtualClock {
public:
    void SetPeer(CSerialPeer* pPeer) { m_pPeer = pPeer; }
    void SleepMs(int64_t ms) override
    {
        if (m_pPeer)
            m_pPeer->Settle();
        CVirtualClock::SleepMs(ms);
    }

private:
    CSerialPeer* m_pPeer = nullptr;
};
