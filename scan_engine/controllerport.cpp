/*
 * Implements one controller serial port on a platform serial device. Open checks the settings
 * text, maps the port number to a device path, opens the device raw with those line settings and
 * purges both directions. Every other call first requires an open device and raises 8012
 * otherwise, and every failure leaves as a CVbError with a port error number.
 */
#include "scan_engine/controllerport.h"

#include "platform/system/comports.h"
#include "platform/system/serialdevice.h"
#include "scan_engine/vbruntime.h"

#include <cerrno>

namespace {

constexpr int32_t kErrNoSuchPort = 8002;
constexpr int32_t kErrPortInUse = 8005;
constexpr int32_t kErrPortNotOpen = 8012;
constexpr int32_t kErrSettings = 8015;
constexpr int32_t kErrWrite = 8020;
constexpr int kWriteTimeoutMs = 2000;

// The shared setting parser, held to what the controllers' comm control takes: parity n, o or e and one or
// two stop bits, at a baud rate the driver supports.
bool ParseControllerSettings(const std::string& text, CLineSettings& settings)
{
    // Applying the parsed settings to a throwaway termios rejects a baud rate the driver cannot
    // set before any device is touched.
    termios scratch{};
    return ParseLineSettings(text, settings) &&
           (settings.m_Parity == NOPARITY || settings.m_Parity == ODDPARITY || settings.m_Parity == EVENPARITY) &&
           settings.m_StopBits != ONE5STOPBITS && ApplyLineSettings(settings, scratch);
}

}  // namespace

std::string ControllerDevicePath(int port) { return GetComDevicePath(port); }

void CControllerPort::Open(int16_t port, const std::string& settings)
{
    Close();
    // Recorded before any check, so CommPort reports the requested port even when the open below
    // fails.
    m_Port = port;
    CLineSettings line;
    if (!ParseControllerSettings(settings, line))
        throw CVbError(kErrSettings, "Invalid port settings");
    std::string path = ControllerDevicePath(port);
    if (path.empty())
        throw CVbError(kErrNoSuchPort, "Invalid port number");
    if (!m_Device.Open(path)) {
        // EBUSY or EWOULDBLOCK means the device is held elsewhere (8005); any other errno is
        // reported as no such port (8002).
        const bool bInUse = errno == EBUSY || errno == EWOULDBLOCK;
        throw CVbError(bInUse ? kErrPortInUse : kErrNoSuchPort, bInUse ? "Port already open" : "Invalid port number");
    }
    if (!m_Device.SetRaw() || !m_Device.SetLineSettings(line)) {
        // Closed again so a port whose settings were refused is not left open.
        m_Device.Close();
        throw CVbError(kErrSettings, "Invalid port settings");
    }
    m_Device.Purge(true, true);
}

void CControllerPort::Close() { m_Device.Close(); }

void CControllerPort::CheckOpen() const
{
    if (!m_Device.IsOpen())
        throw CVbError(kErrPortNotOpen, "Operation valid only when the port is open");
}

int CControllerPort::InBufferCount() const
{
    CheckOpen();
    const int count = m_Device.GetInQueueCount();
    return count < 0 ? 0 : count;
}

void CControllerPort::ClearInput()
{
    CheckOpen();
    m_Device.Purge(true, false);
}

void CControllerPort::Output(const std::vector<uint8_t>& frame)
{
    CheckOpen();
    const int len = static_cast<int>(frame.size());
    if (m_Device.Write(frame.data(), len, kWriteTimeoutMs) != len)
        throw CVbError(kErrWrite, "The frame could not be sent");
}

std::vector<uint8_t> CControllerPort::Input()
{
    CheckOpen();
    // Sized to the count at call time; bytes arriving during the loop stay queued for the next
    // call.
    std::vector<uint8_t> bytes(static_cast<size_t>(InBufferCount()));
    size_t done = 0;
    while (done < bytes.size()) {
        const int n = m_Device.ReadQueued(bytes.data() + done, static_cast<int>(bytes.size() - done));
        // A read of 0 or less ends the loop, and the vector is cut to what was actually read.
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}
