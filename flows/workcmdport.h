#pragma once
// The I/O commands on the named ports of the PCI I/O card. A name the port table does not know fails the
// command ("<name>端口检查ERR", "<name>端口不存在").
#include "flows/workcmd.h"

#include <string>

// Waits until the named input reads the expected state: once for a time-out of 0 or less, otherwise every
// 50 ms below the time-out (ms); throws "<name>端口检查ERR" when the last reading differs.
class CWorkCmdPciPortCheck : public CWorkCmd {
public:
    CWorkCmdPciPortCheck(std::string name, bool bExpectOn) : m_PortName(std::move(name)), m_bExpectOn(bExpectOn) {}
    bool Execute() override;
    std::string GetStepName() const override;
    void WriteLog() override;
    void SetTimeOut(int ms) { m_TimeOut = ms; }
    const std::string& GetPortName() const { return m_PortName; }
    bool IsExpectOn() const { return m_bExpectOn; }
    int GetTimeOut() const { return m_TimeOut; }

private:
    bool ReadPort();

    std::string m_PortName;
    bool m_bExpectOn;
    int m_TimeOut = 0;
};

// Switches the named output; for "激光" on it then waits the laser's opening delay.
class CWorkCmdPciPortSwitch : public CWorkCmd {
public:
    CWorkCmdPciPortSwitch(std::string name, bool bOpen) : m_bOpen(bOpen), m_PortName(std::move(name)) {}
    bool Execute() override;
    std::string GetStepName() const override;
    void WriteLog() override;
    const std::string& GetPortName() const { return m_PortName; }
    bool IsOpen() const { return m_bOpen; }

private:
    bool m_bOpen;
    std::string m_PortName;
};

// The laser output's name.
extern const char* const kLaserPortName;  // "激光"
