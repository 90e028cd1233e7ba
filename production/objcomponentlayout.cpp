// The placed-workpiece module's locating marks, templates and array layouts.
#include "production/objcomponentmgr.h"

#include "core/logmgr.h"
#include "core/numbertext.h"
#include "core/tipmsg.h"
#include "editor/catchpointmgr.h"
#include "objects/globaldrawmgr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace {

// √3, used for the vertical part of the even (triangular) layout's step.
constexpr double kSqrt3 = 1.7320508075689;

// Writes the mark's number and its coordinates as two separate log lines.
void LogMarkPt(int n, const Dbxy& pt)
{
    char text[160];
    std::snprintf(text, sizeof text, "Set Mark Pt [%d]", n);
    GetLog().Log(text, 0);
    std::snprintf(text, sizeof text, "[pt.x] = [%f] ,[pt.y] = [%f]", pt.x, pt.y);
    GetLog().Log(text, 0);
}

}  // namespace

// ---- Locating marks

void CObjComponentMgr::FindMarkObj()
{
    // ChooseMarks only sets the flags; the message is shown here when fewer than two circles
    // exist.
    if (!ChooseMarks())
        CTipMsg().ShowMsg("未发现定位点!");
}

bool CObjComponentMgr::ChooseMarks()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Only circular components are candidates. With fewer than two, nothing is changed, and marks
    // from earlier runs are not cleared here.
    std::vector<size_t> circles;
    for (size_t i = 0; i < m_ComponentVec.size(); ++i)
        if (m_ComponentVec[i].IsCircle())
            circles.push_back(i);
    if (circles.size() < 2)
        return false;
    double minX = m_ComponentVec[circles[0]].GetBasePt().x;
    double maxX = minX;
    int left = 0;
    int right = 0;
    int third = -1;
    // left, right and third are indices into circles, not into m_ComponentVec. A circle that ties
    // the current minimum or maximum x without beating it becomes third, and a later tie replaces
    // an earlier one. Example: circles at x = 0, 10, 0 give left 0, right 1 and third 2.
    for (size_t i = 1; i < circles.size(); ++i) {
        const double x = m_ComponentVec[circles[i]].GetBasePt().x;
        if (x > maxX) {
            maxX = x;
            right = static_cast<int>(i);
        } else if (x < minX) {
            minX = x;
            left = static_cast<int>(i);
        } else if (IsEqual(x, minX) || IsEqual(x, maxX)) {
            third = static_cast<int>(i);
        }
    }
    SetMarks(left, right, third, circles.size(), circles);
    return true;
}

void CObjComponentMgr::SetMarks(int left, int right, int third, size_t circleCnt, const std::vector<size_t>& circles)
{
    // Three marks are used only with exactly three circles, one of which tied an extreme x.
    const bool bThree = circleCnt == 3 && third >= 0;
    if (bThree) {
        const Dbxy a = m_ComponentVec[circles[left]].GetBasePt();
        const Dbxy b = m_ComponentVec[circles[right]].GetBasePt();
        const Dbxy c = m_ComponentVec[circles[third]].GetBasePt();
        // When the left and right circles are not level, the tied circle takes the place of the
        // one sharing its x. Example: a=(0,0), b=(10,5), c=(0,5). Here a.y≠b.y and a.x==c.x, so
        // left becomes c=(0,5) and Mark3 becomes a=(0,0).
        if (!IsEqual(a.y, b.y)) {
            if (IsEqual(a.x, c.x))
                std::swap(third, left);
            else
                std::swap(third, right);
        }
    }
    // Marks are disabled, which keeps them out of centre-based checks such as HasObjInRect and
    // CalEnabledBox.
    CObjComponent& mark1 = m_ComponentVec[circles[left]];
    mark1.SetMark(true);
    mark1.Disable();
    mark1.SetFirstMark(true);
    CObjComponent& mark2 = m_ComponentVec[circles[right]];
    mark2.SetMark(true);
    mark2.Disable();
    mark2.SetFirstMark(false);
    if (bThree) {
        CObjComponent& mark3 = m_ComponentVec[circles[third]];
        mark3.SetMark3(true);
        mark3.Disable();
    }
}

