/*
 * Registers the laser head's seven settings under section "Laser" in the device property map. The
 * current product thickness is stored in and restored from the mark file. After the laser is
 * switched on, the module waits for the configured delay. It also asks the marking services for a
 * focus Z move computed from the two thicknesses.
 */
#include "marking/laser.h"

#include "core/logmgr.h"
#include "core/propertie.h"
#include "marking/markingservices.h"
#include "platform/system/clock.h"

#include <cmath>

CLaser* g_pLaser = new CLaser;

namespace {

const char* const kSection = "Laser";

}  // namespace

CPropertyGridProperty* CLaser::CreatePropertyGroup()
{
    auto* pGroup = new CPropertyGridProperty("激光");
    CPropertieMap& map = g_DevicePropertieMap;
    AddParam(pGroup, map, this, kSection, "m_OpenDelay", m_OpenDelay, "开关后延时",
             "激光打开后的延时时间,等待能量上升(ms)", 3);
    AddParam(pGroup, map, this, kSection, "m_LaserCoord_x", m_LaserCoord_x, "激光坐标X", "激光中心相对原点的坐标X",
             3);
    AddParam(pGroup, map, this, kSection, "m_LaserCoord_y", m_LaserCoord_y, "激光坐标Y", "激光中心相对原点的坐标Y",
             3);
    AddParam(pGroup, map, this, kSection, "m_BaseThickness", m_BaseThickness, "基准产品厚度",
             "用来调试焦距的基准产品厚度,用于自动变焦mm", 3);
    AddParam(pGroup, map, this, kSection, "m_WorkThickness", m_WorkThickness, "当前产品厚度", "当前加工的产品厚度mm",
             3);
    AddParam(pGroup, map, this, kSection, "m_MaxThickness", m_MaxThickness, "最大产品厚度", "最大的产品厚度mm", 3);
    AddParam(pGroup, map, this, kSection, "m_MinThickness", m_MinThickness, "最小产品厚度", "最小的产品厚度mm", 3);
    return pGroup;
}

void CLaser::SaveToDocument(std::vector<TaggedValue>& values) { values.emplace_back(0, m_WorkThickness); }

void CLaser::LoadFromDocument(TaggedValueBlock& block)
{
    // The value sits one past the block's begin index, after the module id. A block that ends
    // before it, or holds NaN or infinity, keeps the old thickness.
    const int idx = block.GetBeginIdx() + 1;
    if (idx > block.GetEndIdx() || !std::isfinite(block.GetDouble(idx))) {
        GetLog().Log("激光数据块不完整,已跳过", 1);
        return;
    }
    m_WorkThickness = block.GetDouble(idx);
}

void CLaser::OnLaserOpen()
{
    // Zero or negative delays skip the sleep entirely.
    if (m_OpenDelay > 0)
        GetClock().SleepMs(m_OpenDelay);
}

void CLaser::AutoFocus()
{
    CMarkingServices& services = GetMarkingServices();
    double coord = 0;
    // Without a readable focus Z coordinate, no move is queued.
    if (!services.GetFocusZCoord(coord))
        return;
    // Example: work 2.5 mm and base 1.0 mm give target 1.5. With Z at 1.5, nothing is queued. With
    // Z at 1.2, a move to 1.5 is added.
    const double target = m_WorkThickness - m_BaseThickness;
    if (std::fabs(coord - target) <= 0.00001)
        return;
    services.AddFocusZMove(target);
}
