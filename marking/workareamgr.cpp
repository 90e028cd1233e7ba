/*
 * Keeps the machine's safe work rectangle as a global module. The centre and size parameters are
 * declared for the property page and the settings report, and m_WorkRect is rebuilt from them at
 * construction, in Init and after each parameter change. The rectangle is drawn as an overlay and
 * is the bound that CheckDataInWorkArea tests marking points against.
 */
#include "marking/workareamgr.h"

#include "core/logmgr.h"
#include "core/paramdecl.h"
#include "core/tipmsg.h"
#include "editor/catchpointmgr.h"
#include "objects/globaldrawmgr.h"
#include "platform/system/uiservices.h"

CWorkAreaMgr* g_pWorkAreaMgr = new CWorkAreaMgr;

namespace {

const char* const kSection = "WorkArea";

}  // namespace

// Builds the rectangle from the default centre and size, so GetWorkRect is usable before any
// parameters are loaded.
CWorkAreaMgr::CWorkAreaMgr() { CalWorkRect(); }

void CWorkAreaMgr::CalWorkRect()
{
    m_WorkRect = DbRect::FromCenterSize(m_CenterPt_x, m_CenterPt_y, m_WorkRectSize_w, m_WorkRectSize_h);
}

void CWorkAreaMgr::Init() { CalWorkRect(); }

void CWorkAreaMgr::DeclareParams(CParamDecls& decls)
{
    decls.Section(kSection);
    // Each Report call gives the label and key used in the settings report; the two centre values
    // share one label.
    decls.Add("m_bDrawWorkArea", m_bDrawWorkArea, "显示工作范围", "是否显示工作范围,工作数据需要在工作范围之内", 3)
        .Report();
    decls.Add("m_WorkRectColor", m_WorkRectColor, "范围边框颜色", "工作范围边框的颜色", 3).AutoColor(kDefaultWorkRectColor);
    decls.Add("m_WorkRectSize_w", m_WorkRectSize_w, "宽度", "工作范围的宽度(单位:mm)", 3)
        .Report("宽度", "m_WorkRectSize.w");
    decls.Add("m_WorkRectSize_h", m_WorkRectSize_h, "高度", "工作范围的高度(单位:mm)", 3)
        .Report("高度", "m_WorkRectSize.h");
    decls.Add("m_CenterPt_x", m_CenterPt_x, "中心点坐标x", "中心点坐标x", 3).Report("中心坐标", "m_CenterPt.x");
    decls.Add("m_CenterPt_y", m_CenterPt_y, "中心点坐标y", "中心点坐标y", 3).Report("中心坐标", "m_CenterPt.y");
}

CPropertyGridProperty* CWorkAreaMgr::CreatePropertyGroup()
{
    return CreateDeclaredGroup(*this, "工作范围", g_DevicePropertieMap);
}

void CWorkAreaMgr::OnParamChanged()
{
    CalWorkRect();
    GetUiServices().RefreshView();
}

void CWorkAreaMgr::DrawOverlay(CDrawContext* pDC)
{
    // Nothing is drawn while the platform position is shown, even with m_bDrawWorkArea set.
    if (g_pGlobalDrawMgr->IsShowPlatformPos() || !m_bDrawWorkArea)
        return;
    CPen pen;
    pen.m_Style = PS_INSIDEFRAME;
    pen.m_Width = 1;
    pen.m_Color = m_WorkRectColor;
    DrawDbRect(pDC, pen, m_WorkRect, false);
}

void CWorkAreaMgr::WriteSettingsReport(std::ostream& os)
{
    WriteDeclaredReport(os, "CWorkAreaMgr", DeclaredParams(*this));
}

bool CWorkAreaMgr::CheckDataInWorkArea(const std::vector<std::vector<Dbxy>>& data) const
{
    // Stops at the first point outside. Empty data, or data made only of empty lines, passes and
    // is logged as checked.
    for (const std::vector<Dbxy>& line : data) {
        for (const Dbxy& pt : line) {
            if (!IsPtInRect(pt, m_WorkRect)) {
                CTipMsg().ShowMsg("数据不在安全范围之内！");
                return false;
            }
        }
    }
    GetLog().Log("数据检查OK", 0);
    return true;
}
