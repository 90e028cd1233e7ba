#pragma once
// Laser-device module: sends the diode current and pulse frequency set-points of the cutting laser source
// over a serial port at every work start (a source that cannot be reached or does not take them fails the work
// start, so nothing is cut) and switches its emission off at exit (an emission off that cannot be sent is logged
// and shown with the port).
//
// Kind 0, Spectra-Physics: CR LF text commands on a port opened for each exchange at 9600 baud, 200 ms after
// each command. Kind 1, Innolase: binary frames on a port the module keeps open. The kind stays 0.
#include "core/module.h"
#include "core/numbertext.h"
#include "marking/commportclass.h"
#include "marking/worktime.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Innolase command types (frame byte 4).
enum InnolaseCmdType { INNOLASE_FREQUENCY = 1, INNOLASE_CURRENT = 2, INNOLASE_TYPE3 = 3, INNOLASE_TYPE4 = 4 };

// One Innolase frame: FF 00 <len> 00 <type> <'W'|'G'> 00 <register> <word high> <word low> <checksum> 0D, the
// word being value x scale (frequency kHz x 10, current % x 100, else x 1) truncated; type 4 carries 01 in
// place of the word. False (no frame) when the word falls outside 0..65535.
bool BuildInnolaseFrame(int type, bool bWrite, double value, std::vector<uint8_t>& frame);
// The scale of a command type's value word.
double GetInnolaseScale(int type);

class CLaserDeviceMgr : public CModule {
public:
    // Pulse frequencies (kHz) a source and a pen take: pulsed sources of these machines run from a few kHz up
    // to a few MHz; 4000 kHz stays below what an Innolase frame carries (a 16-bit word of kHz x 10).
    static constexpr CNumberRange kFreRange{1.0, 4000.0};

    CLaserDeviceMgr();

    void Init() override;
    void DeclareParams(CParamDecls& decls) override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 31; }
    void WriteSettingsReport(std::ostream& os) override;
    void OnWorkStart() override;
    void OnExit() override;

    // Sends the set-points unless m_bUse is off. Throws CExceptionMsg when the Spectra-Physics source cannot be
    // reached or refuses emission and, with bThrow, when an Innolase frame cannot be written.
    void SetParToLaser(bool bThrow);
    double GetCurrent() const { return m_Diode; }
    void SetCurrent(double current) { m_Diode = current; }
    int GetFrequency() const { return m_Fre; }
    // False, frequency unchanged and logged, outside kFreRange.
    bool SetFrequency(int fre);
    // The last values read from or sent to an Innolase source; NaN while unknown.
    double GetRealCurrent() const { return m_RealCurrent; }
    double GetRealFrequency() const { return m_RealFrequency; }

    // Nothing once the exit began (the exit's emission off is the last command the source gets). Throws
    // CExceptionMsg "激光器串口通信失败: Spectra-Physics COM<m_Com>" when the port does not open, a command is not
    // written whole or "?D" gets no answer, and "激光器emission 打开失败: Spectra-Physics COM<m_Com>" when the
    // answer is "0" (the run's failure box names the source and its port, as the log does); a set-up that fails
    // once the port opened sends "OFF" first.
    void SetParToLaserSpectraPhysics();
    // Waits (at most 3 s of the clock) while another exchange of this module holds the source's port; false
    // (logged) when the port stayed busy, did not open or did not take the "OFF" whole, else it was sent.
    bool TurnOffEmission();
    void TurnOnEmission();
    std::string GetFault();
    std::string GetWarmUpTime();

    void SetParToLaserInnolase(bool bThrow);
    // Write: sends value, returns 0. Read: asks, waits 100 ms, returns the reply's word / scale (0 for no
    // reply). A closed port gives 0 and, with bThrow outside the exit, throws; so does a value out of range.
    double InnolaseCmd(int type, bool bWrite, double value, bool bThrow);
    void ReadBackPar();
    // Reads back and logs both pairs; with bCheck throws when either differs by more than 0.1.
    void CheckParSet(double setCurrent, double setFre, bool bCheck);

    // Reads the set-points back every 200 ms until the exit (once per run).
    void StartStatusThread();
    // After m_LaserSleepTimeMinutes the Innolase current goes to 0; the remaining time is kept as text.
    void StartSleepTimer();
    void StopSleepTimer() { m_bSleepStop = true; }
    std::string GetSleepRemainText() const;

    int m_LaserKind = 0;  // 0 Spectra-Physics, 1 Innolase
    bool m_bUse = true;
    bool m_bExitAppCloseLaser = true;
    int m_Com = 11;
    int m_ComBaudrate = 9600;  // Innolase link only
    double m_Diode = 7.0;      // diode current, % of full scale
    int m_Fre = 50;            // pulse frequency, kHz
    int m_LaserSleepTimeMinutes = 30;

private:
    // "<text>: <source> COM<m_Com>".
    std::string SourceText(const char* text, const char* source) const;
    // "激光器串口通信失败: <source> COM<m_Com>", the start of every log line of a failed exchange and the text
    // a failed set-up throws.
    std::string PortFailText(const char* source) const;
    // Opens the source's port at 9600 baud; one that does not open is logged with the source and its port.
    bool OpenSpectraPort(CCommPortMgr& port);
    // Writes the command and its CR LF, then pauses 200 ms; false (logged, no pause) when not written whole.
    bool SendSpectraCmd(CCommPortMgr& port, const std::string& cmd);
    // "ON", "?D" and its answer, then the set-points; throws CExceptionMsg as SetParToLaserSpectraPhysics says.
    void SendSpectraSetUp(CCommPortMgr& port);
    // Checks the port and the value, then writes the frame; false when it was not written whole (with bThrow,
    // outside the exit, CExceptionMsg).
    bool SendInnolaseFrame(int type, bool bWrite, double value, bool bThrow);
    // The current, then the frequency, under the port's lock; nothing once the exit began. False unless both
    // were written.
    bool SendInnolaseSetPoints(bool bThrow);
    void SleepTimerLoop(unsigned generation);
    // Current 0 to the Innolase source; false when nothing was sent (port closed).
    bool TurnOffInnolase();

    CCommPortMgr m_Port;
    std::mutex m_InnolaseMutex;  // one exchange at a time on the Innolase port
    std::mutex m_SpectraMutex;   // one exchange at a time on the Spectra-Physics port
    std::atomic<double> m_RealCurrent;
    std::atomic<double> m_RealFrequency;
    std::atomic<bool> m_bStatusThreadStarted{false};
    mutable std::mutex m_SleepMutex;
    CWorkTime m_SleepTime;
    std::string m_SleepRemain = "00:00:00";
    std::atomic<bool> m_bSleepStop{true};
    std::atomic<unsigned> m_SleepGeneration{0};
};

extern CLaserDeviceMgr* g_pLaserDeviceMgr;
