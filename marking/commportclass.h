#pragma once
// The serial port of every serial device of the program.
//
// cnComm is the engine: it opens "COM n" (mapped to a device by ComPorts.txt, see platform/system/comports.h)
// exclusively, sets the line, reads what has already arrived, writes without waiting for the device, and
// runs one monitor thread per open port that waits for port events and hands them to the notification
// operations. CCommPortMgr is the wrapper the devices use: it logs around the engine.
// The monitor thread is the port's own, not one of the worker threads (core/workerthreads.h): it lives
// exactly as long as the port is open and Close joins it, so no exit deadline or reaping applies to it.
//
// Devices are polled: a caller writes a command, sleeps for the device's answer time and reads whatever
// has arrived. Reads never wait for bytes that have not arrived.
#include "platform/system/serialdevice.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class cnComm {
public:
    // Message numbers of the notifications handed to the bound receiver (SetWnd).
    enum {
        ON_COM_RECEIVE = 1642,
        ON_COM_CTS = 1643,
        ON_COM_DSR = 1645,
        ON_COM_RING = 1647,
        ON_COM_RLSD = 1648,
        ON_COM_BREAK = 1649,
        ON_COM_TXEMPTY = 1650,
        ON_COM_ERROR = 1651,
    };
    // Bits of the line-error mask that OnError hands on.
    enum { CE_RXOVER = 0x1, CE_OVERRUN = 0x2, CE_RXPARITY = 0x4, CE_FRAME = 0x8, CE_BREAK = 0x10 };

    // Receiver of notifications: (message number, port number, parameter); runs on the monitor thread.
    using NotifyFunc = std::function<void(unsigned msg, unsigned port, long param)>;

    // With bAutoThread every successful open starts the monitor thread.
    explicit cnComm(bool bAutoThread = true);
    cnComm(const cnComm&) = delete;
    cnComm& operator=(const cnComm&) = delete;
    // NOTE: a derived class that overrides a notification, ReadLineErrorCounts or WatchPort must Close() in
    // its own destructor: the monitor thread calls them until the port is closed.
    virtual ~cnComm();

    bool IsOpen() const { return m_Device.IsOpen(); }
    unsigned GetPortNum() const { return m_dwPort; }
    // Ends the monitor thread (joined), drops unsent bytes, closes the port. Nothing when closed.
    virtual void Close();
    // Opens the named port (closing an open one first) and, with auto thread, starts the monitor; a port
    // whose monitor cannot start is closed again.
    virtual bool OpenPort();
    // Raw line, reads that return at once, both queues emptied. False when closed or refused.
    virtual bool SetupPort();

    // False when a monitor thread exists already.
    bool BeginThread();
    // Asks the monitor thread to end, wakes it and joins it. False when none runs.
    bool EndThread();
    bool HasThread() const { return m_Thread.joinable(); }

    // Requires 1 <= port <= 1024.
    void SetPortName(unsigned port);
    const std::string& GetPortName() const { return m_PortName; }
    bool SetState(int baud, int dataBits = 8, int parity = NOPARITY, int stopBits = ONESTOPBIT);
    // "115200,e,7,2": baud, parity, data bits, stop bits.
    bool SetStateBySetting(const std::string& setting);
    // Port outside 1..1024: false, nothing touched. A port opened but not set up is closed again.
    bool Open(int port, int baud);
    bool OpenBySetting(int port, const std::string& setting);

    // At most `len` of the bytes already received, without waiting (a raw terminal hands over every queued
    // byte at once, so there is no transfer under way to wait for); 0 when closed, when nothing waits, or
    // when a line error was found (the received bytes are then dropped).
    int Read(void* pBuf, int len);
    // At most size - 1 bytes, zero-terminated; size <= 0 reads and writes nothing. Returns pBuf.
    char* ReadString(char* pBuf, int size);
    // Hands the bytes to the driver and returns the count handed over; 0 when closed. A pending line error
    // drops the unsent output first. Waits only for room in the driver's queue (1 s + 1 ms a byte at most).
    int Write(const void* pBuf, int len);
    int WriteString(const char* szBuffer);
    // Linux serial drivers keep fixed queues: true when open and both sizes are positive.
    bool SetBufferSize(int inSize, int outSize);
    // Bytes waiting to be read; -1 when closed or unknown.
    int GetInQueueCount() const;

    // Binds the receiver of the notifications (an empty function unbinds). The monitor watches for arrivals
    // only while one is bound, so OnReceive runs only then.
    void SetWnd(NotifyFunc receiver);
    // A receive notification is handed on only when at least this many bytes wait.
    void SetNotifyNum(unsigned count) { m_dwNotifyNum = count; }

