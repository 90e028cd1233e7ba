#pragma once
// Helpers of the hatch-fill tests: outlines and the fill of contours over their own box.
#include "objects/objfill.h"

#include <cmath>
#include <numbers>
#include <vector>

using Contours = std::vector<std::vector<Dbxy>>;

// The fill lines of the contours filled over their box.
inline std::vector<CSequentialPoint> FillOf(const Contours& contours, double spacing, double angle)
{
    DbRect box;
    for (const auto& c : contours)
        for (const Dbxy& p : c)
            ExtendRect(box, p);
    std::vector<CSequentialPoint> lines;
    CFillPar par;
    par.m_bFill = true;
    par.m_LineGap = spacing;
    par.m_Angle = angle;
    ObjFillGenerator(par, box, contours, lines);
    return lines;
}

// A closed wavy ring of n segments around (0, 0) with mean radius r.
inline std::vector<Dbxy> Wavy(int n, double r)
{
    std::vector<Dbxy> pts;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * std::numbers::pi * (i % n) / n;
        const double rr = r * (1 + 0.2 * std::sin(12 * a));
        pts.emplace_back(rr * std::cos(a), rr * std::sin(a));
    }
    return pts;
}
