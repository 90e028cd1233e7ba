/*
 * Hatches contours by sweeping parallel lines across their box. Fill works out the offset of each
 * line across the box, and BuildEdges turns the contours into edges sorted by where their range
 * across the lines begins. For each line, the edges whose range reaches it are kept in an active
 * list. GetCrossPts finds that line's crossings, AddPieces pairs them into pieces, and
 * MakeFillLines turns every piece into a two-point line at the end. The working lists come from
 * one set per thread, which is kept between fills and given back when it grows large.
 */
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

CObjFill::WorkLists& CObjFill::GetWorkLists()
{
    thread_local WorkLists s_Lists;
    return s_Lists;
}

void CObjFill::WorkLists::ReleaseIfLarge()
{
    const size_t bytes = edges.capacity() * sizeof(Edge) +
                         (sorted.capacity() + active.capacity()) * sizeof(const Edge*) +
                         pts.capacity() * sizeof(Crossing) + pieces.capacity() * sizeof(Dbxy);
    // Assigning a fresh set frees the grown buffers; below the limit the capacity stays for the
    // next fill.
    if (bytes > kKeptWorkBytes)
        *this = WorkLists();
}

void CObjFill::BuildEdges(const std::vector<std::vector<Dbxy>>& contours)
{
    std::vector<Edge>& edges = m_Work.edges;
    edges.clear();
    for (const std::vector<Dbxy>& c : contours) {
        const size_t n = c.size();
        if (n < 2)
            continue;
        // A closed contour goes on past its closing vertex, so that vertex is judged like any other.
        const bool bClosed = n > 2 && c.front() == c.back();
        // ta and tb roll forward along the contour, so the offset of each vertex is computed only
        // once.
        double ta = Across(c[0]);
        double tb = Across(c[1]);
        for (size_t j = 0; j + 1 < n; ++j) {
            Edge& e = edges.emplace_back();
            e.a = c[j];
            e.b = c[j + 1];
            e.bHasNext = j + 2 < n || bClosed;
            e.ta = ta;
            e.tb = tb;
            // In a closed contour, the vertex after the closing one is c[1], because c.back()
            // repeats c[0]. At the end of an open contour tn is just tb, and bHasNext is false.
            e.tn = j + 2 < n ? Across(c[j + 2]) : bClosed ? Across(c[1]) : tb;
            e.lo = std::min(ta, tb);
            e.hi = std::max(ta, tb);
            ta = tb;
            tb = e.tn;
        }
    }
    // Pointers are sorted, not the edges: the same order for a fraction of the copying.
    std::vector<const Edge*>& sorted = m_Work.sorted;
    sorted.clear();
    for (const Edge& e : edges)
        sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](const Edge* x, const Edge* y) { return x->lo < y->lo; });
}

CObjFill::Cross CObjFill::GetCrossPts(double t, const std::vector<const Edge*>& active,
                                      std::vector<Crossing>& pts) const
{
    pts.clear();
    constexpr double kBoxTol = 1e-9;
    const double left = m_Box.left - kBoxTol, right = m_Box.right + kBoxTol;
    const double bottom = m_Box.bottom - kBoxTol, top = m_Box.top + kBoxTol;
    auto inBox = [=](const Dbxy& p) { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; };
    for (const Edge* e : active) {
        const double sa = e->ta - t, sb = e->tb - t;
        const bool aOn = std::abs(sa) <= kOnLineTol, bOn = std::abs(sb) <= kOnLineTol;
        // Both ends on the line means the edge lies along it; Fill then retries with a slightly
        // shifted line.
        if (aOn && bOn)
            return Cross::OnEdge;
        // A start on the line is the end of the previous segment, which judges it, so skipping it
        // here avoids counting it twice.
        if (aOn)
            continue;
        if (bOn) {
            const double sn = e->tn - t;
            // The contour goes on to the other side: it crosses here; touching the line is no crossing.
            if (e->bHasNext && std::abs(sn) > kOnLineTol && (sa < 0) != (sn < 0) && inBox(e->b))
                pts.push_back({Along(e->b), e->b});
            continue;
        }
        if ((sa < 0) != (sb < 0)) {
            // For example, sa = -1 and sb = 3 give k = 0.25, a quarter of the way from a to b.
            const double k = sa / (sa - sb);
            const Dbxy p(e->a.x + (e->b.x - e->a.x) * k, e->a.y + (e->b.y - e->a.y) * k);
            if (inBox(p))
                pts.push_back({Along(p), p});
        }
    }
    return pts.empty() ? Cross::None : Cross::Some;
}

