#pragma once
// Closed-form velocity profile of one point-to-point move: the axis starts at VelLow, accelerates with Acc up
// to VelHigh, runs, and decelerates with Dec back to VelLow at the target. A move too short to reach VelHigh
// peaks lower (triangle). Units are the caller's (pulses and seconds on the card). Header-only: the simulated
// card library and its callers compute the same travel times.
#include <algorithm>
#include <cmath>

struct CTrapezoid {
    double m_Dist = 0;     // travel, >= 0
    double m_V0 = 0;       // start and end velocity
    double m_VPeak = 0;    // highest velocity reached
    double m_Acc = 0;      // > 0, or 0 for a jump to the peak velocity
    double m_Dec = 0;      // > 0, or 0 for a jump down at the end
    double m_TAcc = 0;     // time spent accelerating
    double m_TRun = 0;     // time at the peak velocity
    double m_TDec = 0;     // time spent decelerating

    // False when the profile cannot move (no positive velocity).
    static bool Make(double dist, double velLow, double velHigh, double acc, double dec, CTrapezoid& out)
    {
        out = CTrapezoid{};
        out.m_Dist = std::fabs(dist);
        double v0 = std::max(velLow, 0.0);
        double vmax = std::max(velHigh, v0);
        if (vmax <= 0)
            return out.m_Dist == 0;
        out.m_V0 = v0;
        out.m_Acc = acc > 0 ? acc : 0;
        out.m_Dec = dec > 0 ? dec : 0;
        double dAcc = out.m_Acc > 0 ? (vmax * vmax - v0 * v0) / (2 * out.m_Acc) : 0;
        double dDec = out.m_Dec > 0 ? (vmax * vmax - v0 * v0) / (2 * out.m_Dec) : 0;
        double vPeak = vmax;
        if (dAcc + dDec > out.m_Dist) {
            // Triangle: the ramps meet below VelHigh.
            double k = (out.m_Acc > 0 ? 1 / (2 * out.m_Acc) : 0) + (out.m_Dec > 0 ? 1 / (2 * out.m_Dec) : 0);
            vPeak = std::sqrt(v0 * v0 + out.m_Dist / k);
            dAcc = out.m_Acc > 0 ? (vPeak * vPeak - v0 * v0) / (2 * out.m_Acc) : 0;
            dDec = out.m_Dist - dAcc;
        }
        if (vPeak <= 0)
            return out.m_Dist == 0;
        out.m_VPeak = vPeak;
        out.m_TAcc = out.m_Acc > 0 ? (vPeak - v0) / out.m_Acc : 0;
        out.m_TDec = out.m_Dec > 0 ? (vPeak - v0) / out.m_Dec : 0;
        out.m_TRun = std::max(0.0, out.m_Dist - dAcc - dDec) / vPeak;
        return true;
    }

    double TotalTime() const { return m_TAcc + m_TRun + m_TDec; }

    // Distance travelled after t seconds (clamped to the travel).
    double DistanceAt(double t) const
    {
        if (t <= 0)
            return 0;
        if (t >= TotalTime())
            return m_Dist;
        if (t < m_TAcc)
            return m_V0 * t + 0.5 * m_Acc * t * t;
        double s = m_V0 * m_TAcc + 0.5 * m_Acc * m_TAcc * m_TAcc;
        t -= m_TAcc;
        if (t < m_TRun)
            return s + m_VPeak * t;
        s += m_VPeak * m_TRun;
        t -= m_TRun;
        return std::min(m_Dist, s + m_VPeak * t - 0.5 * m_Dec * t * t);
    }

    // First time at which the distance reaches s (s within the travel).
    double TimeAt(double s) const
    {
        if (s <= 0)
            return 0;
        if (s >= m_Dist)
            return TotalTime();
        double lo = 0, hi = TotalTime();
        for (int i = 0; i < 100 && hi - lo > 1e-12; ++i) {
            double mid = (lo + hi) / 2;
            (DistanceAt(mid) < s ? lo : hi) = mid;
        }
        return hi;
    }
};
