/*
 * Builders make a polyline from points, and extractors flatten a point list into positions and
 * node flags for ExpectPts. CRec values from Mark, Int, Dbl and Flag form the expected side of
 * ExpectRecords. WholeBlock lets a saved list be read back whole, and CFakePens puts predictable
 * pens in place for one test's span.
 */
#pragma once
// Helpers of the drawing-object tests: building outlines, comparing points and record lists.
#include "core/taggedvalue.h"
#include "objects/globaldrawmgr.h"
#include "objects/objbase.h"
#include "objects/objpline.h"
#include "objects/tests/objectsservicesscope.h"

#include <gtest/gtest.h>

#include <vector>

// A polyline through the points, all nodes.
inline CObjPline* MakePline(const std::vector<Dbxy>& pts)
{
    // The caller owns the returned polyline.
    auto* pPline = new CObjPline;
    for (const Dbxy& pt : pts)
        pPline->AddPt(CDataPoint(pt, true));
    return pPline;
}

inline std::vector<Dbxy> PtsOf(const CSequentialPoint& list)
{
    std::vector<Dbxy> pts;
    for (const CDataPoint& pt : list.GetPtVec())
        pts.push_back(pt.GetPt());
    return pts;
}

inline std::vector<bool> NodeFlagsOf(const CSequentialPoint& list)
{
    std::vector<bool> flags;
    for (const CDataPoint& pt : list.GetPtVec())
        flags.push_back(pt.IsNode());
    return flags;
}

inline void ExpectPts(const std::vector<Dbxy>& expected, const std::vector<Dbxy>& actual, double tol = 1e-9)
{
    // Sizes are asserted first so the loop never indexes past the shorter list; each coordinate
    // then gets the absolute tolerance.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i].x, actual[i].x, tol) << "point " << i;
        EXPECT_NEAR(expected[i].y, actual[i].y, tol) << "point " << i;
    }
}

inline CPoint Logic(double x, double y) { return g_pGlobalDrawMgr->DbxyToLogicPt(x, y); }

// One expected record: marker (tag only), int, double or flag.
struct CRec {
    int m_Kind;
    int m_Tag;
    double m_Value = 0.0;  // int and flag values as numbers too
};
inline CRec Mark(int tag) { return {TaggedValue::KIND_MARKER, tag}; }
inline CRec Int(int tag, int v) { return {TaggedValue::KIND_INT, tag, static_cast<double>(v)}; }
inline CRec Dbl(int tag, double v) { return {TaggedValue::KIND_DOUBLE, tag, v}; }
inline CRec Flag(int tag, bool v) { return {TaggedValue::KIND_FLAG, tag, v ? 1.0 : 0.0}; }

inline void ExpectRecords(const std::vector<CRec>& expected, const std::vector<TaggedValue>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "record " << i << " tag " << expected[i].m_Tag);
        EXPECT_EQ(expected[i].m_Kind, actual[i].m_Kind);
        EXPECT_EQ(expected[i].m_Tag, actual[i].m_Tag);
        // Markers and other kinds match on kind and tag alone. Int values are compared exactly
        // after being cast back, and doubles within 1e-12.
        switch (expected[i].m_Kind) {
        case TaggedValue::KIND_INT: EXPECT_EQ(static_cast<int>(expected[i].m_Value), actual[i].m_Int); break;
        case TaggedValue::KIND_DOUBLE: EXPECT_NEAR(expected[i].m_Value, actual[i].m_Double, 1e-12); break;
        case TaggedValue::KIND_FLAG: EXPECT_EQ(expected[i].m_Value != 0.0, actual[i].m_bFlag); break;
        default: break;
        }
    }
}

inline TaggedValueBlock WholeBlock(const std::vector<TaggedValue>& values)
{
    // The end is the last record's index, so an empty list gives a block ending at -1. The block
    // points into values, which must outlive it.
    return TaggedValueBlock(&values, 0, static_cast<int>(values.size()) - 1);
}

// Pens with distinct colours (0x010000 + index) and a current pen, installed for one test.
class CFakePens : public CObjectsServicesScope {
public:
    explicit CFakePens(int curIdx = 0) : m_CurIdx(curIdx) {}
    COLORREF GetPenColor(int idx) override
    {
        ++m_AskCnt;
        // Pen 3 gives 0x010003, and m_AskCnt lets a test count how often colours were asked for.
        return 0x010000 + idx;
    }
    int GetCurPenIdx() override { return m_CurIdx; }

    int m_CurIdx;
    int m_AskCnt = 0;
};
