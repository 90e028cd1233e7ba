#pragma once
// The named ports: each of the PCI I/O card's 16 outputs and 16 inputs carries a function name from a fixed
// list and an inverted flag (section "PciPort"); users ask for a port by function. Motors X, Y and Z observe
// the table and re-read their ports when it changes.
#include "core/module.h"
#include "core/subject.h"
#include "motion/pciport.h"

#include <string>
#include <utility>
#include <vector>

class CPciPortMgr : public CModule, public CSubject {
public:
    CPciPortMgr();

    void Init() override;
    void DeclareParams(CParamDecls& decls) override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    void OnParamChanged() override { Notify(); }
    int GetModuleId() override { return 5; }
    void WriteSettingsReport(std::ostream& os) override;

    // The first entry (outputs first) of that exact name: {index mod 16, inverted}; {-1, false} when none
    // has it, and for "NULL" (the name of an unassigned port).
    CPciPort GetPort(const std::string& name) const;
    int GetOutPortDefaultStateL() const { return m_OutPortDefaultStateL; }
    int GetOutPortDefaultStateH() const { return m_OutPortDefaultStateH; }
    const std::vector<std::string>& GetOutNames() const { return m_OutNames; }
    const std::vector<std::string>& GetInNames() const { return m_InNames; }

    static const int kPortCnt = 32;
    // Entry i < 16 is output i, entry i >= 16 input i - 16 (keys m_PciPortVec_first<i>, _second<i>).
    std::vector<std::pair<std::string, bool>> m_PciPortVec;
    int m_OutPortDefaultStateL = 0;
    int m_OutPortDefaultStateH = 0;

private:
    void BindMotors();

    std::vector<std::string> m_OutNames;
    std::vector<std::string> m_InNames;
};

extern CPciPortMgr* g_pPciPortMgr;
