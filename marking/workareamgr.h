#pragma once
// Work area (module id 11): the rectangle of the machine's safe work range (mm), drawn over the drawing,
// and a check that marking data lies inside it.
#include "core/drawcontext.h"
#include "core/geometry.h"
#include "core/module.h"

#include <vector>

class CWorkAreaMgr : public CModule {
public:
    CWorkAreaMgr();
    ~CWorkAreaMgr() override = default;

    // Recomputes the rectangle from the loaded parameters.
    void Init() override;
    void DeclareParams(CParamDecls& decls) override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    // Recomputes the rectangle and repaints the view.
    void OnParamChanged() override;
    int GetModuleId() override { return 11; }
    // The outline in m_WorkRectColor while m_bDrawWorkArea, unless the platform position is shown.
    void DrawOverlay(CDrawContext* pDC) override;
    void WriteSettingsReport(std::ostream& os) override;

    DbRect GetWorkRect() const { return m_WorkRect; }
    // Every point inside the rectangle (edges included): logs "数据检查OK" and true; the first point outside
    // shows "数据不在安全范围之内！" and gives false.
    bool CheckDataInWorkArea(const std::vector<std::vector<Dbxy>>& data) const;

    // The frame colour's default, also what its page line's "默认" gives.
    static constexpr COLORREF kDefaultWorkRectColor = 0x0000FF;

    bool m_bDrawWorkArea = true;
    COLORREF m_WorkRectColor = kDefaultWorkRectColor;
    double m_CenterPt_x = 0.0;        // mm
    double m_CenterPt_y = 0.0;        // mm
    double m_WorkRectSize_w = 100.0;  // mm
    double m_WorkRectSize_h = 100.0;  // mm

private:
    void CalWorkRect();

    DbRect m_WorkRect;
};

extern CWorkAreaMgr* g_pWorkAreaMgr;
