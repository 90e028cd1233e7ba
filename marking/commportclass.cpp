/*
 * Drives one serial port: cnComm opens the device, sets it raw with the asked line, and with auto
 * thread runs a monitor thread that waits in epoll on the port and on an eventfd used only to wake
 * it. Notifications reach the bound receiver through Notify, which takes m_NotifyMutex only to
 * copy the receiver. Read, Write and the monitor each keep their own snapshot of the driver's
 * line-error totals and compare against it. Open runs range check, name, OpenPort, SetupPort,
 * SetState in that order and closes on any later failure. CCommPortMgr forwards to one cnComm,
 * adding log lines.
 */
#include "marking/commportclass.h"

#include "core/logmgr.h"
#include "platform/system/comports.h"
#include "platform/system/uiservices.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace {

// Upper bound of the port numbers Open and OpenBySetting accept; the lower bound is 1.
constexpr int kMaxPort = 1024;
constexpr int kWriteTimeoutMs = 1000;   // plus 1 ms a byte
constexpr int kLineEventPollMs = 100;   // drivers with line counters: how often modem lines are looked at
// Tags stored in epoll_event.data.u32 so the loop can tell a port event from the wake-up.
constexpr uint32_t kPortEvent = 1;
constexpr uint32_t kWakeEvent = 2;

bool IsPortInRange(int port) { return port >= 1 && port <= kMaxPort; }

}  // namespace

cnComm::cnComm(bool bAutoThread) : m_bAutoThread(bAutoThread) {}

cnComm::~cnComm() { Close(); }

// Order matters: the monitor thread is joined before the device is closed, so the loop never
// touches a closed descriptor.
void cnComm::Close()
{
    if (!IsOpen())
        return;
    m_Device.Purge(false, true);
    EndThread();
    m_Device.Close();
}

bool cnComm::OpenPort()
{
    if (IsOpen())
        Close();
    if (!m_Device.Open(GetComDevicePath(static_cast<int>(m_dwPort))))
        return false;
    // Snapshot taken at open so errors counted before it are never reported; all three views start
    // equal. Without counters every later TakeLineErrors returns 0.
    m_bHasCounters = ReadLineErrorCounts(m_ReadSeen);
    m_WriteSeen = m_MonitorSeen = m_ReadSeen;
    if (!m_bAutoThread)
        return true;
    if (BeginThread())
        return true;
    Close();
    return false;
}

bool cnComm::SetupPort()
{
    return IsOpen() && m_Device.SetRaw() && m_Device.Purge(true, true);
}

// The running flag is set before the thread starts, because MonitorLoop's loop condition reads it;
// if creating the thread throws, the flag is cleared and both descriptors are closed.
bool cnComm::BeginThread()
{
    if (HasThread())
        return false;
    m_WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_EpollFd = epoll_create1(EPOLL_CLOEXEC);
    m_bThreadRunning = m_WakeFd >= 0 && m_EpollFd >= 0;
    if (m_bThreadRunning) {
        try {
            m_Thread = std::thread([this] { MonitorLoop(); });
        } catch (const std::system_error&) {
            m_bThreadRunning = false;
        }
    }
    if (!m_bThreadRunning)
        CloseMonitorFds();
    return m_bThreadRunning;
}

// The flag is cleared before the eventfd is written, so the woken loop sees false and leaves
// before join returns.
bool cnComm::EndThread()
{
    if (!HasThread())
        return false;
    m_bThreadRunning = false;
    const uint64_t one = 1;
    if (write(m_WakeFd, &one, sizeof one) != sizeof one)
        std::fprintf(stderr, "[Error]cnComm: monitor wake-up failed: %s\n", std::strerror(errno));
    m_Thread.join();
    CloseMonitorFds();
    return true;
}

// Under the mutex so SetWnd cannot call WatchPort on an epoll descriptor being closed; both
// descriptors go back to -1 for a later BeginThread.
void cnComm::CloseMonitorFds()
{
    std::lock_guard<std::mutex> lock(m_NotifyMutex);
    m_bPortWatched = false;
    for (int* pFd : {&m_WakeFd, &m_EpollFd}) {
        if (*pFd >= 0)
            close(*pFd);
        *pFd = -1;
    }
}

void cnComm::SetPortName(unsigned port)
{
    m_dwPort = port;
    // Port 3 gives "COM3", the name used in log lines.
    m_PortName = "COM" + std::to_string(port);
}