void CObjComponentMgr::SetSelObjToMark()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const int selCnt = GetSelCnt();
    // At most two selected components can become marks. If two marks already exist, they are
    // cleared and numbering restarts at zero. With one old mark and one selection, the new one is
    // logged as number 2.
    if (selCnt > 2) {
        GetLog().Log("不能指定两个以上obj 为mark", 0);
        return;
    }
    if (selCnt == 0) {
        GetLog().Log("没有选定obj", 0);
        return;
    }
    int markCnt = GetMarkCnt();
    if (markCnt >= 2) {
        GetLog().Log("Clear Old Mark", 0);
        ClearMark();
        markCnt = 0;
    }
    SetSelMark(markCnt);
    // Two marks: the one with the smaller X is Mark1, as the automatic choice makes it.
    std::vector<CObjComponent*> marks;
    for (CObjComponent& component : m_ComponentVec)
        if (component.IsMark())
            marks.push_back(&component);
    if (marks.size() != 2)
        return;
    // When the x values are equal, the earlier component in the vector becomes Mark1.
    const bool bFirstIsLeft = marks[0]->GetBasePt().x <= marks[1]->GetBasePt().x;
    marks[0]->SetFirstMark(bFirstIsLeft);
    marks[1]->SetFirstMark(!bFirstIsLeft);
}

void CObjComponentMgr::ClearMark()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (CObjComponent& component : m_ComponentVec)
        component.SetMark(false);
}

void CObjComponentMgr::SetSelMark(int n)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (CObjComponent& component : m_ComponentVec) {
        if (!component.IsSel())
            continue;
        component.SetMark(true);
        // n starts at the number of existing marks, so the logged numbers continue from there.
        LogMarkPt(++n, component.GetBasePt());
    }
}

int CObjComponentMgr::GetMarkCnt() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    int cnt = 0;
    for (const CObjComponent& component : m_ComponentVec)
        cnt += component.IsMark() ? 1 : 0;
    return cnt;
}

bool CObjComponentMgr::HasTwoMarks() const
{
    Dbxy mark1, mark2;
    return GetMarkPt(mark1, mark2);
}

bool CObjComponentMgr::GetMarkPt(Dbxy& mark1, Dbxy& mark2) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Exactly two marks are needed. The one flagged first fills mark1 and the other fills mark2.
    if (GetMarkCnt() != 2)
        return false;
    for (const CObjComponent& component : m_ComponentVec) {
        if (!component.IsMark())
            continue;
        (component.IsFirstMark() ? mark1 : mark2) = component.GetBasePt();
    }
    return true;
}

bool CObjComponentMgr::GetMark3Pt(Dbxy& mark3) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (const CObjComponent& component : m_ComponentVec) {
        // Returns the first component flagged as third mark; mark3 is left untouched when none
        // exists.
        if (component.IsMark3()) {
            mark3 = component.GetBasePt();
            return true;
        }
    }
    return false;
}

// ---- Templates

void CObjComponentMgr::AddTemplateObj()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // New templates start as 2 x 2 at the origin.
    m_TemplateObjVec.emplace_back(0.0, 0.0, 2.0, 2.0);
}

void CObjComponentMgr::DelTemplateObj(int& idx)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (!IsValidTemplateIdx(idx))
        return;
    m_TemplateObjVec.erase(m_TemplateObjVec.begin() + idx);
    // Reset after an erase so the caller's index cannot point at the entry that moved into the
    // freed slot.
    idx = -1;
}

void CObjComponentMgr::CopyTemplateObj(int idx, CObjComponent* pComponent, bool bGet)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (!IsValidTemplateIdx(idx))
        return;
    // bGet copies the template out into *pComponent; otherwise the component is written into the
    // template. An invalid index leaves both untouched.
    if (bGet)
        *pComponent = m_TemplateObjVec[idx];
    else
        m_TemplateObjVec[idx] = *pComponent;
}

std::vector<TemplateRow> CObjComponentMgr::GetTemplateRows() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    std::vector<TemplateRow> rows;
    for (size_t i = 0; i < m_TemplateObjVec.size(); ++i) {
        const CObjComponent& t = m_TemplateObjVec[i];
        // Row numbers shown to the user start at 1.
        rows.push_back({IntToStr(static_cast<long>(i) + 1), DoubleToStr(t.GetBasePt().x), DoubleToStr(t.GetBasePt().y),
                        DoubleToStr(t.GetSize().w), DoubleToStr(t.GetSize().h)});
    }
    return rows;
}

