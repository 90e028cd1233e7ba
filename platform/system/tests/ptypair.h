#pragma once
// A pseudo-terminal for serial tests: the code under test opens the slave device by its path, the test
// plays the device on the master side. The pair keeps a slave descriptor of its own open (raw, no echo), so
// the master never sees a hang-up while the port under test closes and opens again.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class CPtyPair {
public:
    CPtyPair()
    {
        m_Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_Master < 0 || grantpt(m_Master) != 0 || unlockpt(m_Master) != 0)
            throw std::runtime_error("no pseudo-terminal");
        char name[128];
        if (ptsname_r(m_Master, name, sizeof name) != 0)
            throw std::runtime_error("no pseudo-terminal name");
        m_SlavePath = name;
        m_Hold = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        tcgetattr(m_Hold, &tio);
        cfmakeraw(&tio);
        tcsetattr(m_Hold, TCSANOW, &tio);
    }
    CPtyPair(const CPtyPair&) = delete;
    CPtyPair& operator=(const CPtyPair&) = delete;
    ~CPtyPair()
    {
        close(m_Hold);
        close(m_Master);
    }

    int Master() const { return m_Master; }
    // A descriptor of the slave side: its termios and input queue are those the port under test uses.
    int SlaveFd() const { return m_Hold; }
    const std::string& SlavePath() const { return m_SlavePath; }

    termios SlaveTermios() const
    {
        termios tio{};
        tcgetattr(m_Hold, &tio);
        return tio;
    }

    void WriteMaster(const std::string& bytes) const
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(m_Master, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                throw std::runtime_error("pty master write failed");
            done += n;
        }
    }

    // Bytes the device side received within `ms` (real time), stopping early once `atLeast` arrived.
    std::string ReadMaster(int ms, size_t atLeast = SIZE_MAX) const
    {
        std::string out;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (out.size() < atLeast) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd pfd{m_Master, POLLIN, 0};
            if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buf[4096];
            ssize_t n = read(m_Master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out;
    }

private:
    int m_Master = -1;
    int m_Hold = -1;
    std::string m_SlavePath;
};
