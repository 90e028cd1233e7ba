/*
 * Wraps a terminal device for serial use and converts between setting texts, CLineSettings and
 * termios records. ParseLineSettings and LineSettingsText map the text form through the parity and
 * stop-bit tables. ApplyLineSettings and ReadLineSettings map to and from termios flags, and
 * CSerialDevice applies them with tcgetattr and tcsetattr on its descriptor. A device is opened
 * non-blocking and locked, and made raw by SetRaw so that ReadQueued returns at once. Write polls
 * for room in the output queue only until its deadline.
 */
#include "platform/system/serialdevice.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <iterator>
#include <vector>

namespace {

struct CBaudSpeed {
    int m_Baud;
    speed_t m_Speed;
};

// Only rates that have a termios speed constant; ApplyLineSettings refuses any baud missing here.
constexpr CBaudSpeed kBaudSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},         {134, B134},         {150, B150},
    {200, B200},       {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool BaudToSpeed(int baud, speed_t& speed)
{
    for (const CBaudSpeed& entry : kBaudSpeeds) {
        if (entry.m_Baud == baud) {
            speed = entry.m_Speed;
            return true;
        }
    }
    return false;
}

int SpeedToBaud(speed_t speed)
{
    for (const CBaudSpeed& entry : kBaudSpeeds) {
        if (entry.m_Speed == speed)
            return entry.m_Baud;
    }
    return 0;
}

std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// from_chars accepts no leading blanks and no '+', which is why fields are trimmed first. The
// whole field must be consumed, so "9600x" fails.
bool ParseInt(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    auto res = std::from_chars(text.data(), end, value);
    return !text.empty() && res.ec == std::errc() && res.ptr == end;
}

// The setting text of each parity and stop-bit value, indexed by SerialParity and SerialStopBits.
constexpr const char* kParityTexts[] = {"n", "o", "e", "m", "s"};
constexpr const char* kStopBitsTexts[] = {"1", "1.5", "2"};
// Ties each table's size to its enum range, so every value of either enum has a text.
static_assert(std::size(kParityTexts) == SPACEPARITY + 1 && std::size(kStopBitsTexts) == TWOSTOPBITS + 1);

// The index of text in the table; false when the table does not hold it.
template <size_t N>
bool FindText(const char* const (&table)[N], const std::string& text, int& index)
{
    for (size_t i = 0; i < N; ++i) {
        if (text == table[i]) {
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// The table's text at index; null outside the table.
template <size_t N>
const char* TextAt(const char* const (&table)[N], int index)
{
    return index >= 0 && static_cast<size_t>(index) < N ? table[index] : nullptr;
}

bool ParseParity(const std::string& text, int& parity)
{
    // Parity letters match in any case because the text is lowered first. Stop bits must match
    // exactly, so "1.50" fails.
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return FindText(kParityTexts, lower, parity);
}

bool ParseStopBits(const std::string& text, int& stopBits) { return FindText(kStopBitsTexts, text, stopBits); }

int64_t MsLeft(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? left.count() : 0;
}

bool WaitReady(int fd, short events, int64_t timeoutMs)
{
    pollfd pfd{fd, events, 0};
    int rc;
    do {
        // Retries when a signal interrupts poll. A timeout, an error, or an event other than the
        // one asked for gives false.
        rc = poll(&pfd, 1, static_cast<int>(timeoutMs));
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (pfd.revents & events);
}

}  // namespace

bool ParseLineSettings(const std::string& text, CLineSettings& out)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        // Splits at every comma, so "115200,e,7" gives three fields and a trailing comma gives an
        // empty fifth; both fail the count of four.
        fields.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    CLineSettings settings;
    // Example: " 115200 , E ,7,1.5" parses to parity 2 (EVENPARITY), 7 data bits and stop bits 1
    // (ONE5STOPBITS). It parses even though ApplyLineSettings later refuses 1.5 stop bits with 7
    // data bits.
    if (fields.size() != 4 || !ParseInt(fields[0], settings.m_Baud) || settings.m_Baud <= 0 ||
        !ParseParity(fields[1], settings.m_Parity) || !ParseInt(fields[2], settings.m_DataBits) ||
        settings.m_DataBits < 5 || settings.m_DataBits > 8 || !ParseStopBits(fields[3], settings.m_StopBits))
        return false;
    out = settings;
    return true;
}

std::string LineSettingsText(const CLineSettings& settings)
{
    // Example: 9600 baud, 8 data bits, NOPARITY and ONESTOPBIT give "9600,n,8,1". A parity or
    // stop-bit value outside its table gives "?".
    const char* pParity = TextAt(kParityTexts, settings.m_Parity);
    const char* pStopBits = TextAt(kStopBitsTexts, settings.m_StopBits);
    if (!pParity || !pStopBits)
        return "?";
    return std::to_string(settings.m_Baud) + "," + pParity + "," + std::to_string(settings.m_DataBits) + "," +
           pStopBits;
}

bool CSerialDevice::Open(const std::string& path)
{
    Close();
    if (path.empty())
        return false;
    // O_NONBLOCK keeps open from waiting for the carrier, and makes later reads and writes return
    // at once.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A descriptor that is not a terminal, or a device already locked, is closed again; LOCK_NB
    // makes the lock fail at once instead of waiting.
    if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    m_Fd = fd;
    return true;
}

void CSerialDevice::Close()
{
    if (m_Fd < 0)
        return;
    close(m_Fd);
    m_Fd = -1;
}

bool CSerialDevice::SetRaw()
{
    termios tio{};
    if (!IsOpen() || tcgetattr(m_Fd, &tio) != 0)
        return false;
    // cfmakeraw turns off echo, line editing and translation. CLOCAL ignores the modem lines and
    // CREAD enables the receiver. VMIN and VTIME of zero make a read return whatever is queued,
    // even nothing.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(m_Fd, TCSANOW, &tio) == 0;
}

bool ApplyLineSettings(const CLineSettings& settings, termios& tio)
{
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    speed_t speed;
    if (!BaudToSpeed(settings.m_Baud, speed) || settings.m_DataBits < 5 || settings.m_DataBits > 8)
        return false;
    // Works on a copy so that tio stays unchanged when a later check fails.
    termios out = tio;
    // All framing bits are cleared first so that no earlier parity or stop setting survives; seven
    // data bits pick kSizes[2], which is CS7.
    out.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    out.c_cflag |= kSizes[settings.m_DataBits - 5];
    switch (settings.m_Parity) {
    case NOPARITY: break;
    case ODDPARITY: out.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: out.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit fixed: with PARODD it is always 1 (mark), without it always 0
    // (space).
    case MARKPARITY: out.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: out.c_cflag |= PARENB | CMSPAR; break;
    default: return false;
    }
    if (settings.m_Parity == NOPARITY)
        out.c_iflag &= ~INPCK;
    else
        out.c_iflag |= INPCK;
    switch (settings.m_StopBits) {
    case ONESTOPBIT: break;
    // The driver sends one and a half stop bits only with five data bits, where two are asked for.
    case ONE5STOPBITS:
        if (settings.m_DataBits != 5)
            return false;
        out.c_cflag |= CSTOPB;
        break;
    case TWOSTOPBITS: out.c_cflag |= CSTOPB; break;
    default: return false;
    }
    if (cfsetispeed(&out, speed) != 0 || cfsetospeed(&out, speed) != 0)
        return false;
    tio = out;
    return true;
}

void ReadLineSettings(const termios& tio, CLineSettings& settings)
{
    // A speed outside the table reads as baud 0, and a size other than CS5..CS7 reads as 8.
    settings.m_Baud = SpeedToBaud(cfgetospeed(&tio));
    switch (tio.c_cflag & CSIZE) {
    case CS5: settings.m_DataBits = 5; break;
    case CS6: settings.m_DataBits = 6; break;
    case CS7: settings.m_DataBits = 7; break;
    default: settings.m_DataBits = 8; break;
    }
    if (!(tio.c_cflag & PARENB))
        settings.m_Parity = NOPARITY;
    else if (tio.c_cflag & CMSPAR)
        settings.m_Parity = (tio.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        settings.m_Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    // CSTOPB with five data bits reads back as 1.5, matching how ONE5STOPBITS is written.
    if (!(tio.c_cflag & CSTOPB))
        settings.m_StopBits = ONESTOPBIT;
    else
        settings.m_StopBits = settings.m_DataBits == 5 ? ONE5STOPBITS : TWOSTOPBITS;
}

bool CSerialDevice::SetLineSettings(const CLineSettings& settings)
{
    termios tio{};
    // Read-modify-write keeps the other flags, such as those SetRaw set, and nothing is written
    // unless every setting converts.
    return IsOpen() && tcgetattr(m_Fd, &tio) == 0 && ApplyLineSettings(settings, tio) &&
           tcsetattr(m_Fd, TCSANOW, &tio) == 0;
}

bool CSerialDevice::GetLineSettings(CLineSettings& settings) const
{
    termios tio{};
    if (!IsOpen() || tcgetattr(m_Fd, &tio) != 0)
        return false;
    ReadLineSettings(tio, settings);
    return true;
}

bool CSerialDevice::KeepsOwnFraming(const CLineSettings& settings, CLineSettings& kept) const
{
    termios scratch{};
    CLineSettings now;
    // The scratch record only checks that the driver can take the settings; the device is not
    // changed. Returns false when the settings are unsupported, the device cannot be read, or its
    // speed differs.
    if (!ApplyLineSettings(settings, scratch) || !GetLineSettings(now) || now.m_Baud != settings.m_Baud)
        return false;
    if (now.m_DataBits == settings.m_DataBits && now.m_Parity == settings.m_Parity &&
        now.m_StopBits == settings.m_StopBits)
        return false;
    kept = now;
    return true;
}

bool CSerialDevice::Purge(bool bInput, bool bOutput)
{
    if (!IsOpen() || (!bInput && !bOutput))
        return false;
    // Both queues use TCIOFLUSH, input alone TCIFLUSH and output alone TCOFLUSH; asking for
    // neither fails.
    return tcflush(m_Fd, bInput && bOutput ? TCIOFLUSH : (bInput ? TCIFLUSH : TCOFLUSH)) == 0;
}

int CSerialDevice::GetInQueueCount() const
{
    int count = 0;
    return IsOpen() && ioctl(m_Fd, FIONREAD, &count) == 0 ? count : -1;
}

int CSerialDevice::GetOutQueueCount() const
{
    int count = 0;
    return IsOpen() && ioctl(m_Fd, TIOCOUTQ, &count) == 0 ? count : -1;
}

int CSerialDevice::ReadQueued(void* pBuf, int len)
{
    if (!IsOpen() || len <= 0)
        return 0;
    // Raw mode with no minimum count and no timer: one read hands over what is queued, up to len.
    ssize_t n;
    do {
        n = read(m_Fd, pBuf, len);
    } while (n < 0 && errno == EINTR);
    // An empty queue (EAGAIN on the non-blocking descriptor) and a read error both give 0.
    return n > 0 ? static_cast<int>(n) : 0;
}

int CSerialDevice::Write(const void* pBuf, int len, int timeoutMs)
{
    if (!IsOpen() || len <= 0)
        return 0;
    const auto* p = static_cast<const uint8_t*>(pBuf);
    // A timeout of zero or less puts the deadline at now, so a full queue is checked once without
    // waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    int sent = 0;
    while (sent < len) {
        ssize_t n = write(m_Fd, p + sent, len - sent);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write or EAGAIN waits for room until the deadline. Any other error, or no
        // room by then, ends the loop with the partial count.
        if ((n < 0 && errno != EAGAIN) || !WaitReady(m_Fd, POLLOUT, MsLeft(deadline)))
            break;
    }
    return sent;
}

bool CSerialDevice::ReadCounters(CSerialCounters& counters) const
{
    serial_icounter_struct icount{};
    if (!IsOpen() || ioctl(m_Fd, TIOCGICOUNT, &icount) != 0)
        return false;
    counters.m_Frame = icount.frame;
    counters.m_Overrun = icount.overrun;
    counters.m_Parity = icount.parity;
    counters.m_Break = icount.brk;
    counters.m_BufOverrun = icount.buf_overrun;
    counters.m_Cts = icount.cts;
    counters.m_Dsr = icount.dsr;
    counters.m_Ring = icount.rng;
    counters.m_Dcd = icount.dcd;
    return true;
}

int CSerialDevice::GetModemLines() const
{
    int lines = 0;
    return IsOpen() && ioctl(m_Fd, TIOCMGET, &lines) == 0 ? lines : -1;
}
