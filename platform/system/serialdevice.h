#pragma once
// A serial device opened exclusively: termios line settings, reads of what has arrived, writes that wait
// only for room in the driver's queue, and the driver's line-event counters. Shared by every serial user
// of the program and of the scan engine; the "COM n" names map to devices in comports.h.
#include <termios.h>

#include <cstdint>
#include <string>

// Parity and stop bits in the numbering that serial settings use.
enum SerialParity { NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4 };
enum SerialStopBits { ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2 };

struct CLineSettings {
    int m_Baud = 9600;
    int m_DataBits = 8;  // 5..8
    int m_Parity = NOPARITY;
    int m_StopBits = ONESTOPBIT;
};

// Reads a setting text "baud,parity,data bits,stop bits", e.g. "115200,e,7,2": parity n, o, e, m or s (any
// case), stop bits 1, 1.5 or 2; blanks around the fields are allowed. False (out unchanged) for any other text.
bool ParseLineSettings(const std::string& text, CLineSettings& out);

// The setting text of settings in the form ParseLineSettings reads, e.g. "115200,e,7,2".
std::string LineSettingsText(const CLineSettings& settings);

// Writes the settings into a termios record (speed, size, parity, stop bits); false, record unchanged, for
// a value the driver cannot take (standard baud rates only). Pseudo-terminals keep only the speed of it.
bool ApplyLineSettings(const CLineSettings& settings, termios& tio);
void ReadLineSettings(const termios& tio, CLineSettings& settings);

// Totals the driver counts since it was loaded.
struct CSerialCounters {
    uint32_t m_Frame = 0;
    uint32_t m_Overrun = 0;
    uint32_t m_Parity = 0;
    uint32_t m_Break = 0;
    uint32_t m_BufOverrun = 0;
    uint32_t m_Cts = 0;
    uint32_t m_Dsr = 0;
    uint32_t m_Ring = 0;
    uint32_t m_Dcd = 0;
};

class CSerialDevice {
public:
    CSerialDevice() = default;
    CSerialDevice(const CSerialDevice&) = delete;
    CSerialDevice& operator=(const CSerialDevice&) = delete;
    ~CSerialDevice() { Close(); }

    // Opens an existing terminal device for reading and writing (not as the controlling terminal, never
    // blocking) and takes an exclusive lock on it: while one object holds a device, every other open of it
    // fails, in this process or another. An open device is closed first.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_Fd >= 0; }
    int GetFd() const { return m_Fd; }

    // Raw bytes: no echo, no line editing, no translation, receiver on, modem control lines ignored.
    bool SetRaw();
    // False when a value is not one the driver supports (standard baud rates only).
    bool SetLineSettings(const CLineSettings& settings);
    bool GetLineSettings(CLineSettings& settings) const;
    // Whether the device runs at the speed of `settings` (settings the driver supports) but keeps a framing of
    // its own: a pseudo-terminal always has eight data bits without parity, whatever was asked. The line it
    // keeps goes to `kept`.
    bool KeepsOwnFraming(const CLineSettings& settings, CLineSettings& kept) const;
    // Drops what waits in the input and/or output queue.
    bool Purge(bool bInput, bool bOutput);
    // Bytes waiting to be read; -1 when the device cannot tell.
    int GetInQueueCount() const;
    // Bytes not yet sent; -1 when the device cannot tell.
    int GetOutQueueCount() const;

    // Reads at most `len` of the bytes already queued (set up with SetRaw) and never waits. The count read.
    int ReadQueued(void* pBuf, int len);
    // Hands every byte to the driver, waiting up to `timeoutMs` for room in its output queue; the count
    // handed over.
    int Write(const void* pBuf, int len, int timeoutMs);

    // The driver's line and modem event totals; false when the driver keeps none (pseudo-terminals).
    bool ReadCounters(CSerialCounters& counters) const;
    // The modem status lines (TIOCM_* bits); -1 when they cannot be read.
    int GetModemLines() const;

private:
    int m_Fd = -1;
};