bool cnComm::SetState(int baud, int dataBits, int parity, int stopBits)
{
    CLineSettings settings;
    settings.m_Baud = baud;
    settings.m_DataBits = dataBits;
    settings.m_Parity = parity;
    settings.m_StopBits = stopBits;
    return IsOpen() && SetLine(settings);
}

bool cnComm::SetStateBySetting(const std::string& setting)
{
    CLineSettings settings;
    return IsOpen() && ParseLineSettings(setting, settings) && SetLine(settings);
}

// A device that takes the speed but keeps its own framing is used as it is, with a warning naming it: a
// pseudo-terminal standing in for a 7E2 PLC has no wire, so the framing changes none of its bytes. Whether the
// C library reports such a set-up as done or as refused depends on what the terminal was set to before.
bool cnComm::SetLine(const CLineSettings& settings)
{
    // When the device does not keep its own framing, the result of the set-up is returned as it
    // is; otherwise true regardless of bSet.
    const bool bSet = m_Device.SetLineSettings(settings);
    CLineSettings kept;
    if (!m_Device.KeepsOwnFraming(settings, kept))
        return bSet;
    GetLog().Log("Warning :[" + m_PortName + " " + GetComDevicePath(static_cast<int>(m_dwPort)) +
                     " keeps its own framing " + LineSettingsText(kept) + " instead of " +
                     LineSettingsText(settings) + "]",
                 0);
    return true;
}

bool ProbeSerialPort(int port, int baud)
{
    cnComm comm(false);
    const bool bOpen = comm.Open(port, baud);
    comm.Close();
    return bOpen;
}

bool cnComm::Open(int port, int baud)
{
    if (!IsPortInRange(port))
        return false;
    SetPortName(static_cast<unsigned>(port));
    if (!OpenPort())
        return false;
    if (SetupPort() && SetState(baud))
        return true;
    Close();
    return false;
}

bool cnComm::OpenBySetting(int port, const std::string& setting)
{
    if (!IsPortInRange(port))
        return false;
    SetPortName(static_cast<unsigned>(port));
    if (!OpenPort())
        return false;
    if (SetupPort() && SetStateBySetting(setting))
        return true;
    Close();
    return false;
}

// A line error found since the previous Read drops the received bytes and returns 0; the snapshot
// is updated, so the next Read reads normally unless a newer error came.
int cnComm::Read(void* pBuf, int len)
{
    if (!IsOpen() || !pBuf || len <= 0)
        return 0;
    if (TakeLineErrors(m_ReadSeen)) {
        m_Device.Purge(true, false);
        return 0;
    }
    return m_Device.ReadQueued(pBuf, len);
}

char* cnComm::ReadString(char* pBuf, int size)
{
    if (!pBuf || size <= 0)
        return pBuf;
    // Read returns at most size - 1 bytes, so pBuf[n] stays inside the buffer; with size 500 up to
    // 499 bytes and the terminator at index n.
    int n = Read(pBuf, size - 1);
    pBuf[n] = '\0';
    return pBuf;
}

int cnComm::Write(const void* pBuf, int len)
{
    if (!IsOpen() || !pBuf || len <= 0)
        return 0;
    if (TakeLineErrors(m_WriteSeen))
        m_Device.Purge(false, true);
    // Timeout grows with the length: 24 bytes wait at most 1000 + 24 = 1024 ms.
    return m_Device.Write(pBuf, len, kWriteTimeoutMs + len);
}

int cnComm::WriteString(const char* szBuffer)
{
    return szBuffer ? Write(szBuffer, static_cast<int>(std::strlen(szBuffer))) : 0;
}

// Only checks the arguments; nothing is resized.
bool cnComm::SetBufferSize(int inSize, int outSize) { return IsOpen() && inSize > 0 && outSize > 0; }

int cnComm::GetInQueueCount() const { return m_Device.GetInQueueCount(); }

void cnComm::SetWnd(NotifyFunc receiver)
{
    std::lock_guard<std::mutex> lock(m_NotifyMutex);
    m_Receiver = std::move(receiver);
    // Changing an already watched port re-applies the event mask, so binding an empty function
    // drops EPOLLIN and arrivals stop waking the loop.
    if (m_bPortWatched)
        WatchPort(EPOLL_CTL_MOD);
}

