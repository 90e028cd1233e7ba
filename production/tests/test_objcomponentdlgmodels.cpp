/*
 * Tests the dialog models built on the global component manager. CObjComponentDlgModel asks its
 * save-question callback before it empties a changed drawing, shows template previews while open,
 * applies edits to the selected template and restores the opening state on Cancel.
 * CAdjustObjPosDlgModel nudges the selected workpieces and keeps its last step for the next model.
 * CObjComponentArrDlgModel enables fields by shape and layout and writes to the manager only on a
 * successful OK. CRunningLine puts track 1 into automatic running so the refusals can be checked,
 * and the last test reads track step answers to see when the working state is held.
 */
#include "motion/devicestate.h"
#include "motion/tests/gatelook.h"
#include "objects/objpline.h"
#include "production/linework.h"
#include "production/objcomponentdlgmodels.h"
#include "production/tests/lineglobals.h"
#include "production/tests/linemotionservices.h"
#include "production/tests/productiontest.h"

#include <gtest/gtest.h>

namespace {

// Track 1 runs automatically while it lives (its program has two locating marks); the machine gate sees it
// through the motion services.
class CRunningLine {
public:
    // Installs the work and the motion services before starting the automatic run, so the start
    // runs with them in place.
    CRunningLine()
    {
        SetLineWork(&m_Work);
        SetMotionServices(&m_Services);
        EXPECT_TRUE(g_Track1.StartAutoRun());
    }
    ~CRunningLine()
    {
        // Undoes the constructor in reverse order: the line globals are reset before the services
        // and the work are removed.
        ResetLineGlobals();
        SetMotionServices(nullptr);
        SetLineWork(nullptr);
    }

private:
    struct CMarkedWork : public CLineWork {
        bool HasTwoMarks() override { return true; }
    } m_Work;
    CLineMotionServices m_Services;
};

class DlgModelTest : public ProductionTest {
protected:
    CObjComponentMgr& Mgr() { return *g_pObjComponentMgr; }
    // A drawing with an unsaved edit.
    void ChangeDrawing()
    {
        // Adding a line and then moving the selection leaves the command stack changed since its
        // last save, which the assertion confirms.
        auto* pLine = new CObjPline;
        pLine->CreatLine(0, 0, 10, 0);
        GetObjContainer().AddObj(Sptr<CObjBase>(pLine));
        GetObjContainer().SelectAll();
        GetObjContainer().MoveSelObj(1, 0);
        ASSERT_TRUE(g_CommandStack.IsChangedSinceSave());
    }
    // Two templated components at (0, 0) and (10, 0) in a zero-count grid.
    void TwoComponents()
    {
        // Adds one template for each x and copies a 2 x 2 component at (x, 0) into that newest
        // template.
        for (double x : {0.0, 10.0}) {
            Mgr().AddTemplateObj();
            CObjComponent t(x, 0, 2, 2);
            Mgr().CopyTemplateObj(static_cast<int>(Mgr().GetTemplateVec().size()) - 1, &t, false);
        }
        // With both plus counts at zero, CreateObjArray builds one workpiece per template, two in
        // all.
        Mgr().m_XPlusCnt = Mgr().m_YPlusCnt = 0;
        Mgr().CreateObjArray();
    }
};

TEST_F(DlgModelTest, OpeningEmptiesTheDrawingAndPreviewsTheTemplates)
{
    auto* pLine = new CObjPline;
    pLine->CreatLine(0, 0, 10, 0);
    GetObjContainer().AddObj(Sptr<CObjBase>(pLine));
    // The save point makes the drawing unchanged, so the callback's false is never asked for.
    g_CommandStack.SetSavePoint();
    {
        CObjComponentDlgModel model(&Mgr(), [] { return false; });
        Mgr().SetEnable(false);
        // OnInitDialog empties the drawing, switches the template preview on and re-enables the
        // manager that was just disabled.
        ASSERT_TRUE(model.OnInitDialog()) << "an unchanged drawing is emptied unasked";
        EXPECT_EQ(Drawing().GetCount(), 0);
        EXPECT_TRUE(Mgr().IsShowTemplate());
        EXPECT_TRUE(Mgr().IsEnable());
        model.OnCancel();
        EXPECT_EQ(Drawing().GetCount(), 0) << "Cancel restores the components only";
    }
    // Destroying the model switches the template preview off again.
    EXPECT_FALSE(Mgr().IsShowTemplate());
}

// The frame's save question comes before a changed drawing is emptied; Cancel opens nothing.
TEST_F(DlgModelTest, ACancelledSaveQuestionOpensNothing)
{
    ChangeDrawing();
    int asked = 0;
    CObjComponentDlgModel model(&Mgr(), [&] {
        ++asked;
        return false;
    });
    // The callback is asked once and its false answer stops the opening, so the drawing keeps its
    // line.
    EXPECT_FALSE(model.OnInitDialog());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Drawing().GetCount(), 1);
    EXPECT_FALSE(Mgr().IsShowTemplate());
    CObjComponentDlgModel goOn(&Mgr(), [] { return true; });
    EXPECT_TRUE(goOn.OnInitDialog());
    EXPECT_EQ(Drawing().GetCount(), 0);
}

