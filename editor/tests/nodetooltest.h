#pragma once
// Fixture of the node and trim tool tests: the mouse-tool fixture with outline checks and the history.
#include "editor/tests/mousetooltest.h"

#include <string>
#include <vector>

class CNodeToolTest : public CMouseToolTest {
protected:
    static void ExpectPoints(const Sptr<CObjBase>& obj, const std::vector<Dbxy>& expected,
                             const std::string& what = "")
    {
        const std::vector<Dbxy> actual = Outline(obj);
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << what << " point " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << what << " point " << i;
        }
    }
    static std::vector<bool> NodeFlags(const Sptr<CObjBase>& obj)
    {
        std::vector<bool> flags;
        for (const CDataPoint& pt : obj->GetPtList().GetPts())
            flags.push_back(pt.IsNode());
        return flags;
    }
    static int Commands() { return static_cast<int>(g_CommandStack.GetUndoCount()); }
    Sptr<CObjBase> DrawingObj(int idx) const { return m_Drawing.GetObjVec().at(idx); }
    // One gesture's command undone restores the state before it; redone, the state after it.
    void ExpectUndoRedo(const CDrawingState& before)
    {
        const CDrawingState after = GetState(m_Drawing);
        g_CommandStack.Undo();
        ExpectSameState(GetState(m_Drawing), before);
        g_CommandStack.Redo();
        ExpectSameState(GetState(m_Drawing), after);
    }
};