// The monitor wakes for arrivals only while a receiver is bound: an unwatched arrival costs nothing.
// Called with m_NotifyMutex held.
bool cnComm::WatchPort(int op)
{
    epoll_event portEvent{};
    // With no receiver only EPOLLET is set, so arrivals do not wake epoll_wait.
    portEvent.events = EPOLLET | (m_Receiver ? EPOLLIN : 0u);
    portEvent.data.u32 = kPortEvent;
    return epoll_ctl(m_EpollFd, op, m_Device.GetFd(), &portEvent) == 0;
}

void cnComm::Notify(unsigned msg, long param)
{
    // The receiver is copied under the lock and called outside it, so a receiver may call SetWnd
    // without deadlocking.
    NotifyFunc receiver;
    {
        std::lock_guard<std::mutex> lock(m_NotifyMutex);
        receiver = m_Receiver;
    }
    if (receiver)
        receiver(msg, m_dwPort, param);
}

// The queue is only counted when a notify count asks for it: counting holds up the bytes arriving.
bool cnComm::IsNotifyCountReached() const
{
    const unsigned count = m_dwNotifyNum;
    // Count 0 notifies on any arrival; with count 5 and 3 bytes queued no notification goes out. A
    // queue count of -1 never reaches a positive count.
    return count == 0 || m_Device.GetInQueueCount() >= static_cast<int>(count);
}

void cnComm::OnReceive() { Notify(ON_COM_RECEIVE, 0); }
void cnComm::OnDSR() { Notify(ON_COM_DSR, (m_Device.GetModemLines() & TIOCM_DSR) ? 1 : 0); }
void cnComm::OnCTS() { Notify(ON_COM_CTS, (m_Device.GetModemLines() & TIOCM_CTS) ? 1 : 0); }
void cnComm::OnBreak() { Notify(ON_COM_BREAK, 0); }
void cnComm::OnTXEmpty() { Notify(ON_COM_TXEMPTY, 0); }
void cnComm::OnError(unsigned errorMask) { Notify(ON_COM_ERROR, static_cast<long>(errorMask)); }
void cnComm::OnRing() { Notify(ON_COM_RING, 0); }
void cnComm::OnRLSD() { Notify(ON_COM_RLSD, 0); }

bool cnComm::ReadLineErrorCounts(CSerialCounters& counts) { return m_Device.ReadCounters(counts); }

// Any change of a total, not only a rise, sets its bit: parity 2 to 3 gives CE_RXPARITY. The
// snapshot is replaced, so each change is reported once per view; without counters it is left
// unchanged.
unsigned cnComm::TakeLineErrors(CSerialCounters& seen)
{
    CSerialCounters now;
    if (!m_bHasCounters || !ReadLineErrorCounts(now))
        return 0;
    unsigned mask = 0;
    if (now.m_BufOverrun != seen.m_BufOverrun)
        mask |= CE_RXOVER;
    if (now.m_Overrun != seen.m_Overrun)
        mask |= CE_OVERRUN;
    if (now.m_Parity != seen.m_Parity)
        mask |= CE_RXPARITY;
    if (now.m_Frame != seen.m_Frame)
        mask |= CE_FRAME;
    if (now.m_Break != seen.m_Break)
        mask |= CE_BREAK;
    seen = now;
    return mask;
}

// Modem-line changes, breaks and line errors, each handed on by itself; the output queue running empty is
// the transmit-empty event.
void cnComm::DispatchLineEvents(CSerialCounters& seen, int& outQueue)
{
    // The copy is needed because TakeLineErrors overwrites seen, and the modem-line totals are
    // compared against the old values.
    const CSerialCounters before = seen;
    unsigned errors = TakeLineErrors(seen);
    if (seen.m_Cts != before.m_Cts)
        OnCTS();
    if (seen.m_Dsr != before.m_Dsr)
        OnDSR();
    if (seen.m_Dcd != before.m_Dcd)
        OnRLSD();
    if (seen.m_Ring != before.m_Ring)
        OnRing();
    // Break is split from the other errors: mask 0x14 gives OnBreak, then OnError(0x4).
    if (errors & CE_BREAK)
        OnBreak();
    if (errors & ~static_cast<unsigned>(CE_BREAK))
        OnError(errors & ~static_cast<unsigned>(CE_BREAK));
    int queued = m_Device.GetOutQueueCount();
    // Fires only on the step from a non-empty queue to an empty one; a count of -1 never counts as
    // non-empty.
    if (outQueue > 0 && queued == 0)
        OnTXEmpty();
    outQueue = queued;
}