TEST_F(DlgModelTest, ChoosingCircularShowsTheDiameterAndHidesTheHeight)
{
    CObjComponentDlgModel model(&Mgr(), nullptr);
    ASSERT_TRUE(model.OnInitDialog());
    EXPECT_EQ(model.GetWidthLabel(), "宽度");
    EXPECT_TRUE(model.IsHeightShown());
    model.OnCircle(true);
    EXPECT_EQ(model.GetWidthLabel(), "直径");
    EXPECT_FALSE(model.IsHeightShown());
}

TEST_F(DlgModelTest, EditsApplyToTheSelectedTemplateAndCancelUndoesThemAll)
{
    TwoComponents();
    CObjComponentDlgModel model(&Mgr(), nullptr);
    ASSERT_TRUE(model.OnInitDialog());
    // OnAdd adds a third template at index 2. ApplyEdit copies the edit, base (20, 5) and
    // circular, into it and rebuilds the array to three workpieces.
    model.OnAdd();
    model.OnSelChanged(2);
    EXPECT_EQ(Mgr().GetCurTemplateIdx(), 2);
    model.m_Edit.SetBasePt(Dbxy(20, 5));
    model.OnCircle(true);
    model.ApplyEdit();
    EXPECT_EQ(Mgr().GetComponentVec().size(), 3u);
    EXPECT_TRUE(Mgr().GetTemplateVec()[2].IsCircle());
    model.OnDelete();
    EXPECT_EQ(model.GetSelRow(), -1) << "no row is selected after a delete";
    EXPECT_EQ(Mgr().GetTemplateVec().size(), 2u);
    // Cancel brings back the two templates and two workpieces that existed at opening, even after
    // the add, edit and delete.
    model.OnCancel();
    EXPECT_EQ(Mgr().GetTemplateVec().size(), 2u);
    EXPECT_EQ(Mgr().GetComponentVec().size(), 2u);
}

TEST_F(DlgModelTest, OkWithoutASelectedRowStillRebuildsTheArray)
{
    TwoComponents();
    CObjComponentDlgModel model(&Mgr(), nullptr);
    ASSERT_TRUE(model.OnInitDialog());
    Mgr().m_XPlusCnt = 1;
    // With two templates and m_XPlusCnt 1, the rebuild gives 2 x 2 = 4 workpieces.
    model.OnOK();
    EXPECT_EQ(Mgr().GetComponentVec().size(), 4u);
    EXPECT_EQ(Mgr().GetTemplateRows()[0], (TemplateRow{"1", "0", "0", "2", "2"}));
}

TEST_F(DlgModelTest, TheNudgeStepIsKeptForTheNextOpening)
{
    TwoComponents();
    // The area spans x 9 to 11 and y -1 to 1, which selects only the component at (10, 0).
    Mgr().SelectObjInRect(DbRect(9, 11, 1, -1));
    CAdjustObjPosDlgModel first(&Mgr());
    EXPECT_DOUBLE_EQ(first.m_Step, CAdjustObjPosDlgModel::GetLastStep());
    first.m_Step = 0.5;
    first.OnPress(CAdjustObjPosDlgModel::DIR_UP);
    EXPECT_DOUBLE_EQ(Mgr().GetComponentVec()[1].GetBasePt().y, 0.5);
    EXPECT_DOUBLE_EQ(Mgr().GetComponentVec()[0].GetBasePt().y, 0) << "unselected workpieces stay";
    first.m_Step = 2;
    // LEFT moves the selected base by the step 2, from x 10 to 8.
    first.OnPress(CAdjustObjPosDlgModel::DIR_LEFT);
    EXPECT_DOUBLE_EQ(Mgr().GetComponentVec()[1].GetBasePt().x, 8);
    CAdjustObjPosDlgModel second(&Mgr());
    // The new model starts with the step that the first model last pressed with.
    EXPECT_DOUBLE_EQ(second.m_Step, 2);
    second.m_Step = 0.01;
    second.OnPress(CAdjustObjPosDlgModel::DIR_DOWN);
}