protected:
    // Notifications, on the monitor thread; each hands its message to the bound receiver.
    virtual void OnReceive();
    virtual void OnDSR();
    virtual void OnCTS();
    virtual void OnBreak();
    virtual void OnTXEmpty();
    virtual void OnError(unsigned errorMask);
    virtual void OnRing();
    virtual void OnRLSD();
    // Waits on the port and on the wake-up event; returns 0 when asked to end, 1 when it cannot wait.
    virtual int MonitorLoop();
    // Totals of the driver's line and modem events; false when the driver keeps none.
    virtual bool ReadLineErrorCounts(CSerialCounters& counts);
    // Adds the port to the monitor's wait set or changes its events (op EPOLL_CTL_ADD or _MOD); false when
    // the system refuses.
    virtual bool WatchPort(int op);

    void Notify(unsigned msg, long param);

private:
    // Sets the line; a device that keeps its own framing at the asked speed is taken, with a warning line.
    bool SetLine(const CLineSettings& settings);
    // The line errors since the consumer last looked (each of read, write and monitor keeps its own view,
    // so none of them hides an error from the others).
    unsigned TakeLineErrors(CSerialCounters& seen);
    void DispatchLineEvents(CSerialCounters& seen, int& outQueue);
    bool IsNotifyCountReached() const;
    void CloseMonitorFds();
    void ReportMonitorFailure(int err);

    unsigned m_dwPort = 0;
    std::string m_PortName;
    CSerialDevice m_Device;
    bool m_bAutoThread;
    std::atomic<unsigned> m_dwNotifyNum{0};
    std::thread m_Thread;
    std::atomic<bool> m_bThreadRunning{false};
    int m_WakeFd = -1;
    int m_EpollFd = -1;
    bool m_bPortWatched = false;  // the port is in the monitor's epoll set (under m_NotifyMutex)
    bool m_bHasCounters = false;
    CSerialCounters m_ReadSeen;
    CSerialCounters m_WriteSeen;
    CSerialCounters m_MonitorSeen;
    std::mutex m_NotifyMutex;
    NotifyFunc m_Receiver;
};

// True when serial port `port` opens at `baud` (8N1); it is closed again at once.
bool ProbeSerialPort(int port, int baud);

class CCommPortMgr {
public:
    CCommPortMgr() : m_Comm(true) {}
    CCommPortMgr(const CCommPortMgr&) = delete;
    CCommPortMgr& operator=(const CCommPortMgr&) = delete;

    // An open port answers true at once, unchanged; otherwise opens port (8N1 at baud) with log lines.
    bool Open(int port, int baud);
    // Closes an open port and opens it again with the setting text; no log line.
    bool OpenBySetting(int port, const std::string& setting);
    bool IsOpen() const { return m_Comm.IsOpen(); }
    int Write(const void* pBuf, int len);
    int WriteString(const std::string& text);
    // What has arrived, up to len bytes.
    int Read(void* pBuf, int len);
    // At most size - 1 bytes, zero-terminated; size <= 0 touches nothing.
    void ReadStringToBuf(char* pBuf, int size);
    // At most 499 bytes of what has arrived, up to the first zero byte; empty when nothing waits.
    std::string ReadString();
    void Close();
    void SetWnd(cnComm::NotifyFunc receiver);
    bool SetBufferSize(int inSize, int outSize);
    void LogBufferSize();

private:
    cnComm m_Comm;
};
