/*
 * Holds the 32-entry table of port functions, offers the function lists that the settings grid
 * chooses from, and answers GetPort lookups by name. Init fills the name lists and binds the X, Y
 * and Z motors as observers; a parameter change notifies them so they re-read their ports.
 */
#include "motion/pciportmgr.h"

#include "core/paramdecl.h"
#include "motion/motor.h"

CPciPortMgr* g_pPciPortMgr = new CPciPortMgr;

namespace {

const char* const kSection = "PciPort";
const char* const kUnassigned = "NULL";

const char* const kOutNames[] = {"NULL", "X 轴脉冲", "X 轴方向", "Y 轴方向", "Y 轴脉冲", "Z 轴方向", "Z 轴脉冲",
                                 "激光", "辅助激光", "抽风", "真空OUT1", "真空OUT2", "红灯", "黄灯", "绿灯",
                                 "蜂鸣器", "吹气", "门", "PLC通信位1", "PLC通信位2", "PLC通信位3", "PLC通信位4",
                                 "PLC通信位5"};
const char* const kInNames[] = {"NULL", "X 正限位", "X 负限位", "Y 正限位", "Y 负限位", "Z 正限位",
                                "Z 负限位", "真空IN1", "真空IN2", "气缸上点位", "气缸下点位", "门禁",
                                "光栅", "停止", "光纤IN1", "光纤IN2"};

}  // namespace

// Every entry starts as "NULL" and uninverted, so every port is unassigned until settings load.
CPciPortMgr::CPciPortMgr() : m_PciPortVec(kPortCnt, {kUnassigned, false}) {}

void CPciPortMgr::Init()
{
    m_OutNames.assign(std::begin(kOutNames), std::end(kOutNames));
    m_InNames.assign(std::begin(kInNames), std::end(kInNames));
    BindMotors();
}

void CPciPortMgr::BindMotors()
{
    // Only X, Y and Z are bound; X2 gets no named ports here.
    for (const char* axis : {"X", "Y", "Z"}) {
        CMotor* pMotor = GetMotorByName(axis);
        if (!pMotor)
            continue;
        std::string a = axis;
        // The names built here, such as "X 轴方向", match entries in kOutNames and kInNames, so
        // GetPort can find them once the table assigns them.
        pMotor->SetPortNames(a + " 轴方向", a + " 轴脉冲", a + " 正限位", a + " 负限位");
        Attach(pMotor);
    }
}

CPciPort CPciPortMgr::GetPort(const std::string& name) const
{
    // "NULL" marks an unassigned port; asking for it must not hand out the first free one.
    if (name == kUnassigned)
        return {};
    for (size_t i = 0; i < m_PciPortVec.size(); ++i)
        if (m_PciPortVec[i].first == name)
            return {int(i % 16), m_PciPortVec[i].second};
    return {};
}

// The report gives each entry's index, name and inverted flag as "[caption]value" lines.
void CPciPortMgr::DeclareParams(CParamDecls& decls)
{
    decls.Section(kSection);
    decls.SetReportStyle(REPORT_CAPTION_VALUE);
    decls.Add("m_OutPortDefaultStateL", m_OutPortDefaultStateL, "默认输出低",
              "输出端口低八位的默认状态,二进制的每一位控制一个端口", 3);
    decls.Add("m_OutPortDefaultStateH", m_OutPortDefaultStateH, "默认输出高",
              "输出端口高八位的默认状态,二进制的每一位控制一个端口", 3);
    const std::vector<std::string> outNames(std::begin(kOutNames), std::end(kOutNames));
    const std::vector<std::string> inNames(std::begin(kInNames), std::end(kInNames));
    for (int i = 0; i < kPortCnt; ++i) {
        // Entries 0-15 are outputs and 16-31 are inputs, so entry 20 is shown as input 4.
        bool bOut = i <= 15;
        decls.SubGroup(bOut ? "out 端口" + std::to_string(i) : "in 端口" + std::to_string(i - 16));
        decls.ReportOnly("端口号", "", i);
        // The function of each port is limited to the list for its bank, which keeps names that
        // GetPort is not asked for out of the table.
        decls.Add("m_PciPortVec_first" + std::to_string(i), m_PciPortVec[i].first, "控制内容", "端口控制的内容", 3)
            .Options(bOut ? outNames : inNames)
            .Report();
        decls.Add("m_PciPortVec_second" + std::to_string(i), m_PciPortVec[i].second, "是否反向",
                  "端口反向后写入和读取都会取相反的值", 3)
            .Report();
    }
}

CPropertyGridProperty* CPciPortMgr::CreatePropertyGroup()
{
    return CreateDeclaredGroup(*this, "PCI 端口设置", g_DevicePropertieMap);
}

void CPciPortMgr::WriteSettingsReport(std::ostream& os)
{
    WriteDeclaredReport(os, "CPciPortMgr", DeclaredParams(*this));
}
