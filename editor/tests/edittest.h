#pragma once
// Test fixture for the editor logic: the drawing bound to a list of the test, an empty undo history, zoom 1.
#include "objects/commandmodifi.h"
#include "objects/commandstack.h"
#include "objects/easyoperationmgr.h"
#include "objects/globaldrawmgr.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/objpline.h"
#include "objects/tests/objectsservicesscope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

// The list's objects in list order.
inline std::vector<const CObjBase*> ObjsInOrder(const CObjList& list)
{
    std::vector<const CObjBase*> objs;
    for (const Sptr<CObjBase>& obj : list.GetObjVec())
        objs.push_back(obj.GetPtr());
    return objs;
}

// What a list shows, whatever the order of its entries (undo appends what it puts back): its objects, their
// outlines and their fill lines, by object.
struct CDrawingState {
    std::vector<const CObjBase*> m_Objs;
    std::vector<std::vector<Dbxy>> m_Outlines;
    std::vector<std::vector<Dbxy>> m_FillLines;
};

inline CDrawingState GetState(const CObjList& list)
{
    std::vector<const CObjBase*> objs = ObjsInOrder(list);
    std::sort(objs.begin(), objs.end());
    CDrawingState state;
    state.m_Objs = objs;
    for (const CObjBase* pObj : objs) {
        pObj->CollectPtData(state.m_Outlines);
        pObj->CollectFillData(state.m_FillLines);
    }
    return state;
}

inline void ExpectSamePolylines(const std::vector<std::vector<Dbxy>>& a, const std::vector<std::vector<Dbxy>>& b)
{
    const double tol = 1e-9;
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].size(), b[i].size()) << "polyline " << i;
        for (size_t j = 0; j < a[i].size(); ++j) {
            EXPECT_NEAR(a[i][j].x, b[i][j].x, tol) << "polyline " << i << " point " << j;
            EXPECT_NEAR(a[i][j].y, b[i][j].y, tol) << "polyline " << i << " point " << j;
        }
    }
}

inline void ExpectSameState(const CDrawingState& a, const CDrawingState& b)
{
    EXPECT_EQ(a.m_Objs, b.m_Objs);
    ExpectSamePolylines(a.m_Outlines, b.m_Outlines);
    ExpectSamePolylines(a.m_FillLines, b.m_FillLines);
}

// A new polyline through the points, all nodes.
inline CObjPline* MakePline(const std::vector<Dbxy>& pts)
{
    auto* pPline = new CObjPline;
    for (const Dbxy& pt : pts)
        pPline->AddPt(CDataPoint(pt, true));
    return pPline;
}

// Circle page edits become steps of the undo history, as in the program.
class CUndoCircleEdits : public CObjectsServicesScope {
public:
    bool RecordCircleEdit(CObjCircle& circle, double oldRadius, int oldEdgeCnt, double newRadius,
                          int newEdgeCnt) override
    {
        return ::RecordCircleEdit(circle, oldRadius, oldEdgeCnt, newRadius, newEdgeCnt);
    }
};

class CEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pCircleEdits = std::make_unique<CUndoCircleEdits>();
        GetObjContainer().SetCurObjList(&m_Drawing);
        g_pGlobalDrawMgr->SetViewZoom(1.0);
    }
    void TearDown() override
    {
        g_pEasyOperationMgr->SetSelRect(DbRect());
        GetObjContainer().SetCurObjList(&GetObjContainer().GetTempObjList());
        g_pEasyOperationMgr->RefreshSelRect();
        m_pCircleEdits.reset();
    }

    // A polyline through the points (all nodes), appended to the drawing.
    Sptr<CObjBase> AddPline(const std::vector<Dbxy>& pts, bool bSelected = false)
    {
        Sptr<CObjBase> obj(MakePline(pts));
        obj->SetSelected(bSelected);
        m_Drawing.AddObj(obj);
        return obj;
    }
    static std::vector<Dbxy> Outline(const Sptr<CObjBase>& obj)
    {
        std::vector<std::vector<Dbxy>> data;
        obj->CollectPtData(data);
        return data.front();
    }

    CObjList m_Drawing;
    std::unique_ptr<CUndoCircleEdits> m_pCircleEdits;
};
