#pragma once
// An ordered list of outline points: the drawing and marking order; a closed outline repeats its first
// point at the end. Objects keep their outline, snap points and fill lines in it, and overlays use it on its
// own as a drawable polyline.
// The points lie in one block: the positions, then one node bit a point (16 bytes and a bit a point). A list of
// up to two points (a fill line) keeps its block inside itself and allocates nothing; a longer one allocates
// its block. A copy takes room for its points only.
#include "core/drawcontext.h"
#include "core/taggedvalue.h"
#include "objects/datapoint.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

class CTransformPar;
class CSequentialPoint;

// The points of a list as values, in order; valid while the list is unchanged.
class CPointRange {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = CDataPoint;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = CDataPoint;
        Iterator(const CSequentialPoint* pList, int idx) : m_pList(pList), m_Idx(idx) {}
        CDataPoint operator*() const;
        Iterator& operator++()
        {
            ++m_Idx;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_Idx == other.m_Idx; }

    private:
        const CSequentialPoint* m_pList;
        int m_Idx;
    };

    explicit CPointRange(const CSequentialPoint& list) : m_List(list) {}
    Iterator begin() const { return {&m_List, 0}; }
    Iterator end() const;
    size_t size() const;
    CDataPoint operator[](size_t idx) const;

private:
    const CSequentialPoint& m_List;
};

class CSequentialPoint {
public:
    CSequentialPoint() = default;
    CSequentialPoint(const CSequentialPoint& other);
    CSequentialPoint(CSequentialPoint&& other) noexcept;
    CSequentialPoint& operator=(const CSequentialPoint& other);
    CSequentialPoint& operator=(CSequentialPoint&& other) noexcept;
    ~CSequentialPoint();

    void AddPt(const CDataPoint& pt)
    {
        if (m_Cnt == m_Cap)
            Grow(m_Cnt + 1);
        Put(m_Cnt++, pt.GetPt(), pt.IsNode());
    }
    // Room for cnt points without reallocating.
    void Reserve(int cnt);
    void Append(const CSequentialPoint& other);
    void Clear() { m_Cnt = 0; }
    bool IsEmpty() const { return m_Cnt == 0; }
    int GetCount() const { return m_Cnt; }
    void DelLastPt();
    // NOTE: the list must not be empty.
    Dbxy GetFirstPt() const { return m_pPts[0]; }
    Dbxy GetLastPt() const { return m_pPts[m_Cnt - 1]; }
    CDataPoint operator[](int idx) const { return CDataPoint(m_pPts[idx], IsNodeAt(idx)); }
    Dbxy GetPtAt(int idx) const { return m_pPts[idx]; }
    CPointRange GetPts() const { return CPointRange(*this); }
    // The coordinates of the points appended; and back from coords[at] on, `at` advanced past them (nothing
    // when fewer than the list's count remain there).
    void AppendCoords(std::vector<Dbxy>& coords) const { coords.insert(coords.end(), m_pPts, m_pPts + m_Cnt); }
    void SetCoords(const std::vector<Dbxy>& coords, size_t& at);

    // Index of the first point equal to pt within 0.00001 on both axes, -1 when none.
    int FindPt(const Dbxy& pt) const;
    // Removes the point at idx when it is a node; otherwise nothing.
    void DelNode(int idx);
    // Moves the point at idx when it is a node (the flag stays); otherwise nothing.
    void SetNodePt(int idx, double x, double y);
    // Inserts a node before the point at idx; idx == count appends, so that a deleted last node can be put
    // back. Any other index inserts nothing.
    void InsertNode(int idx, double x, double y);
    // A node lies in the box (edges included).
    bool HasNodeInRect(const DbRect& rect) const;

    // One point record per point: 10, (12, x), (13, y), (14, node flag), 11.
    void Write(std::vector<TaggedValue>& values) const;
    // Appends one point per point record of the block (absent x, y: 0; absent node flag: false).
    void Read(const TaggedValueBlock& block);

    // bAllInside: every point in the box (true for 0 or 1 points). Otherwise: any segment in the box
    // (IsLineInRect; false for 0 or 1 points).
    bool IsInRect(const DbRect& rect, bool bAllInside) const;
    // The empty default box grown by every point.
    DbRect GetRect() const;
    // Type 4 reverses the order; any other type transforms each point.
    void Transform(const CTransformPar& par);

    // The polyline with the pen (the previous pen is selected again); nothing for fewer than 2 points.
    // The trace step runs after each point.
    void Draw(CDrawContext* pDC, const CPen& pen) const;
    // A filled pick square on every node (the first point in the first-node colour); a closing point equal
    // to the first gets no mark of its own.
    void DrawNodes(CDrawContext* pDC) const;

    // Every segment (previous point, point) with IsLineInRect.
    void GetLinesInRect(std::vector<DbLine>& lines, const DbRect& rect) const;
    // Every point in the box as a segment from the point to itself.
    void GetCatchLinesInRect(std::vector<DbLine>& lines, const DbRect& rect) const;
    // Appends the points as one polyline (an empty list appends an empty polyline).
    void CollectPtData(std::vector<std::vector<Dbxy>>& data) const;

private:
    static constexpr int kWordBits = 64;
    static constexpr int kInlineCap = 2;
    static constexpr size_t kInlineBytes = kInlineCap * sizeof(Dbxy) + sizeof(uint64_t);  // one word of node bits
    static constexpr size_t BlockBytes(int cap)
    {
        return cap * sizeof(Dbxy) + (cap + kWordBits - 1) / kWordBits * 8;
    }
    Dbxy* InlinePts() { return reinterpret_cast<Dbxy*>(m_Inline); }
    bool IsInline() const { return m_pPts == reinterpret_cast<const Dbxy*>(m_Inline); }
    uint64_t* Bits() const { return reinterpret_cast<uint64_t*>(m_pPts + m_Cap); }
    bool IsNodeAt(int idx) const { return (Bits()[idx / kWordBits] >> (idx % kWordBits)) & 1u; }
    void SetNodeAt(int idx, bool bNode)
    {
        const uint64_t mask = uint64_t(1) << (idx % kWordBits);
        uint64_t& word = Bits()[idx / kWordBits];
        word = bNode ? word | mask : word & ~mask;
    }
    void Put(int idx, const Dbxy& pt, bool bNode)
    {
        m_pPts[idx] = pt;
        SetNodeAt(idx, bNode);
    }
    // Room for at least cnt points: doubles the room, at least cnt.
    void Grow(int cnt);
    // Moves the points into an allocated block of room cap (cap >= count, cap > kInlineCap).
    void Reallocate(int cap);
    // Empty, in the inline block.
    void Release();
    // Takes the points of other, leaving it empty; this list is empty and inline.
    void TakeFrom(CSequentialPoint& other) noexcept;

    Dbxy* m_pPts = InlinePts();  // the block: m_Cap positions, then the node bits
    int m_Cnt = 0;
    int m_Cap = kInlineCap;
    alignas(Dbxy) std::byte m_Inline[kInlineBytes]{};
};

// The two diagonals of the box, (left, top)-(right, bottom) and (right, top)-(left, bottom), each drawn as a
// two-point list with the pen.
void DrawDiagonalCross(CDrawContext* pDC, const CPen& pen, const DbRect& rect);
