#pragma once
// The engine's hidden host form, one per client thread, created at the first job set-up. It has no window:
// its load event takes the skin choice from the registry value "Skin" of HKEY_CURRENT_USER, key
// "Software\vorkel\用户注册", and its laser-sleep timer is served when the engine lets window messages run.
// It hosts the four controller ports `mcomControl`, `mcomControl1`, `mcomControl2`, `mcomControl3` (heads 1-4).
#include "scan_engine/controllerport.h"
#include "scan_engine/cregistry.h"

#include <array>

#include <cstdint>
#include <functional>
#include <string>

class CFrmCom {
public:
    // Loads the form: reads the skin choice; `engineFolder` holds the skin file.
    explicit CFrmCom(const std::string& engineFolder);

    // Scheme file of a "Skin" value: 0-4 select their scheme, anything else "NormalBlue.ini".
    static std::string SchemeFileOf(const CRegValue& skin);

    const std::string& SkinFile() const { return m_SkinFile; }
    const std::string& SchemeFile() const { return m_SchemeFile; }

    // The laser-sleep timer (off, 60000 ms). When enabled and due, its event runs `wake` (the laser sleep
    // routine asked to wake) and the timer switches itself off.
    void EnableLaserSleepTimer(bool bEnabled, int64_t nowMs);
    bool IsLaserSleepTimerEnabled() const { return m_bLaserSleepEnabled; }
    void ServeTimers(int64_t nowMs, const std::function<void()>& wake);

    // The port of head index 0-3.
    CControllerPort& Port(int head) { return m_Ports.at(static_cast<size_t>(head)); }

    // Raised by the second port's event; nothing reads it.
    bool m_bPortEvent = false;

private:
    cRegistry m_Registry;
    std::array<CControllerPort, 4> m_Ports;
    std::string m_SkinFile;
    std::string m_SchemeFile;
    std::string m_Text;
    bool m_bLaserSleepEnabled = false;
    int64_t m_LaserSleepIntervalMs = 60000;
    int64_t m_LaserSleepStartMs = 0;
};

// The leading number of a text, as the run-time library's Val reads it ("12ab" -> 12, "" -> 0): blanks, tabs and
// line feeds anywhere are ignored; sign, digits, one ".", an exponent (E or D); &H hexadecimal, &O octal.
double VbVal(const std::string& text);