void cnComm::ReportMonitorFailure(int err)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "%s(%d) : COM%u Call epoll_ctl(%d, %x) Fail, thread work invalid! errno = %d;", __FILE__,
                  __LINE__, m_dwPort, m_Device.GetFd(), static_cast<unsigned>(EPOLLIN | EPOLLET), err);
    // Logged here, shown later on the GUI thread: a box waited for from this thread would hang a Close()
    // that joins this thread from the GUI thread.
    std::string message = std::string("Class cnComm\n") + text;
    GetLog().Log(message, 1);
    GetUiServices().PostToGui([message] { GetUiServices().ShowMsg(message); });
}

int cnComm::MonitorLoop()
{
    epoll_event wakeEvent{};
    wakeEvent.events = EPOLLIN;
    wakeEvent.data.u32 = kWakeEvent;
    // errno is saved right after each epoll_ctl, before other calls can change it; the port is
    // watched under the lock with m_bPortWatched set, so SetWnd knows to use EPOLL_CTL_MOD.
    bool bWatching = epoll_ctl(m_EpollFd, EPOLL_CTL_ADD, m_WakeFd, &wakeEvent) == 0;
    int err = errno;
    if (bWatching) {
        std::lock_guard<std::mutex> lock(m_NotifyMutex);
        bWatching = m_bPortWatched = WatchPort(EPOLL_CTL_ADD);
        err = errno;
    }
    if (!bWatching) {
        ReportMonitorFailure(err);
        return 1;
    }
    // A local copy: m_MonitorSeen itself stays at its value from the open.
    CSerialCounters seen = m_MonitorSeen;
    int outQueue = m_Device.GetOutQueueCount();
    int result = 0;
    while (m_bThreadRunning && IsOpen()) {
        epoll_event events[2];
        // Line totals raise no descriptor event, so with counters the wait ends every 100 ms to
        // compare them; without counters it waits only for the port or the wake-up.
        int n = epoll_wait(m_EpollFd, events, 2, m_bHasCounters ? kLineEventPollMs : -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result = 1;
            break;
        }
        // The flag is checked per event so no notification is handed on after EndThread asked the
        // loop to end; the wake event needs no handling of its own.
        for (int i = 0; i < n && m_bThreadRunning; ++i) {
            if (events[i].data.u32 == kPortEvent && (events[i].events & EPOLLIN) && IsNotifyCountReached())
                OnReceive();
        }
        if (m_bHasCounters && m_bThreadRunning)
            DispatchLineEvents(seen, outQueue);
    }
    return result;
}

bool CCommPortMgr::Open(int port, int baud)
{
    // An open port returns true without looking at port or baud.
    if (m_Comm.IsOpen())
        return true;
    GetLog().Log("Function :[CCommPortMgr::Open][打开com 口]", 0);
    std::string text = "Result :[com 口<" + std::to_string(port) + ">打开]";
    if (m_Comm.Open(port, baud)) {
        GetLog().Log(text + "[OK]", 0);
        return true;
    }
    GetLog().Log(text, 1);
    return false;
}

bool CCommPortMgr::OpenBySetting(int port, const std::string& setting) { return m_Comm.OpenBySetting(port, setting); }

int CCommPortMgr::Write(const void* pBuf, int len) { return m_Comm.Write(pBuf, len); }

int CCommPortMgr::WriteString(const std::string& text)
{
    return m_Comm.Write(text.data(), static_cast<int>(text.size()));
}

int CCommPortMgr::Read(void* pBuf, int len) { return m_Comm.Read(pBuf, len); }

void CCommPortMgr::ReadStringToBuf(char* pBuf, int size) { m_Comm.ReadString(pBuf, size); }

std::string CCommPortMgr::ReadString()
{
    GetLog().Log("Function :[ReadString][读取串口消息]", 0);
    char buf[500];
    // The 500-byte buffer takes at most 499 bytes; building the string stops at the first zero
    // byte.
    m_Comm.ReadString(buf, sizeof buf);
    return buf;
}

void CCommPortMgr::Close()
{
    GetLog().Log("Function :[Close][关闭串口]", 0);
    m_Comm.Close();
}

void CCommPortMgr::SetWnd(cnComm::NotifyFunc receiver)
{
    GetLog().Log("Function :[SetWnd][绑定串口消息的响应窗口ID]", 0);
    m_Comm.SetWnd(std::move(receiver));
}

bool CCommPortMgr::SetBufferSize(int inSize, int outSize) { return m_Comm.SetBufferSize(inSize, outSize); }

void CCommPortMgr::LogBufferSize() { GetLog().LogValue("BufferSize", "", m_Comm.GetInQueueCount()); }
