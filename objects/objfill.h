#pragma once
// The hatch generator: parallel lines at a spacing and an angle across a box, keeping on each line the
// pieces inside the contours by the even-odd rule. Made on the stack for one fill. Main thread only; the
// working lists are the thread's own and shared by its generators, so one fill runs at a time.
#include "objects/objbase.h"

#include <vector>

class CObjFill {
public:
    // Lines are appended to fillLines, which is never cleared here.
    explicit CObjFill(std::vector<CSequentialPoint>& fillLines) : m_FillLines(fillLines) {}
    virtual ~CObjFill() = default;

    void SetPar(const CFillPar& par) { m_Par = par; }
    // Fills the contours (the box is theirs, top the larger y). A spacing of 0 or less, not a number, or
    // needing more than kMaxLineCnt lines fills nothing and logs an error.
    void Fill(const std::vector<std::vector<Dbxy>>& contours, double left, double right, double top,
              double bottom);

    static constexpr double kMaxLineCnt = 1e6;
    static constexpr double kOnLineTol = 1e-8;  // mm, a point this near a hatch line lies on it
    static constexpr double kShift = 0.0001;    // mm, a hatch line along an edge is moved by this

private:
    struct Edge {
        double lo, hi;      // range of the segment across the hatch lines
        double ta, tb, tn;  // offsets across the lines of a, b and the point after b on the contour
        bool bHasNext;      // false for the last segment of an open contour
        Dbxy a, b;
    };
    enum class Cross { Some, None, OnEdge };
    struct Crossing {
        double along;  // position along the hatch line
        Dbxy pt;
    };

    // The edges of the contours and, in m_Work.sorted, the same edges by the start of their range.
    void BuildEdges(const std::vector<std::vector<Dbxy>>& contours);
    // Crossings of the hatch line at offset t (across the lines) with the active edges.
    Cross GetCrossPts(double t, const std::vector<const Edge*>& active, std::vector<Crossing>& pts) const;
    // Sorts the crossings along the line and keeps every other gap between them as a piece.
    void AddPieces(std::vector<Crossing>& pts);
    // One two-point fill line per piece, appended to the caller's list (grown at most once a fill).
    void MakeFillLines();
    double Across(const Dbxy& p) const { return p.x * m_Normal.x + p.y * m_Normal.y; }
    double Along(const Dbxy& p) const { return p.x * m_Dir.x + p.y * m_Dir.y; }

    std::vector<CSequentialPoint>& m_FillLines;
    CFillPar m_Par;
    Dbxy m_Dir;     // unit vector along the lines
    Dbxy m_Normal;  // unit vector from one line to the next
    DbRect m_Box;
    // The working lists of a fill, kept from one fill to the next (per thread): filling the many small
    // outlines of a text then allocates nothing but the growth of the callers' lists (a two-point fill line
    // needs no block of its own). Lists grown past kKeptWorkBytes by a large fill are given back after it.
    struct WorkLists {
        std::vector<Edge> edges;
        std::vector<const Edge*> sorted;
        std::vector<const Edge*> active;
        std::vector<Crossing> pts;            // crossings of one hatch line
        std::vector<Dbxy> pieces;             // start and end of every piece, in fill order
        void ReleaseIfLarge();
    };
    static constexpr size_t kKeptWorkBytes = size_t(4) << 20;
    static WorkLists& GetWorkLists();

    WorkLists& m_Work = GetWorkLists();
};

// The hatch generator of the drawing objects (the program hands it their fills through the objects services).
void ObjFillGenerator(const CFillPar& par, const DbRect& box, const std::vector<std::vector<Dbxy>>& outlines,
                      std::vector<CSequentialPoint>& fillLines);
