#include "motion/pciportmgr.h"

#include "core/authoritymgr.h"
#include "core/propertie.h"
#include "core/report.h"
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

CPciPortMgr::CPciPortMgr() : m_PciPortVec(kPortCnt, {kUnassigned, false}) {}

void CPciPortMgr::Init()
{
    m_OutNames.assign(std::begin(kOutNames), std::end(kOutNames));
    m_InNames.assign(std::begin(kInNames), std::end(kInNames));
    BindMotors();
}

void CPciPortMgr::BindMotors()
{
    for (const char* axis : {"X", "Y", "Z"}) {
        CMotor* pMotor = GetMotorByName(axis);
        if (!pMotor)
            continue;
        std::string a = axis;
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

CPropertyGridProperty* CPciPortMgr::CreatePropertyGroup()
{
    auto* pGroup = new CPropertyGridProperty("PCI 端口设置");
    if (!g_pAuthorityMgr || !g_pAuthorityMgr->HasRight(3, false))
        return pGroup;
    CPropertieMap& map = g_DevicePropertieMap;
    AddParam(pGroup, map, this, kSection, "m_OutPortDefaultStateL", m_OutPortDefaultStateL, "默认输出低",
             "输出端口低八位的默认状态,二进制的每一位控制一个端口", 3);
    AddParam(pGroup, map, this, kSection, "m_OutPortDefaultStateH", m_OutPortDefaultStateH, "默认输出高",
             "输出端口高八位的默认状态,二进制的每一位控制一个端口", 3);
    for (int i = 0; i < kPortCnt; ++i) {
        bool bOut = i <= 15;
        std::string title = bOut ? "out 端口" + std::to_string(i) : "in 端口" + std::to_string(i - 16);
        auto* pSub = new CPropertyGridProperty(title);
        CPropertyGridProperty* pName =
            AddParam(pSub, map, this, kSection, "m_PciPortVec_first" + std::to_string(i), m_PciPortVec[i].first,
                     "控制内容", "端口控制的内容", 3);
        if (pName) {
            for (const char* name : bOut ? std::vector<const char*>(std::begin(kOutNames), std::end(kOutNames))
                                         : std::vector<const char*>(std::begin(kInNames), std::end(kInNames)))
                pName->AddOption(name);
            pName->AllowEdit(false);
        }
        AddParam(pSub, map, this, kSection, "m_PciPortVec_second" + std::to_string(i), m_PciPortVec[i].second,
                 "是否反向", "端口反向后写入和读取都会取相反的值", 3);
        pGroup->AddSubItem(pSub);
    }
    return pGroup;
}

void CPciPortMgr::WriteSettingsReport(std::ostream& os)
{
    WriteReportHeader(os, "CPciPortMgr");
    for (int i = 0; i < kPortCnt; ++i) {
        os << "[端口号]" << i << "\r\n";
        os << "[控制内容]" << m_PciPortVec[i].first << "\r\n";
        os << "[是否反向]" << (m_PciPortVec[i].second ? 1 : 0) << "\r\n";
    }
}
