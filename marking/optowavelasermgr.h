#pragma once
// The 532 nm OptoWave laser source: CR LF text commands at 9600 baud on a port kept open from start to
// process end, m_SendDelay after every command. Start and stop sequences, set-points, status and the power
// table OptoWavePower.txt.
#include "core/drawcontext.h"
#include "core/module.h"
#include "marking/commportclass.h"

#include <string>

// Status codes of GetStatus.
enum OptoWaveStatus {
    OPTOWAVE_NO_PORT = 0,    // port not open
    OPTOWAVE_NO_ANSWER = 1,  // the source gave no answer
    OPTOWAVE_LOCAL = 2,      // the source answered "LOC"
    OPTOWAVE_STANDBY = 3,    // actual current 0
    OPTOWAVE_STARTING = 4,   // actual current 2 A or more away from the set current
    OPTOWAVE_RUNNING = 5,    // actual current within 2 A of the set current
};

class COptoWaveLaserMgr : public CModule {
public:
    void Init() override;
    void DeclareParams(CParamDecls& decls) override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 34; }
    void WriteSettingsReport(std::ostream& os) override;
    void SaveToDocument(std::vector<TaggedValue>& values) override;
    void LoadFromDocument(TaggedValueBlock& block) override;

    // Start sequence: on, status, then set-points (and the diode with its rise time when it was off).
    bool InitLaser();
    void LaserOn();
    void LaserOff();
    void SetPar();
    void DiodeOn(bool bOn);
    int GetStatus();
    static std::string GetStatusText(int status);
    // 0 (black) for codes outside 0-5.
    static COLORREF GetStatusColor(int status);
    // The third number of the OptoWavePower.txt row whose first number lies nearest m_PowerCurr; 1.0 without one.
    double GetPowerFromTable();

    int m_Com = 2;
    double m_PowerCurr = 20.0;  // diode current set-point, A
    int m_Fre = 30;             // pulse repetition frequency, kHz
    int m_SendDelay = 200;      // ms after every command
    int m_CurrUpTime = 5;       // s for the current to rise after the diode was switched on

private:
    void SendCmd(const std::string& cmd);
    // The reply to a query, in tenths of an ampere.
    std::string Query(const std::string& cmd);

    CCommPortMgr m_Port;
};

extern COptoWaveLaserMgr* g_pOptoWaveLaserMgr;
