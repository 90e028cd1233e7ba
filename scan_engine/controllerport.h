#pragma once
// One serial port of a stand-alone marking controller, with the properties the engine uses of a comm
// control: opened by port number ("COM n", mapped to a device through ComPorts.txt in the program folder)
// and a settings text, received-byte count read and emptied, whole frames sent, everything received taken.
// The device is held exclusively while open. Failures are CVbError with the port error numbers: 8002 no
// such port, 8005 port in use, 8012 port not open, 8015 line settings refused, 8020 write failed.
#include "platform/system/serialdevice.h"

#include <cstdint>
#include <string>
#include <vector>

// The device of port `port` ("COM n"): a "COMn=/dev/..." line of ComPorts.txt in the program folder, else
// /dev/ttyS<n-1>; empty for a port below 1 or a line that names no absolute path.
std::string ControllerDevicePath(int port);

class CControllerPort {
public:
    CControllerPort() = default;
    CControllerPort(const CControllerPort&) = delete;
    CControllerPort& operator=(const CControllerPort&) = delete;
    ~CControllerPort() { Close(); }

    // Opens port `port` with settings such as "115200,n,8,1" (baud, parity n/o/e, data bits, stop bits);
    // an open port is closed first. The receive buffer starts empty.
    void Open(int16_t port, const std::string& settings);
    void Close();
    bool IsOpen() const { return m_Device.IsOpen(); }
    int16_t CommPort() const { return m_Port; }

    // Bytes received and not yet taken.
    int InBufferCount() const;
    // Drops everything received.
    void ClearInput();
    // Hands a whole frame to the driver; does not wait for it to leave.
    void Output(const std::vector<uint8_t>& frame);
    // Takes everything received.
    std::vector<uint8_t> Input();

private:
    void CheckOpen() const;

    CSerialDevice m_Device;
    int16_t m_Port = 0;
};
