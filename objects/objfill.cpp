#include "objects/objfill.h"

#include "core/logmgr.h"

#include <algorithm>
#include <cmath>

void ObjFillGenerator(const CFillPar& par, const DbRect& box, const std::vector<std::vector<Dbxy>>& outlines,
                      std::vector<CSequentialPoint>& fillLines)
{
    CObjFill fill(fillLines);
    fill.SetPar(par);
    fill.Fill(outlines, box.left, box.right, box.top, box.bottom);
}

void CObjFill::BuildEdges(const std::vector<std::vector<Dbxy>>& contours)
{
    m_Edges.clear();
    for (const std::vector<Dbxy>& c : contours) {
        const size_t n = c.size();
        if (n < 2)
            continue;
        // A closed contour goes on past its closing vertex, so that vertex is judged like any other.
        const bool bClosed = n > 2 && c.front() == c.back();
        for (size_t j = 0; j + 1 < n; ++j) {
            Edge e;
            e.a = c[j];
            e.b = c[j + 1];
            e.bHasNext = j + 2 < n || bClosed;
            e.ta = Across(e.a);
            e.tb = Across(e.b);
            e.tn = Across(j + 2 < n ? c[j + 2] : bClosed ? c[1] : c[j + 1]);
            e.lo = std::min(e.ta, e.tb);
            e.hi = std::max(e.ta, e.tb);
            m_Edges.push_back(e);
        }
    }
    std::sort(m_Edges.begin(), m_Edges.end(), [](const Edge& x, const Edge& y) { return x.lo < y.lo; });
}

CObjFill::Cross CObjFill::GetCrossPts(double t, const std::vector<const Edge*>& active, std::vector<Dbxy>& pts) const
{
    pts.clear();
    constexpr double kBoxTol = 1e-9;
    auto inBox = [this](const Dbxy& p) {
        return p.x >= m_Box.left - kBoxTol && p.x <= m_Box.right + kBoxTol && p.y >= m_Box.bottom - kBoxTol &&
               p.y <= m_Box.top + kBoxTol;
    };
    for (const Edge* e : active) {
        const double sa = e->ta - t, sb = e->tb - t;
        const bool aOn = std::abs(sa) <= kOnLineTol, bOn = std::abs(sb) <= kOnLineTol;
        if (aOn && bOn)
            return Cross::OnEdge;
        if (aOn)
            continue;
        if (bOn) {
            const double sn = e->tn - t;
            // The contour goes on to the other side: it crosses here; touching the line is no crossing.
            if (e->bHasNext && std::abs(sn) > kOnLineTol && (sa < 0) != (sn < 0) && inBox(e->b))
                pts.push_back(e->b);
            continue;
        }
        if ((sa < 0) != (sb < 0)) {
            const double k = sa / (sa - sb);
            const Dbxy p(e->a.x + (e->b.x - e->a.x) * k, e->a.y + (e->b.y - e->a.y) * k);
            if (inBox(p))
                pts.push_back(p);
        }
    }
    return pts.empty() ? Cross::None : Cross::Some;
}

void CObjFill::AddFillLines(std::vector<Dbxy>& pts)
{
    std::sort(pts.begin(), pts.end(), [this](const Dbxy& a, const Dbxy& b) { return Along(a) > Along(b); });
    for (size_t i = 0; i + 1 < pts.size(); i += 2) {
        m_FillLines.emplace_back();
        m_FillLines.back().Reserve(2);
        m_FillLines.back().AddPt(CDataPoint(pts[i]));
        m_FillLines.back().AddPt(CDataPoint(pts[i + 1]));
    }
}

void CObjFill::Fill(const std::vector<std::vector<Dbxy>>& contours, double left, double right, double top,
                    double bottom)
{
    if (!m_Par.m_bFill)
        return;
    const double spacing = m_Par.m_LineGap;
    if (!(spacing > 0) || !std::isfinite(spacing) || !std::isfinite(m_Par.m_Angle)) {
        GetLog().Log("填充间隔无效", 1);
        return;
    }
    m_Box = DbRect(left, right, top, bottom);
    const double a = AngleToRadian(m_Par.m_Angle);
    m_Dir = Dbxy(std::cos(a), std::sin(a));
    m_Normal = Dbxy(std::sin(a), -std::cos(a));  // (0, -1) turned by the angle: the step between lines
    // The lines start at the top left corner and step until every corner of the box has been passed.
    const double t0 = Across(Dbxy(left, top));
    double tMin = t0, tMax = t0;
    for (const Dbxy& corner : {Dbxy(right, top), Dbxy(left, bottom), Dbxy(right, bottom)}) {
        tMin = std::min(tMin, Across(corner));
        tMax = std::max(tMax, Across(corner));
    }
    const double first = t0 - std::floor((t0 - tMin) / spacing) * spacing;
    const double lineCnt = std::floor((tMax - first) / spacing) + 1;
    if (!(lineCnt <= kMaxLineCnt)) {
        GetLog().Log("填充线数超过上限", 1);
        return;
    }
    BuildEdges(contours);
    // Most lines of a filled outline give at least one piece: room for them saves moving the list as it grows.
    m_FillLines.reserve(m_FillLines.size() + static_cast<size_t>(std::min(lineCnt, 65536.0)));
    // The 45-degree shift of a line lying along an edge; when that runs along the lines it moves across them.
    const Dbxy shift(-kShift, -kShift);
    const double shiftAcross = std::abs(Across(shift)) > kShift * 0.01 ? Across(shift) : kShift;
    const double slack = 2 * kShift + kOnLineTol;
    std::vector<const Edge*> active;
    std::vector<Dbxy> pts;
    size_t nextEdge = 0;
    for (long i = 0; i < static_cast<long>(lineCnt); ++i) {
        const double t = first + i * spacing;
        while (nextEdge < m_Edges.size() && m_Edges[nextEdge].lo <= t + slack)
            active.push_back(&m_Edges[nextEdge++]);
        std::erase_if(active, [t, slack](const Edge* e) { return e->hi < t - slack; });
        Cross result = GetCrossPts(t, active, pts);
        if (result == Cross::OnEdge)
            result = GetCrossPts(t + shiftAcross, active, pts);
        if (result == Cross::Some)
            AddFillLines(pts);
    }
}
