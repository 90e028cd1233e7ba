#include "scan_engine/controllerport.h"

#include "platform/com/combase.h"
#include "platform/system/comports.h"
#include "scan_engine/vbruntime.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

constexpr int32_t kErrNoSuchPort = 8002;
constexpr int32_t kErrPortInUse = 8005;
constexpr int32_t kErrPortNotOpen = 8012;
constexpr int32_t kErrSettings = 8015;
constexpr int32_t kErrWrite = 8020;
constexpr int kWriteTimeoutMs = 2000;

struct CLine {
    speed_t speed;
    char parity;
    int dataBits;
    int stopBits;
};

speed_t SpeedOf(long baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return 0;
    }
}

bool ParseSettings(const std::string& text, CLine& line)
{
    std::stringstream in(text);
    std::string baud, parity, data, stop;
    if (!std::getline(in, baud, ',') || !std::getline(in, parity, ',') || !std::getline(in, data, ',') ||
        !std::getline(in, stop))
        return false;
    line.speed = SpeedOf(std::atol(baud.c_str()));
    line.parity = parity.size() == 1 ? static_cast<char>(std::tolower(parity[0])) : '?';
    line.dataBits = std::atoi(data.c_str());
    line.stopBits = std::atoi(stop.c_str());
    return line.speed != 0 && (line.parity == 'n' || line.parity == 'o' || line.parity == 'e') &&
           line.dataBits >= 5 && line.dataBits <= 8 && (line.stopBits == 1 || line.stopBits == 2);
}

bool ApplyLine(int fd, const CLine& line)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= kSizes[line.dataBits - 5];
    if (line.parity != 'n')
        tio.c_cflag |= PARENB | (line.parity == 'o' ? PARODD : 0);
    if (line.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, line.speed);
    cfsetospeed(&tio, line.speed);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

std::string ControllerDevicePath(int port) { return GetComDevicePathIn(CoGetProgramFolder(), port); }

void CControllerPort::Open(int16_t port, const std::string& settings)
{
    Close();
    m_Port = port;
    CLine line{};
    if (!ParseSettings(settings, line))
        throw CVbError(kErrSettings, "Invalid port settings");
    std::string path = ControllerDevicePath(port);
    if (path.empty())
        throw CVbError(kErrNoSuchPort, "Invalid port number");
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw CVbError(errno == EBUSY ? kErrPortInUse : kErrNoSuchPort,
                       errno == EBUSY ? "Port already open" : "Invalid port number");
    if (!isatty(fd)) {
        ::close(fd);
        throw CVbError(kErrNoSuchPort, "Invalid port number");
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        throw CVbError(kErrPortInUse, "Port already open");
    }
    if (!ApplyLine(fd, line)) {
        ::close(fd);
        throw CVbError(kErrSettings, "Invalid port settings");
    }
    tcflush(fd, TCIOFLUSH);
    m_Fd = fd;
}

void CControllerPort::Close()
{
    if (m_Fd < 0)
        return;
    ioctl(m_Fd, TIOCNXCL);
    ::close(m_Fd);
    m_Fd = -1;
}

void CControllerPort::CheckOpen() const
{
    if (m_Fd < 0)
        throw CVbError(kErrPortNotOpen, "Operation valid only when the port is open");
}

int CControllerPort::InBufferCount() const
{
    CheckOpen();
    int count = 0;
    if (ioctl(m_Fd, FIONREAD, &count) != 0)
        return 0;
    return count;
}

void CControllerPort::ClearInput()
{
    CheckOpen();
    tcflush(m_Fd, TCIFLUSH);
}

void CControllerPort::Output(const std::vector<uint8_t>& frame)
{
    CheckOpen();
    size_t done = 0;
    while (done < frame.size()) {
        ssize_t n = ::write(m_Fd, frame.data() + done, frame.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        pollfd pfd{m_Fd, POLLOUT, 0};
        if (n < 0 && errno == EAGAIN && poll(&pfd, 1, kWriteTimeoutMs) > 0)
            continue;
        throw CVbError(kErrWrite, "The frame could not be sent");
    }
}

std::vector<uint8_t> CControllerPort::Input()
{
    CheckOpen();
    std::vector<uint8_t> bytes(static_cast<size_t>(InBufferCount()));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(m_Fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}
