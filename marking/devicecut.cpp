/*
 * Declares the cut module's two laser waits for the settings, property grid and report; it also
 * keeps a ready flag that logs each change and warns the user when it is off. It collects the
 * positions of the point objects in an object list.
 */
#include "marking/devicecut.h"

#include "core/logmgr.h"
#include "core/paramdecl.h"
#include "core/propertygrid.h"
#include "core/tipmsg.h"
#include "objects/objbase.h"
#include "objects/objlist.h"

namespace {

const char* const kSection = "cut";

}  // namespace

// Both waits are declared under section "cut" and go into the settings report with the labels
// given to Report.
void CDeviceCut::DeclareParams(CParamDecls& decls)
{
    decls.Section(kSection);
    decls.Add("m_DelayAfterOpenLaser", m_DelayAfterOpenLaser, "开激光后延时",
              "(单位: 毫秒)打开激光后延时一段时间平台才运动,因为激光能量有一个上升的过程", 0)
        .Report("开激光后延时(毫秒)");
    decls.Add("m_DelayAfterCloseLaser", m_DelayAfterCloseLaser, "关激光后延时",
              "(单位: 毫秒)关闭激光后延时一段时间平台才运动，解决拖尾问题", 0)
        .Report("关激光后延时(毫秒)");
}

CPropertyGridProperty* CDeviceCut::CreatePropertyGroup()
{
    return CreateDeclaredGroup(*this, "切割", g_DevicePropertieMap);
}

void CDeviceCut::WriteSettingsReport(std::ostream& os)
{
    WriteDeclaredReport(os, "CDeviceCut", DeclaredParams(*this));
}

void CDeviceCut::SetReady(bool bReady)
{
    m_bReady = bReady;
    if (bReady)
        GetLog().Log("设备准备状态--OK");
    else
        GetLog().Log("设备准备状态--ERROR", 1);
}

bool CDeviceCut::CheckReady()
{
    // The message is shown on every call made while not ready, and the flag is returned as it
    // stands.
    if (!m_bReady)
        CTipMsg().ShowMsg("设备未处于准备状态,请先初始化设备!");
    return m_bReady;
}

// Only point objects count. Each one adds the first point of its first collected polyline, an
// object that yields no points adds nothing, and pts is appended to, never cleared.
void CDeviceCut::CollectPointObjPts(const CObjList& list, std::vector<Dbxy>& pts)
{
    for (const Sptr<CObjBase>& obj : list.GetObjVec()) {
        if (obj->GetType() != CObjBase::OBJ_POINT)
            continue;
        std::vector<std::vector<Dbxy>> data;
        obj->CollectPtData(data);
        if (!data.empty() && !data.front().empty())
            pts.push_back(data.front().front());
    }
}
