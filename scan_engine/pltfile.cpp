/*
 * Reads a plot file character by character and marks it while reading. A PU or PD command sets the
 * wanted pen state, and PA keeps the current one. The command's first coordinate pair is scaled
 * from plot units to mm, rotated and offset, then marked as a segment from the previous point.
 * With the drum flag the drum is first stepped to the x origin, and x is then placed at zero. With
 * the hatch flag, pen-down segments are also gathered in counts as one contour and scan-line
 * filled after the file, unless reading stopped on a malformed command.
 */
#include "scan_engine/pltfile.h"

#include "scan_engine/frmcom.h"
#include "scan_engine/hatchfill.h"
#include "scan_engine/vbruntime.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {
constexpr double kPi = 3.14159265358979;

// A '-' is accepted anywhere in a run, not only at its start.
bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-'; }

// The file's characters one at a time.
class CCharStream {
public:
    explicit CCharStream(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        if (file)
            m_Text.assign(std::istreambuf_iterator<char>(file), {});
    }
    bool Next(char& c)
    {
        if (m_Pos >= m_Text.size())
            return false;
        c = m_Text[m_Pos++];
        return true;
    }
    // A run of digits and '-' from `first` on; the character that ends it is consumed. False at the end.
    bool Number(char first, std::string& run)
    {
        run.assign(1, first);
        char c = 0;
        while (Next(c)) {
            if (!IsNumberChar(c))
                return true;
            run += c;
        }
        return false;
    }

private:
    std::string m_Text;
    size_t m_Pos = 0;
};
}  // namespace

void CPltFileReader::ReadPltFile(const std::string& fileName, const CPltPlacement& at)
{
    const double S = m_Out.DataScale();
    double xo = at.x0;
    if (m_E.m_Flags & ELEMENT_DRUM) {
        m_Out.MoveMarkTo(m_Out.CurrentX(), m_Out.CurrentY(), 0, at.y0);
        // Step length is ArcOffsetY × π / S44. Example: 20 and 400 give about 0.157 mm per step,
        // so x0 = 31.4 mm asks for about 200 steps, less the drum's current position.
        double stepLength = VbDivide(double(m_E.m_ArcOffsetY) * kPi, m_DrumStepsPerRev);
        double target = VbDivide(at.x0, stepLength) - m_Out.DrumPosition();
        m_Out.MoveStepAxis(VbCLng(target), true);
        m_Out.DelayBusyWait(double(m_DrumWaitMs) * 1000.0);
        xo = 0;
    }
    m_Out.MoveMarkTo(m_Out.CurrentX(), m_Out.CurrentY(), at.x0, at.y0);
    // The previous point starts as the current position relative to the origin, so the first
    // segment begins at the pen.
    double p = m_Out.CurrentX() - at.x0, q = m_Out.CurrentY() - at.y0;
    auto placeX = [&](double a, double b) { return static_cast<float>(a * at.c - b * at.s + at.ox + xo); };
    auto placeY = [&](double a, double b) { return static_cast<float>(a * at.s + b * at.c + at.oy + at.y0); };

    const bool bFill = m_E.m_Flags & ELEMENT_HATCH;
    CHatchFill fill(static_cast<int32_t>(VbRoundHalfEven(double(m_E.m_HatchSpacing) * S)));
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    auto widen = [&](int32_t x, int32_t y) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    };

    CCharStream in(fileName);
    bool bWantDown = false;
    bool bStopped = false;
    char c = 0;
    while (!bStopped && in.Next(c)) {
        if (c != 'P' || !in.Next(c))
            continue;
        if (c == 'U')
            bWantDown = false;
        else if (c == 'D')
            bWantDown = true;
        else if (c != 'A')
            continue;
        if (!in.Next(c))
            break;
        // PU; or PD; changes the wanted pen state but marks nothing.
        if (c == ';')
            continue;
        // Any other character after a command ends the reading for good, and the fill is then
        // skipped.
        if (!IsNumberChar(c)) {
            bStopped = true;
            break;
        }
        std::string xs, ys;
        // Example "PD10,20;": xs is "10" and the comma ends it; ys is "20" and the semicolon is
        // consumed.
        bool bMore = in.Number(c, xs);
        if (bMore && in.Next(c)) {
            if (IsNumberChar(c))
                in.Number(c, ys);
        }
        // Counts per plot unit over counts per mm gives mm. Example: kx = 4 at S = 100 turns 1000
        // plot units into 40 mm, then float precision is applied.
        double u = VbVal(xs) * at.kx / S, v = VbVal(ys) * at.ky / S;
        u = static_cast<float>(u), v = static_cast<float>(v);
        if (!bWantDown && m_Out.IsPenDown())
            m_Out.SetPen(0);
        if (bWantDown && !m_Out.IsPenDown())
            m_Out.SetPen(1);
        m_Out.MoveMarkTo(placeX(p, q), placeY(p, q), placeX(u, v), placeY(u, v));
        if (bFill && bWantDown) {
            // Fill edges stay in counts, relative to the origin and unrotated; the rotation is
            // applied when the fill lines are placed.
            CHatchSegment edge{static_cast<int32_t>(VbRoundHalfEven(p * S)), static_cast<int32_t>(VbRoundHalfEven(q * S)),
                               static_cast<int32_t>(VbRoundHalfEven(u * S)), static_cast<int32_t>(VbRoundHalfEven(v * S))};
            fill.Edges().push_back(edge);
            // The first edge seeds the bounding box, so the starting zeros do not stay in it.
            if (fill.Edges().size() == 1)
                minX = maxX = edge.x1, minY = maxY = edge.y1;
            widen(edge.x1, edge.y1);
            widen(edge.x2, edge.y2);
        }
        p = u, q = v;
    }
    m_Out.SetPen(0);
    if (bStopped || !bFill || fill.Edges().empty())
        return;
    fill.ContourEnds().assign(1, static_cast<int32_t>(fill.Edges().size()) - 1);
    fill.FillEdgesByScanLines(1, maxX, maxY, minX, minY);
    for (const CHatchSegment& line : fill.FillLines()) {
        // Fill lines are rotated in counts and then divided by S without rounding, unlike the
        // outline segments.
        auto px = [&](double x, double y) { return static_cast<float>((at.c * x - at.s * y) / S + at.ox + xo); };
        auto py = [&](double x, double y) { return static_cast<float>((at.s * x + at.c * y) / S + at.oy + at.y0); };
        float sx = px(line.x1, line.y1), sy = py(line.x1, line.y1);
        m_Out.MoveMarkTo(m_Out.CurrentX(), m_Out.CurrentY(), sx, sy);
        m_Out.SetPen(1);
        m_Out.MoveMarkTo(sx, sy, px(line.x2, line.y2), py(line.x2, line.y2));
        m_Out.SetPen(0);
    }
}