bool CObjComponentMgr::IsValidTemplateIdx(int idx) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return idx >= 0 && idx < static_cast<int>(m_TemplateObjVec.size());
}

// ---- Arrays

bool CObjComponentMgr::CreateObjArray()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    std::vector<CObjComponent> array;
    // Built into a local vector and moved in only on success, so a refused layout leaves the
    // current components as they were.
    if (!(m_bEvenLayout ? CreateEvenArray(array) : CreateGridArray(array)))
        return false;
    m_ComponentVec = std::move(array);
    return true;
}

bool CObjComponentMgr::CreateGridArray(std::vector<CObjComponent>& out) const
{
    // The counts are summed in double so large ints cannot overflow, and each is clamped at zero.
    // Example: XPlus 2 and XMinus 1 give 4 columns. With YPlus 1, YMinus 1 and 2 templates, that
    // makes 4·3·2 = 24 cells.
    const double cols = std::max(0.0, static_cast<double>(m_XPlusCnt) + m_XMinusCnt + 1.0);
    const double rows = std::max(0.0, static_cast<double>(m_YPlusCnt) + m_YMinusCnt + 1.0);
    const double cells = cols * rows * static_cast<double>(m_TemplateObjVec.size());
    // Nothing to place: the walk over the other counts is never made, however large they are.
    if (cells == 0.0)
        return true;
    // The total is checked against kMaxLayoutCnt before any component is made.
    if (cells > static_cast<double>(kMaxLayoutCnt)) {
        GetLog().Log("CObjComponentMgr::CreateGridArray ---->阵列数量超出范围", 1);
        return false;
    }
    const double xCnt = static_cast<double>(m_XPlusCnt) + m_XMinusCnt;
    const double yCnt = static_cast<double>(m_YPlusCnt) + m_YMinusCnt;
    // Example: XPlus 1, XMinus 1 and offset.x 10 give xCnt 2 and sx -10. The loop's ix values 1, 0
    // and -1 then place columns at the template x plus 0, -10 and -20.
    const double sx = -xCnt * m_ArrOffset.x / 2.0;
    const double sy = -yCnt * m_ArrOffset.y / 2.0;
    const double realSx = -xCnt * m_RealArrOffset.x / 2.0;
    const double realSy = -yCnt * m_RealArrOffset.y / 2.0;
    // 64-bit indices keep the negated minus count and the final decrement from overflowing int.
    // Order: x from the plus side down, then y, then each template.
    for (int64_t ix = m_XPlusCnt; ix >= -static_cast<int64_t>(m_XMinusCnt); --ix) {
        for (int64_t iy = m_YPlusCnt; iy >= -static_cast<int64_t>(m_YMinusCnt); --iy) {
            for (const CObjComponent& t : m_TemplateObjVec) {
                const double fx = static_cast<double>(ix);
                const double fy = static_cast<double>(iy);
                const Dbxy pos = t.GetBasePt() + Dbxy(fx * m_ArrOffset.x + sx, fy * m_ArrOffset.y + sy);
                // Positions outside the limit range are dropped, so the result can hold fewer than
                // the counted cells.
                if (!IsInLimitRange(pos, t.GetSize()))
                    continue;
                CObjComponent component(pos.x, pos.y, t.GetSize().w, t.GetSize().h);
                component.SetCircle(t.IsCircle());
                // The real position uses the same formula with m_RealArrOffset in place of
                // m_ArrOffset.
                component.SetRealPt(t.GetBasePt() +
                                    Dbxy(fx * m_RealArrOffset.x + realSx, fy * m_RealArrOffset.y + realSy));
                out.push_back(component);
            }
        }
    }
    return true;
}

