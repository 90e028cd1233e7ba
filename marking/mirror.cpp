#include "marking/mirror.h"

#include "core/logmgr.h"
#include "core/propertie.h"
#include "core/report.h"

#include <cstdio>

CMirror* g_pMirror = new CMirror;

namespace {

const char* const kSection = "Mirror";
const char* const kRangeDesc = "振镜的工作范围(单位:mm)";

}  // namespace

CPropertyGridProperty* CMirror::CreatePropertyGroup()
{
    auto* pGroup = new CPropertyGridProperty("振镜");
    CPropertieMap& map = g_DevicePropertieMap;
    AddParam(pGroup, map, this, kSection, "m_MirrorRange_w", m_MirrorRange_w, "振镜范围宽", kRangeDesc, 3);
    AddParam(pGroup, map, this, kSection, "m_MirrorRange_h", m_MirrorRange_h, "振镜范围高", kRangeDesc, 3);
    AddParam(pGroup, map, this, kSection, "m_MirrorStep", m_MirrorStep, "振镜步长", "用于控制振镜数据尺寸的比例值",
             3);
    AddParam(pGroup, map, this, kSection, "m_bUsePciCard", m_bUsePciCard, "pci 卡控制",
             "true 表示pci卡控制,false 表示脱机卡控制", 3);
    AddParam(pGroup, map, this, kSection, "m_CheckDataArea", m_CheckDataArea, "检查范围",
             "是否检查数据范围在设置的尺寸内", 3);
    AddParam(pGroup, map, this, kSection, "m_LaserSwitch", m_LaserSwitch, "激光反向", "激光控制端口是否反向", 3);
    AddParam(pGroup, map, this, kSection, "m_LaserType", m_LaserType, "激光器类型", "激光器的类型", 3);
    return pGroup;
}

void CMirror::WriteSettingsReport(std::ostream& os)
{
    WriteReportHeader(os, "CMirror");
    WriteReportLine(os, "振镜步长", "m_MirrorStep", m_MirrorStep);
}

bool CMirror::CheckDataInRange(const std::vector<std::vector<Dbxy>>& data) const
{
    if (!m_CheckDataArea)
        return true;
    const DbRect field = DbRect::FromCenterSize(0.0, 0.0, m_MirrorRange_w, m_MirrorRange_h);
    for (const std::vector<Dbxy>& line : data) {
        for (const Dbxy& pt : line) {
            if (IsPtInRect(pt, field))
                continue;
            char text[128];
            std::snprintf(text, sizeof text, "[ptX] = [%f] ,[ptY] = [%f]", pt.x, pt.y);
            GetLog().Log(text, 0);
            return false;
        }
    }
    return true;
}
