/*
 * Declares the scan-head parameters in the "Mirror" section, with the range each one takes. It
 * builds the property group and the settings report from those same declarations. It also checks
 * point data against the scan field, which is centred on the origin.
 */
#include "marking/mirror.h"

#include "core/logmgr.h"
#include "core/paramdecl.h"
#include "marking/markarea.h"

#include <cstdio>

CMirror* g_pMirror = new CMirror;

namespace {

const char* const kSection = "Mirror";
const char* const kRangeDesc = "振镜的工作范围(单位:mm)";

}  // namespace

void CMirror::DeclareParams(CParamDecls& decls)
{
    decls.Section(kSection);
    // Width and height take the mark area's size range. Only the step also goes into the settings
    // report, through Report().
    decls.Add("m_MirrorRange_w", m_MirrorRange_w, "振镜范围宽", kRangeDesc, 3).Range(CMarkArea::kSizeRange);
    decls.Add("m_MirrorRange_h", m_MirrorRange_h, "振镜范围高", kRangeDesc, 3).Range(CMarkArea::kSizeRange);
    decls.Add("m_MirrorStep", m_MirrorStep, "振镜步长", "用于控制振镜数据尺寸的比例值", 3).Range(kStepRange).Report();
    decls.Add("m_bUsePciCard", m_bUsePciCard, "pci 卡控制", "true 表示pci卡控制,false 表示脱机卡控制", 3);
    decls.Add("m_CheckDataArea", m_CheckDataArea, "检查范围", "是否检查数据范围在设置的尺寸内", 3);
    decls.Add("m_LaserSwitch", m_LaserSwitch, "激光反向", "激光控制端口是否反向", 3);
    decls.Add("m_LaserType", m_LaserType, "激光器类型", "激光器的类型", 3);
}

CPropertyGridProperty* CMirror::CreatePropertyGroup()
{
    return CreateDeclaredGroup(*this, "振镜", g_DevicePropertieMap);
}

void CMirror::WriteSettingsReport(std::ostream& os)
{
    WriteDeclaredReport(os, "CMirror", DeclaredParams(*this));
}

bool CMirror::CheckDataInRange(const std::vector<std::vector<Dbxy>>& data) const
{
    if (!m_CheckDataArea)
        return true;
    // For example, a width of 100 and a height of 80 give the box -50..50 by -40..40. A point at
    // (51, 0) then fails the check.
    const DbRect field = DbRect::FromCenterSize(0.0, 0.0, m_MirrorRange_w, m_MirrorRange_h);
    // Empty data, or lines without points, pass. Only the first point outside the field is logged;
    // the remaining points are not examined.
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