bool CObjComponentMgr::CreateEvenArray(std::vector<CObjComponent>& out) const
{
    // With no template, or with the range off, this succeeds with an empty vector, which
    // CreateObjArray then puts in place of the components.
    if (m_TemplateObjVec.empty() || !m_bUseRange)
        return true;
    const CObjComponent& t = m_TemplateObjVec[0];
    // Only the first template is used. The pitch is the distance between neighbouring points, and
    // also the x step between successive lines.
    const double pitch = t.GetSize().w + m_Spacing;
    // The negated comparison also rejects NaN.
    if (!(pitch > 0.0) || !std::isfinite(pitch)) {
        GetLog().Log("CObjComponentMgr::CreateEvenArray ---->元件宽度加间隔必须大于0", 1);
        return false;
    }
    if (static_cast<double>(m_YPlusCnt) + m_YMinusCnt > static_cast<double>(kMaxLayoutCnt)) {
        GetLog().Log("CObjComponentMgr::CreateEvenArray ---->阵列数量超出范围", 1);
        return false;
    }
    // Lines are laid rightward from the template centre until a line adds nothing inside the
    // range, then leftward from one pitch to the left. Since the range is on here, it bounds both
    // walks. The size cap stops either walk early.
    for (Dbxy c = t.GetBasePt(); CreateEvenLine(c, t, out); c.x += pitch)
        if (out.size() > kMaxLayoutCnt)
            break;
    for (Dbxy c = t.GetBasePt() - Dbxy(pitch, 0.0); out.size() <= kMaxLayoutCnt && CreateEvenLine(c, t, out);
         c.x -= pitch) {
    }
    if (out.size() > kMaxLayoutCnt) {
        GetLog().Log("CObjComponentMgr::CreateEvenArray ---->阵列数量超出范围", 1);
        return false;
    }
    return true;
}

bool CObjComponentMgr::CreateEvenLine(const Dbxy& start, const CObjComponent& t, std::vector<CObjComponent>& out) const
{
    // h is half the pitch, and step moves h right and √3·h up, so consecutive points are exactly
    // one pitch apart. Example: width 2 and spacing 0 give h 1 and step (1, 1.732).
    const double h = (t.GetSize().w + m_Spacing) / 2.0;
    const Dbxy step(h, kSqrt3 * h);
    const size_t before = out.size();
    auto add = [&](const Dbxy& p) {
        if (!IsInLimitRange(p, t.GetSize()))
            return;
        CObjComponent component(p.x, p.y, t.GetSize().w, t.GetSize().h);
        component.SetCircle(t.IsCircle());
        out.push_back(component);
    };
    Dbxy p = start;
    // YPlusCnt points go up-right from start, counting start itself. YMinusCnt points go
    // down-left, beginning one step below start.
    for (int i = 0; i < m_YPlusCnt; ++i, p = p + step)
        add(p);
    p = start - step;
    for (int i = 0; i < m_YMinusCnt; ++i, p = p - step)
        add(p);
    // Reports whether any point landed inside the range; the first line with none ends its column
    // walk.
    return out.size() > before;
}

bool CObjComponentMgr::IsInLimitRange(const Dbxy& center, const DbSize& size) const
{
    // With the range off, every position passes.
    if (!m_bUseRange)
        return true;
    if (m_bRectRange) {
        // The box is shrunk by the component size so the whole component fits. Example: a range
        // 100 wide and a component 10 wide allow centres within ±45 of the range centre in x.
        const DbRect box = DbRect::FromCenterSize(m_RangeCenter.x, m_RangeCenter.y, m_RangeSize.w - size.w,
                                                  m_RangeSize.h - size.h);
        return IsPtInRect(center, box);
    }
    // Circular range: the distance must stay strictly below the radius minus half the width.
    // Example: radius 50 and width 10 require a distance under 45. Only the width is used, even
    // for tall components.
    return CalDistance(m_RangeCenter, center) < m_RangeRadius - size.w / 2.0;
}

void CObjComponentMgr::DrawLimitRange(CDrawContext* pDC) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // The range outline is drawn only when it is used and components exist.
    if (!m_bUseRange || m_ComponentVec.empty())
        return;
    const CPen pen = g_pGlobalDrawMgr->GetRangePen();
    if (m_bRectRange)
        DrawDbRect(pDC, pen,
                   DbRect::FromCenterSize(m_RangeCenter.x, m_RangeCenter.y, m_RangeSize.w, m_RangeSize.h), false);
    else
        DrawCircle(pDC, pen, m_RangeCenter.x, m_RangeCenter.y, m_RangeRadius, 200);
}
