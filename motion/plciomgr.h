#pragma once
// PLC outputs and inputs over a serial link: "A000000"/"B000000" + port text switches an output (answer "OK"),
// "C000000" + port text queries an input (answer "C100000" + port text when on). Two name tables in the
// parameter folder, PlcIO_Out.txt and PlcIO_In.txt, map function names to the PLC's port texts.
#include "core/module.h"

#include <string>
#include <vector>

struct CPlcIOPar {
    std::string m_Port;         // the PLC's own port text, sent unchanged
    std::string m_CtrlContent;  // function name
};

class CPlcIOMgr : public CModule {
public:
    void Init() override;
    void DeclareParams(CParamDecls& decls) override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 46; }
    void WriteSettingsReport(std::ostream& os) override;

    int GetComPort() const { return m_ComPort; }
    // Lines alternate: function name, then its port text; a last name without its port line is dropped.
    void ReadCtrlContentFile(std::vector<CPlcIOPar>& table, const std::string& path);
    // The port text of the first entry named `name`; empty when none or when the function is off.
    std::string FindPortNum(const std::string& name, const std::vector<CPlcIOPar>& table);
    // False for an unknown name, a port that does not open, or no "OK" after three sends.
    bool SetOutput(const std::string& name, bool bOn);
    bool ReadInput(const std::string& port, int timeoutMs);

    const std::vector<CPlcIOPar>& OutTable() const { return m_OutTable; }
    const std::vector<CPlcIOPar>& InTable() const { return m_InTable; }

    bool m_bUse = false;
    bool m_bShowLog = false;
    int m_BaudRate = 115200;
    int m_ComPort = 6;
    int m_ExcuteTimes = 200;  // ms budget of one output command

private:
    std::vector<CPlcIOPar> m_OutTable;
    std::vector<CPlcIOPar> m_InTable;
};

extern CPlcIOMgr* g_pPlcIOMgr;
