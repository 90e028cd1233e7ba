#pragma once
// How the drawing view maps logical units (10000 per mm, y down) to the pixels of its window: device =
// logical x zoom - scroll position. Every conversion to an int clamps, so that no far-away point, absurd
// zoom or NaN turns into an out-of-range integer.
#include <cmath>

struct CViewMapping {
    double m_Zoom = 1.0;  // device pixels per logical unit
    int m_ScrollX = 0;    // pixels
    int m_ScrollY = 0;    // pixels

    double LogicToDeviceX(double x) const { return x * m_Zoom - m_ScrollX; }
    double LogicToDeviceY(double y) const { return y * m_Zoom - m_ScrollY; }
    double DeviceToLogicX(double px) const { return (px + m_ScrollX) / m_Zoom; }
    double DeviceToLogicY(double py) const { return (py + m_ScrollY) / m_Zoom; }
};

// Truncates toward zero into [-limit, limit]; NaN gives 0.
inline int ClampToInt(double v, int limit)
{
    if (std::isnan(v))
        return 0;
    if (v >= limit)
        return limit;
    if (v <= -limit)
        return -limit;
    return static_cast<int>(v);
}