// While the line runs automatically the component dialog does not open (it would empty the drawing and
// rebuild the workpieces a track cuts) and the nudge moves nothing; the refusal is shown.
TEST_F(DlgModelTest, DialogsChangeNoWorkpieceWhileTheLineRuns)
{
    TwoComponents();
    Mgr().SelectObjInRect(DbRect(9, 11, 1, -1));
    auto* pLine = new CObjPline;
    pLine->CreatLine(0, 0, 10, 0);
    GetObjContainer().AddObj(Sptr<CObjBase>(pLine));
    CRunningLine line;
    CObjComponentDlgModel model(&Mgr(), [] { return true; });
    // The open is refused before any change, so the drawing keeps its line and no preview is
    // shown.
    EXPECT_FALSE(model.OnInitDialog());
    EXPECT_FALSE(model.IsOpen());
    EXPECT_EQ(Drawing().GetCount(), 1);
    EXPECT_FALSE(Mgr().IsShowTemplate());
    CAdjustObjPosDlgModel nudge(&Mgr());
    nudge.m_Step = 1;
    nudge.OnPress(CAdjustObjPosDlgModel::DIR_UP);
    EXPECT_DOUBLE_EQ(Mgr().GetComponentVec()[1].GetBasePt().y, 0);
    // Each refused dialog shows the message once, two in all.
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>(2, "自动运行中,不能修改加工数据!"));
}

TEST_F(DlgModelTest, TheArrayDialogEnablesItsFieldsByShapeAndLayout)
{
    CObjComponentArrDlgModel model(&Mgr());
    // A non-rectangular range disables the range size and enables the radius; an even layout then
    // disables the offset and enables the spacing.
    model.OnRectRange(false);
    EXPECT_FALSE(model.IsRangeSizeEnabled());
    EXPECT_TRUE(model.IsRadiusEnabled());
    model.OnEvenLayout(true);
    EXPECT_FALSE(model.IsOffsetEnabled());
    EXPECT_TRUE(model.IsSpacingEnabled());
}

TEST_F(DlgModelTest, TheArrayDialogAppliesOnlyOnOk)
{
    TwoComponents();
    {
        CObjComponentArrDlgModel model(&Mgr());
        // The model edits its own count, so Cancel leaves the manager at 0 with its two
        // workpieces.
        model.m_XPlusCnt = 2;
        model.OnCancel();
        EXPECT_EQ(Mgr().m_XPlusCnt, 0);
        EXPECT_EQ(Mgr().GetComponentVec().size(), 2u);
    }
    CObjComponentArrDlgModel model(&Mgr());
    model.m_XPlusCnt = 2;
    // Three columns for each of the two templates give 6 workpieces.
    EXPECT_TRUE(model.OnOK());
    EXPECT_EQ(Mgr().GetComponentVec().size(), 6u);
}

TEST_F(DlgModelTest, ARefusedLayoutLeavesTheManagerAsItWas)
{
    TwoComponents();
    CObjComponentArrDlgModel model(&Mgr());
    model.m_bEvenLayout = true;
    model.m_bUseRange = true;
    model.m_Spacing = -5;
    // A negative spacing under an even layout with a range is refused, and no field, even
    // m_bEvenLayout, reaches the manager.
    EXPECT_FALSE(model.OnOK());
    EXPECT_FALSE(Mgr().m_bEvenLayout);
    EXPECT_EQ(Mgr().GetComponentVec().size(), 2u);
}

}  // namespace

namespace {

// The component dialog holds the working state as a work change from before its save question until it ends: a
// track's step that begins meanwhile is refused; the state is free again once the dialog is gone.
TEST_F(DlgModelTest, TheComponentDialogHoldsTheWorkingStateFromItsQuestionToItsEnd)
{
    // Marks the device as inited so that TrackStepAnswer reports the working state.
    GetDeviceState()->SetInited(true);
    ChangeDrawing();
    std::vector<std::string> stepAnswers;
    {
        CObjComponentDlgModel model(&Mgr(), [&stepAnswers] {
            stepAnswers.push_back(TrackStepAnswer());
            return true;
        });
        ASSERT_TRUE(model.OnInitDialog());
        stepAnswers.push_back(TrackStepAnswer());
    }
    stepAnswers.push_back(TrackStepAnswer());
    // The state is already held when the question is asked and is still held after opening; only
    // after the model is destroyed does a step answer "yes".
    EXPECT_EQ(stepAnswers, (std::vector<std::string>{"error : 设备工作中", "error : 设备工作中", "yes"}));
    GetDeviceState()->SetInited(false);
}

}  // namespace