void CObjFill::AddPieces(std::vector<Crossing>& pts)
{
    // Far end first. Most lines cross an outline twice: that pair is ordered as the sort would order it.
    if (pts.size() == 2) {
        if (pts[1].along > pts[0].along)
            std::swap(pts[0], pts[1]);
    } else {
        std::sort(pts.begin(), pts.end(), [](const Crossing& a, const Crossing& b) { return a.along > b.along; });
    }
    // Even-odd rule: crossings 0 and 1, 2 and 3, and so on bound the inside pieces; an unpaired
    // last crossing is dropped.
    for (size_t i = 0; i + 1 < pts.size(); i += 2) {
        m_Work.pieces.push_back(pts[i].pt);
        m_Work.pieces.push_back(pts[i + 1].pt);
    }
}

void CObjFill::MakeFillLines()
{
    const std::vector<Dbxy>& pieces = m_Work.pieces;
    const size_t need = m_FillLines.size() + pieces.size() / 2;
    // Growing at least twofold keeps repeated small fills into the same list from reallocating
    // each time.
    if (need > m_FillLines.capacity())
        m_FillLines.reserve(std::max(need, 2 * m_FillLines.capacity()));
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
        CSequentialPoint& line = m_FillLines.emplace_back();
        line.AddPt(CDataPoint(pieces[i]));
        line.AddPt(CDataPoint(pieces[i + 1]));
    }
}

void CObjFill::Fill(const std::vector<std::vector<Dbxy>>& contours, double left, double right, double top,
                    double bottom)
{
    if (!m_Par.m_bFill)
        return;
    const double spacing = m_Par.m_LineGap;
    // The negated test also rejects a spacing that is not a number.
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
    // For example, t0 = 5, tMin = 1.5 and spacing 2 give first = 5 - floor(1.75) * 2 = 3; with
    // tMax = 9, lineCnt = floor(6 / 2) + 1 = 4, so the lines lie at 3, 5, 7 and 9.
    const double first = t0 - std::floor((t0 - tMin) / spacing) * spacing;
    const double lineCnt = std::floor((tMax - first) / spacing) + 1;
    if (!(lineCnt <= kMaxLineCnt)) {
        GetLog().Log("填充线数超过上限", 1);
        return;
    }
    BuildEdges(contours);
    m_Work.pieces.clear();
    // The 45-degree shift of a line lying along an edge; when that runs along the lines it moves across them.
    const Dbxy shift(-kShift, -kShift);
    // The shift's offset across the lines is kShift * (cos a - sin a), which is zero at 45
    // degrees; below 1% of kShift, a plain kShift across is used instead.
    const double shiftAcross = std::abs(Across(shift)) > kShift * 0.01 ? Across(shift) : kShift;
    // The slack keeps edges active for the shifted retry line and for points within the on-line
    // tolerance.
    const double slack = 2 * kShift + kOnLineTol;
    const std::vector<const Edge*>& sorted = m_Work.sorted;
    std::vector<const Edge*>& active = m_Work.active;
    std::vector<Crossing>& pts = m_Work.pts;
    active.clear();
    size_t nextEdge = 0;
    for (long i = 0; i < static_cast<long>(lineCnt); ++i) {
        const double t = first + i * spacing;
        // Edges enter the active list once, in order of lo, when the sweep reaches them; they
        // leave once their hi falls behind the line.
        while (nextEdge < sorted.size() && sorted[nextEdge]->lo <= t + slack)
            active.push_back(sorted[nextEdge++]);
        std::erase_if(active, [t, slack](const Edge* e) { return e->hi < t - slack; });
        Cross result = GetCrossPts(t, active, pts);
        // A line lying along an edge is judged at the shifted offset instead, so the crossings of
        // the edges around it are still counted.
        if (result == Cross::OnEdge)
            result = GetCrossPts(t + shiftAcross, active, pts);
        if (result == Cross::Some)
            AddPieces(pts);
    }
    MakeFillLines();
    m_Work.ReleaseIfLarge();
}
