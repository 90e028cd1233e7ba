/*
 * Tests CViewModel against the fake window, scripted UI and drawing set up by the CViewTest
 * fixture. The zoom and scrolling tests trace how zoom, device extent, scroll range and page and
 * line steps derive from one another, and how extreme inputs are clamped. The paint tests check
 * the order of module overlays and objects. The keyboard and command tests check that edits pass
 * through the undo stack, the authority level and the key source. The tool-host tests check the
 * cursor and confinement that each mouse tool sets.
 */
#include "core/modulemgr.h"
#include "editor/ruler.h"
#include "editor/simulatetrace.h"
#include "editor/tests/viewtest.h"

#include <cmath>
#include <limits>

// ---------------------------------------------------------------- zoom and scrolling

TEST_F(CViewTest, WorkAreaZoomPutsTheOriginInTheMiddleOfTheWindow)
{
    m_View.ZoomWorkArea();
    // The extent matches the 15000000 × 8000000 logical canvas that the ruler bands span, scaled
    // by 0.000461 (6915 × 3688). The origin lands at the client centre to within a pixel, and the
    // global draw manager reports the same zoom.
    EXPECT_DOUBLE_EQ(m_View.GetZoom(), 0.000461);
    EXPECT_EQ(m_View.GetDeviceExtent(), (CPoint{6915, 3688}));
    CPoint origin = g_pGlobalDrawMgr->DbxyToLogicPt(0.0, 0.0);
    EXPECT_NEAR(DeviceX(origin.x), kClientW / 2, 1.0);
    EXPECT_NEAR(DeviceY(origin.y), kClientH / 2, 1.0);
    EXPECT_DOUBLE_EQ(g_pGlobalDrawMgr->GetViewZoom(), 0.000461);
}

TEST_F(CViewTest, ScrollDivisorIsClampedBetweenTenAndFiveHundred)
{
    struct Case {
        double zoom;
        double divisor;
    };
    // The divisor is 10 at or below the work-area zoom, including 0, and 20 at 0.006711. At 0.1 it
    // is 2/0.006711, about 298. It is capped at 500 from 3 upward.
    for (const Case& c : {Case{0.000461, 10.0}, Case{0.0, 10.0}, Case{0.006711, 20.0}, Case{0.1, 2.0 / 0.006711},
                          Case{3.0, 500.0}, Case{100.0, 500.0}}) {
        EXPECT_NEAR(CViewModel::GetScrollDivisor(c.zoom), c.divisor, 0.01) << "zoom " << c.zoom;
    }
}

TEST_F(CViewTest, ScrollStepsAtTheWorkAreaZoomAreATenthOfTheExtentAndOfThePage)
{
    m_View.ZoomWorkArea();
    // The page step is a tenth of the extent (6915/10 = 691, 3688/10 = 368). The line step is a
    // tenth of that (69, 36), with integer division truncating.
    EXPECT_EQ(m_View.GetPageStep(), (CPoint{691, 368}));
    EXPECT_EQ(m_View.GetLineStep(), (CPoint{69, 36}));
}

TEST_F(CViewTest, ScrollPositionStaysWithinTheRange)
{
    m_View.ZoomWorkArea();
    m_View.SetScrollPos(-50, 1000000);
    // Each axis is clamped to 0..extent minus the client size: -50 becomes 0, and 1000000 becomes
    // 3688 - kClientH.
    EXPECT_EQ(m_View.GetScrollPos(), (CPoint{0, 3688 - kClientH}));
    EXPECT_EQ(m_View.GetScrollRange(), (CPoint{6915 - kClientW, 3688 - kClientH}));
}

TEST_F(CViewTest, ZoomInAboutTheCentreKeepsTheCentre)
{
    m_View.SetZoomCenter(1.0, 0.0, 0.0);
    CPoint c = m_View.GetClientCenterPt();
    m_View.ZoomIn(c);
    // One zoom step multiplies by the wheel scale, 1.25 here, and the centre stays put to within a
    // unit.
    EXPECT_DOUBLE_EQ(m_View.GetZoom(), 1.25);
    CPoint n = m_View.GetClientCenterPt();
    EXPECT_NEAR(n.x, c.x, 1);
    EXPECT_NEAR(n.y, c.y, 1);
}

TEST_F(CViewTest, ZoomInMovesTheCentreAQuarterOfTheWayToThePoint)
{
    m_View.SetZoomCenter(1.0, 0.0, 0.0);
    CPoint c = m_View.GetClientCenterPt();
    m_View.ZoomIn({c.x + 400, c.y});
    CPoint n = m_View.GetClientCenterPt();
    // Zooming in about a point 400 units right of centre moves the centre 100 units, a quarter of
    // the way, toward that point.
    EXPECT_NEAR(n.x, c.x + 100, 1);
    EXPECT_NEAR(n.y, c.y, 1);
}

TEST_F(CViewTest, ZoomOutKeepsThePointUnderTheCursor)
{
    m_View.SetZoomCenter(0.01, 0.0, 0.0);
    CPoint c = m_View.GetClientCenterPt();
    CPoint p{c.x + 20000, c.y - 12000};
    double x = DeviceX(p.x);
    double y = DeviceY(p.y);
    m_View.ZoomOut(p);
    // Zooming out divides by 1.25 (0.01 becomes 0.008), and the point stays at the same device
    // position to within a pixel.
    EXPECT_DOUBLE_EQ(m_View.GetZoom(), 0.008);
    EXPECT_NEAR(DeviceX(p.x), x, 1.0);
    EXPECT_NEAR(DeviceY(p.y), y, 1.0);
}

TEST_F(CViewTest, OneStepMayCrossTheUpperLimitAndTheNextDoesNothing)
{
    m_View.SetZoomCenter(2.9, 0.0, 0.0);
    m_View.OnZoomIn();
    // The limit is checked before stepping, so from 2.9 one step still lands at 3.625, and after
    // that no step changes the zoom.
    EXPECT_DOUBLE_EQ(m_View.GetZoom(), 3.625);
    m_View.OnZoomIn();
    EXPECT_DOUBLE_EQ(m_View.GetZoom(), 3.625);
}

TEST_F(CViewTest, ZoomingOutStopsOnceAtOrBelowTheLowerLimit)
{
    m_View.ZoomWorkArea();
    int steps = 0;
    for (int i = 0; i < 10; ++i) {
        double before = m_View.GetZoom();
        m_View.OnZoomOut();
        if (m_View.GetZoom() != before)
            ++steps;
    }
    // Of ten steps from 0.000461, only seven change the zoom; the seventh reaches 0.000461 /
    // 1.25^7 and the remaining three are ignored.
    EXPECT_EQ(steps, 7);
    EXPECT_NEAR(m_View.GetZoom(), 0.000461 / std::pow(1.25, 7), 1e-12);
}

TEST_F(CViewTest, SetZoomCenterIgnoresAZoomThatIsNotAPositiveNumber)
{
    m_View.SetZoomCenter(0.002, 10.0, 5.0);
    // Zero, negative, NaN and infinite zooms are each rejected, leaving the 0.002 set first.
    for (double zoom : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        m_View.SetZoomCenter(zoom, 0.0, 0.0);
        EXPECT_DOUBLE_EQ(m_View.GetZoom(), 0.002) << zoom;
    }
}

TEST_F(CViewTest, AWheelScaleOfOneOrLessDoesNotZoom)
{
    m_View.SetZoomCenter(0.002, 0.0, 0.0);
    // Scales of 1 or less, and NaN, leave the zoom unchanged in both directions.
    for (double r : {1.0, 0.5, 0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
        g_pGlobalDrawMgr->m_MouseWheelScale = r;
        m_View.OnZoomIn();
        m_View.OnZoomOut();
        EXPECT_DOUBLE_EQ(m_View.GetZoom(), 0.002) << r;
    }
}

TEST_F(CViewTest, FarAwayPointsAndAbsurdZoomsAreClampedToTheLogicalRange)
{
    const int limit = CGlobalDrawMgr::kMaxLogic;
    // A huge wheel scale: the device extent stays an int.
    g_pGlobalDrawMgr->m_MouseWheelScale = 1e12;
    m_View.SetZoomCenter(1.0, 0.0, 0.0);
    m_View.OnZoomIn();
    // Even with a scale of 1e12, the extent stays positive and no larger than kMaxDeviceExtent.
    EXPECT_GT(m_View.GetDeviceExtent().x, 0);
    EXPECT_LE(m_View.GetDeviceExtent().x, CViewModel::kMaxDeviceExtent);
    // A tiny zoom: the window's corner lies far beyond the canvas, and is clamped.
    m_View.SetZoomCenter(1e-7, 0.0, 0.0);
    // At zoom 1e-7, logic results beyond ±kMaxLogic are clamped to it, including for device points
    // near the int limits.
    EXPECT_EQ(m_View.DeviceToLogic({kClientW, kClientH}), (CPoint{limit, limit}));
    EXPECT_EQ(m_View.DeviceToLogic({-2000000000, -2000000000}), (CPoint{-limit, -limit}));
    CPoint c = m_View.GetClientCenterPt();
    EXPECT_GE(c.x, 0);
    EXPECT_LE(c.x, limit);
    // Zoom about a point at the edge of the int range.
    m_View.SetZoomCenter(1.0, 0.0, 0.0);
    g_pGlobalDrawMgr->m_MouseWheelScale = 1.25;
    // A centre at the int limits does not stop the step from reaching 1.25. PixelsToLogic of
    // INT_MAX saturates at kMaxLogic.
    m_View.ZoomIn({std::numeric_limits<int>::max(), std::numeric_limits<int>::min()});
    EXPECT_DOUBLE_EQ(m_View.GetZoom(), 1.25);
    EXPECT_EQ(m_View.PixelsToLogic(std::numeric_limits<int>::max()), limit);
}

TEST_F(CViewTest, WheelZoomsAboutTheLastCursorPointAndShowsTheZoom)
{
    m_View.SetZoomCenter(1.0, 0.0, 0.0);
    CPoint c = m_View.GetClientCenterPt();
    // The wheel zooms about the point stored by the last mouse move, 400 right of the client
    // centre. The centre therefore shifts 100 units, and the window is shown the new zoom.
    m_View.OnMouseMove(0, {kClientW / 2 + 400, kClientH / 2});
    m_View.OnMouseWheel(120);
    EXPECT_DOUBLE_EQ(m_View.GetZoom(), 1.25);
    EXPECT_DOUBLE_EQ(m_Window.m_Value, 1.25);
    EXPECT_NEAR(m_View.GetClientCenterPt().x, c.x + 100, 1);
    m_View.OnMouseWheel(-120);
    // A negative delta zooms out by the same factor, back to 1.0.
    EXPECT_DOUBLE_EQ(m_View.GetZoom(), 1.0);
}

TEST_F(CViewTest, WithTheWheelSwitchedOffTheWheelNeitherZoomsNorScrolls)
{
    // With m_bMouseWheel off, neither the zoom nor the scroll position changes.
    g_pGlobalDrawMgr->m_bMouseWheel = false;
    m_View.ZoomWorkArea();
    CPoint scroll = m_View.GetScrollPos();
    m_View.OnMouseWheel(120);
    EXPECT_DOUBLE_EQ(m_View.GetZoom(), 0.000461);
    EXPECT_EQ(m_View.GetScrollPos(), scroll);
}

TEST_F(CViewTest, MouseMoveStoresTheCursorPointAndShowsIt)
{
    m_View.SetZoomCenter(1.0, 0.0, 0.0);
    // The device point is converted to logic, stored in the global draw manager and shown in the
    // window, and the window takes focus once.
    m_View.OnMouseMove(0, {10, 20});
    CPoint expected = m_View.DeviceToLogic({10, 20});
    EXPECT_EQ(g_pGlobalDrawMgr->GetCursorLogicPt(), expected);
    EXPECT_EQ(m_Window.m_CursorPos, expected);
    EXPECT_EQ(m_Window.m_FocusCnt, 1);
}

// ---------------------------------------------------------------- paint

namespace {

// Writes its name on the context when its overlay is drawn.
class CNamedOverlay : public CModule {
public:
    explicit CNamedOverlay(std::string name) : m_Name(std::move(name)) {}
    // Writing its name lets Texts record which overlay ran and in what order.
    void DrawOverlay(CDrawContext* pDC) override { pDC->TextOut(0, 0, m_Name); }

private:
    std::string m_Name;
};

// Collapses the ops into overlay names plus "objects". A run of LineTo ops becomes a single
// "objects" entry, so object drawing shows once, at its place in the order.
std::vector<std::string> Texts(const CRecordingDC& dc)
{
    std::vector<std::string> texts;
    for (const CDrawOp& op : dc.Ops()) {
        if (op.m_Kind == CDrawOp::Text)
            texts.push_back(op.m_Text);
        else if (op.m_Kind == CDrawOp::LineTo && (texts.empty() || texts.back() != "objects"))
            texts.push_back("objects");
    }
    return texts;
}

}  // namespace

class CViewPaintTest : public CViewTest {
protected:
    void SetUp() override
    {
        CViewTest::SetUp();
        // One overlay in the device manager and two in the drawing manager let the order be
        // checked both between and within managers.
        m_Device.AddModule(new CNamedOverlay("device"));
        m_Draw.AddModule(new CNamedOverlay("draw1"));
        m_Draw.AddModule(new CNamedOverlay("draw2"));
        m_View.SetModuleMgrs(&m_Device, &m_Draw);
        AddPline({{0, 0}, {10, 0}});
    }
    void TearDown() override
    {
        // The simulate flag is global, so it is cleared here and does not carry into later tests.
        g_pSimulateTrace->SetSimulate(false);
        CViewTest::TearDown();
    }

    CModuleMgr m_Device;
    CModuleMgr m_Draw;
    CRecordingDC m_DC;
};

TEST_F(CViewPaintTest, FirstPaintZoomsToTheWorkAreaAndDrawsOverlaysButNoObjects)
{
    EXPECT_TRUE(m_View.IsFirstPaint());
    // The first paint zooms to the work area and draws the overlays, but no object lines.
    m_View.Paint(&m_DC);
    EXPECT_FALSE(m_View.IsFirstPaint());
    EXPECT_DOUBLE_EQ(m_View.GetZoom(), 0.000461);
    EXPECT_EQ(Texts(m_DC), (std::vector<std::string>{"device", "draw1", "draw2"}));
}

TEST_F(CViewPaintTest, LaterPaintsDrawDeviceOverlaysThenDrawingOverlaysThenObjects)
{
    m_View.Paint(&m_DC);
    m_DC.Clear();
    m_View.Paint(&m_DC);
    // Device overlays come first, then drawing overlays in the order they were added, then the
    // objects.
    EXPECT_EQ(Texts(m_DC), (std::vector<std::string>{"device", "draw1", "draw2", "objects"}));
}

TEST_F(CViewPaintTest, DuringATraceSimulationOnlyTheObjectsArePaintedAndTheFlagClears)
{
    m_View.Paint(&m_DC);
    m_DC.Clear();
    g_pSimulateTrace->SetSimulate(true);
    m_View.Paint(&m_DC);
    // While simulating, the overlays are skipped, and Paint itself clears the flag.
    EXPECT_EQ(Texts(m_DC), (std::vector<std::string>{"objects"}));
    EXPECT_FALSE(g_pSimulateTrace->IsSimulate());
}

// ---------------------------------------------------------------- keyboard

namespace {

// The source says where the key was typed; it defaults to the view itself.
CViewKey Key(int code, bool bCtrl = false, ViewKeySource source = ViewKeySource::View)
{
    return CViewKey{code, bCtrl, source};
}

}  // namespace

TEST_F(CViewTest, ArrowKeysNudgeTheSelectionOneUndoStepEach)
{
    g_pGlobalDrawMgr->m_KeyboardMoveDis = 0.5;
    Sptr<CObjBase> obj = AddPline({{0, 0}, {10, 0}}, true);
    struct Case {
        int key;
        Dbxy first;  // first point after the key
    };
    // Each arrow moves the selection by m_KeyboardMoveDis = 0.5, with up as +y. The four keys
    // return the first point to (0, 0) and leave four undo steps.
    const Case cases[] = {{CViewModel::VK_RIGHT, {0.5, 0}}, {CViewModel::VK_UP, {0.5, 0.5}},
                          {CViewModel::VK_LEFT, {0, 0.5}}, {CViewModel::VK_DOWN, {0, 0}}};
    size_t steps = 0;
    for (const Case& c : cases) {
        m_View.OnKeyDown(Key(c.key));
        EXPECT_NEAR(Outline(obj)[0].x, c.first.x, 1e-9) << c.key;
        EXPECT_NEAR(Outline(obj)[0].y, c.first.y, 1e-9) << c.key;
        EXPECT_EQ(g_CommandStack.GetUndoCount(), ++steps);
    }
}

TEST_F(CViewTest, ArrowKeysNeedEditingRights)
{
    Sptr<CObjBase> obj = AddPline({{0, 0}, {10, 0}}, true);
    g_pAuthorityMgr->SetCurLevel(1);
    m_View.OnKeyDown(Key(CViewModel::VK_RIGHT));
    EXPECT_NEAR(Outline(obj)[0].x, 0.0, 1e-9);
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 0u);
    // Level 1 is refused with the admin message, and nothing moves and no undo step is added.
    EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{"需要[管理员]权限!"}));
}

TEST_F(CViewTest, ArrowKeysWithoutASelectionDoNothing)
{
    Sptr<CObjBase> obj = AddPline({{0, 0}, {10, 0}});
    m_View.OnKeyDown(Key(CViewModel::VK_RIGHT));
    EXPECT_NEAR(Outline(obj)[0].x, 0.0, 1e-9);
    EXPECT_TRUE(m_Ui.Messages().empty());
}

TEST_F(CViewTest, CtrlZUndoesAndCtrlYRedoes)
{
    Sptr<CObjBase> obj = AddPline({{0, 0}, {10, 0}}, true);
    m_View.OnKeyDown(Key(CViewModel::VK_RIGHT));
    // The VK_CONTROL key-down sets the view's Ctrl flag, which Z and Y need. Redo puts the first
    // point back at x = 1 from the earlier nudge, and key-up clears the flag.
    m_View.OnKeyDown(Key(CViewModel::VK_CONTROL, true));
    m_View.OnKeyDown(Key('Z', true));
    EXPECT_NEAR(Outline(obj)[0].x, 0.0, 1e-9);
    m_View.OnKeyDown(Key('Y', true));
    EXPECT_NEAR(Outline(obj)[0].x, 1.0, 1e-9);
    m_View.OnKeyUp(Key(CViewModel::VK_CONTROL));
    EXPECT_FALSE(m_View.IsCtrlHeld());
}

TEST_F(CViewTest, CtrlZWithoutTheCtrlHeldFlagDoesNothing)
{
    AddPline({{0, 0}, {10, 0}}, true);
    m_View.OnKeyDown(Key(CViewModel::VK_RIGHT));
    // Without a VK_CONTROL key-down, bCtrl on the 'Z' key alone does not undo; the view goes by
    // its own flag.
    m_View.OnKeyDown(Key('Z', true));
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 1u);
}

TEST_F(CViewTest, AStuckCtrlFlagCannotTurnAPlainZIntoAnUndo)
{
    AddPline({{0, 0}, {10, 0}}, true);
    m_View.OnKeyDown(Key(CViewModel::VK_RIGHT));
    // Ctrl went down in the view, its release went elsewhere.
    m_View.OnKeyDown(Key(CViewModel::VK_CONTROL, true));
    // A key from another source clears the flag, so this 'Z' is not an undo and the flag ends up
    // off.
    m_View.OnKeyDown(Key('Z', false, ViewKeySource::CmdEditEmpty));
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 1u);
    EXPECT_FALSE(m_View.IsCtrlHeld());
}

TEST_F(CViewTest, EditingKeysTypedIntoTheCommandBoxDoNotActOnTheDrawing)
{
    Sptr<CObjBase> obj = AddPline({{0, 0}, {10, 0}}, true);
    m_View.OnKeyDown(Key(CViewModel::VK_RIGHT));
    const ViewKeySource box = ViewKeySource::CmdEditWithText;
    m_View.OnKeyDown(Key(CViewModel::VK_CONTROL, true, box));
    // From a box with text, arrows, Delete and Ctrl+Z/Y/A all leave the drawing alone. x stays at
    // 1 from the earlier nudge, with one object and one undo step.
    for (int code : {CViewModel::VK_LEFT, CViewModel::VK_RIGHT, CViewModel::VK_UP, CViewModel::VK_DOWN,
                     CViewModel::VK_DELETE, int('Z'), int('Y'), int('A')})
        m_View.OnKeyDown(Key(code, true, box));
    EXPECT_NEAR(Outline(obj)[0].x, 1.0, 1e-9);
    EXPECT_EQ(m_Drawing.GetObjVec().size(), 1u);
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 1u);
    // From an empty box the shortcuts work.
    m_View.OnKeyDown(Key(CViewModel::VK_RIGHT, false, ViewKeySource::CmdEditEmpty));
    EXPECT_NEAR(Outline(obj)[0].x, 2.0, 1e-9);
}

TEST_F(CViewTest, EscapeCancelsEvenFromTheCommandBox)
{
    AddPline({{0, 0}, {10, 0}}, true);
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_LINE);
    int clears = m_Window.m_ClearCmdLineCnt;
    // Escape typed in the box still switches to the pointer, clears the selection and the command
    // line, and invalidates the view.
    m_View.OnKeyDown(Key(CViewModel::VK_ESCAPE, false, ViewKeySource::CmdEditWithText));
    EXPECT_EQ(g_MouseToolMgr.GetCurToolId(), CMouseToolMgr::TOOL_POINTER);
    EXPECT_FALSE(GetObjContainer().HasSelObj());
    EXPECT_GT(m_Window.m_ClearCmdLineCnt, clears);
    EXPECT_GT(m_Window.m_InvalidateCnt, 0);
}

// The object page follows the selection: Escape empties it, an arrow key moves it. A page left behind would
// show lines of what is no longer selected, or move the selection back at its next edit.
TEST_F(CViewTest, EscapeAndArrowKeysRebuildTheObjectPage)
{
    struct CPageUi : CScriptedUiServices {
        void UpdateDrawParPageIfCur(int page) override { m_Pages.push_back(page); }
        std::vector<int> m_Pages;
    } ui;
    SetUiServices(&ui);
    for (int key : {CViewModel::VK_RIGHT, CViewModel::VK_ESCAPE}) {
        ui.m_Pages.clear();
        AddPline({{0, 0}, {10, 0}}, true);
        m_View.OnKeyDown(Key(key));
        // Each key causes exactly one update, of page 0.
        EXPECT_EQ(ui.m_Pages, std::vector<int>{0}) << key;
    }
    SetUiServices(&m_Ui);
}

TEST_F(CViewTest, DeleteKeyDeletesTheSelectionWithItsLevelCheck)
{
    AddPline({{0, 0}, {10, 0}}, true);
    g_pAuthorityMgr->SetCurLevel(1);
    // Delete is refused at level 1 and works at level 2, where it adds one undo step.
    m_View.OnKeyDown(Key(CViewModel::VK_DELETE));
    EXPECT_EQ(m_Drawing.GetObjVec().size(), 1u);
    g_pAuthorityMgr->SetCurLevel(2);
    m_View.OnKeyDown(Key(CViewModel::VK_DELETE));
    EXPECT_EQ(m_Drawing.GetObjVec().size(), 0u);
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 1u);
}

TEST_F(CViewTest, CtrlASelectsAllOnlyWhileEditingIsAllowed)
{
    AddPline({{0, 0}, {10, 0}});
    m_View.OnKeyDown(Key(CViewModel::VK_CONTROL, true));
    // With m_bEditLayerObj off, Ctrl+A selects nothing; once it is on, the same key selects.
    g_pGlobalDrawMgr->m_bEditLayerObj = false;
    m_View.OnKeyDown(Key('A', true));
    EXPECT_FALSE(GetObjContainer().HasSelObj());
    g_pGlobalDrawMgr->m_bEditLayerObj = true;
    m_View.OnKeyDown(Key('A', true));
    EXPECT_TRUE(GetObjContainer().HasSelObj());
}

// ---------------------------------------------------------------- commands

TEST_F(CViewTest, CommandUpdateRules)
{
    struct Case {
        int id;
        bool bEnabledBefore;  // nothing selected, empty history, pointer tool
        bool bEnabledAfter;   // selection, a command to undo, the line tool
        bool bCheckedAfter;
    };
    // Redo stays off afterwards because nothing has been undone. Only the line command is checked,
    // matching the current tool. Zoom, line, rect and trim are enabled even with nothing selected.
    const Case cases[] = {
        {ID_EDIT_UNDO_CMD, false, true, false}, {ID_EDIT_REDO_CMD, false, false, false},
        {ID_ZOOM_IN, true, true, false},        {ID_DRAW_LINE, true, true, true},
        {ID_DRAW_RECT, true, true, false},      {ID_DELETE, false, true, false},
        {ID_MOVE_TO_ORIGIN, false, true, false}, {ID_EXPLODE, false, true, false},
        {ID_TRIM, true, true, false},
        {ID_MOVE, false, true, false},
    };
    for (const Case& c : cases) {
        CViewCmdState state = m_View.GetCommandState(c.id);
        EXPECT_EQ(state.m_bEnabled, c.bEnabledBefore) << c.id;
        EXPECT_FALSE(state.m_bChecked) << c.id;
    }
    AddPline({{0, 0}, {10, 0}}, true);
    m_View.MoveSelByKey(1);
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_LINE);
    for (const Case& c : cases) {
        EXPECT_EQ(m_View.GetCommandState(c.id), (CViewCmdState{c.bEnabledAfter, c.bCheckedAfter})) << c.id;
    }
}

TEST_F(CViewTest, UndoAndRedoNeedEditingRights)
{
    Sptr<CObjBase> obj = AddPline({{0, 0}, {10, 0}}, true);
    m_View.MoveSelByKey(1);
    g_pAuthorityMgr->SetCurLevel(1);
    // OnCommand returns true for a command it handles even when the rights check refuses it; the
    // move stays in place.
    EXPECT_TRUE(m_View.OnCommand(ID_EDIT_UNDO_CMD));
    EXPECT_NEAR(Outline(obj)[0].x, 1.0, 1e-9);
    EXPECT_EQ(m_Ui.Messages(), (std::vector<std::string>{"需要[管理员]权限!"}));
    g_pAuthorityMgr->SetCurLevel(2);
    m_View.OnCommand(ID_EDIT_UNDO_CMD);
    EXPECT_NEAR(Outline(obj)[0].x, 0.0, 1e-9);
}

TEST_F(CViewTest, DrawingCommandsSelectTheirToolAndClearTheSelection)
{
    struct Case {
        int id;
        int tool;
    };
    // The expected tool ids are compared as raw numbers.
    for (const Case& c : {Case{ID_DRAW_POINT, 18}, Case{ID_DRAW_LINE, 2}, Case{ID_DRAW_PLINE, 3},
                          Case{ID_DRAW_RECT, 1}, Case{ID_DRAW_CIRCLE, 4}, Case{ID_MEASURE, 9}}) {
        // Each command clears the selection, so it is made again before every command.
        AddPline({{0, 0}, {10, 0}}, true);
        m_View.OnCommand(c.id);
        EXPECT_EQ(g_MouseToolMgr.GetCurToolId(), c.tool) << c.id;
        EXPECT_FALSE(GetObjContainer().HasSelObj()) << c.id;
    }
}

TEST_F(CViewTest, ToolCommandsAreRefusedBelowTheirLevel)
{
    // Level 1 refuses the line tool with one message, and the pointer stays current.
    g_pAuthorityMgr->SetCurLevel(1);
    m_View.OnCommand(ID_DRAW_LINE);
    EXPECT_EQ(g_MouseToolMgr.GetCurToolId(), CMouseToolMgr::TOOL_POINTER);
    EXPECT_EQ(m_Ui.Messages().size(), 1u);
}

TEST_F(CViewTest, SelectionCommandsDoNothingWithoutASelection)
{
    Sptr<CObjBase> obj = AddPline({{5, 5}, {10, 5}});
    // With nothing selected, none of these move the outline, change the tool or push an undo step.
    for (int id : {ID_DELETE, ID_MIRROR_H, ID_ROTATE_LEFT90, ID_MOVE_TO_ORIGIN, ID_MOVE, ID_COPY_TOOL})
        m_View.OnCommand(id);
    EXPECT_EQ(Outline(obj), (std::vector<Dbxy>{{5, 5}, {10, 5}}));
    EXPECT_EQ(g_MouseToolMgr.GetCurToolId(), CMouseToolMgr::TOOL_POINTER);
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 0u);
}

TEST_F(CViewTest, MoveToOriginPutsTheCentreOfTheSelectionOnTheOrigin)
{
    Sptr<CObjBase> obj = AddPline({{10, 20}, {30, 40}}, true);
    m_View.OnCommand(ID_MOVE_TO_ORIGIN);
    // The centre of the box (10,20)-(30,40) is (20,30). Moving it to the origin gives
    // (-10,-10)-(10,10) as a single undo step.
    ExpectSamePolylines({Outline(obj)}, {{{-10, -10}, {10, 10}}});
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 1u);
}

TEST_F(CViewTest, UnknownCommandsAreNotTheViews)
{
    // For ids the view does not handle, OnCommand returns false and the state is disabled.
    EXPECT_FALSE(m_View.OnCommand(32794));
    EXPECT_FALSE(m_View.GetCommandState(32843).m_bEnabled);
}

TEST_F(CViewTest, ToolbarHoldsTheCommandsInOrderWithTheirTooltips)
{
    const std::vector<int>& ids = GetViewToolbarIds();
    // The list has 34 entries, five of them 0, starting with undo and ending with
    // ID_REVERSE_NODES.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0), 5);
    EXPECT_EQ(ids.size(), 34u);
    EXPECT_EQ(ids.front(), ID_EDIT_UNDO_CMD);
    EXPECT_EQ(ids.back(), ID_REVERSE_NODES);
    EXPECT_EQ(GetViewCmdTooltip(*FindViewCommand(ID_VIEW_WORK_AREA)), "工作区域观察");
    EXPECT_EQ(FindViewCommand(ID_MOVE_TO_ORIGIN)->m_Level, 1);
    // The stored tooltip begins with a newline, while the work-area check goes through
    // GetViewCmdTooltip.
    EXPECT_EQ(FindViewCommand(ID_EXPLODE)->m_Tooltip, "\n分解");
}

// ---------------------------------------------------------------- tool host

// The cursor tells what a click will do: the drawing and transform tools aim with the cross-hair, the
// trimming and node tools pick with the box, and the pointer is the arrow again after Escape.
TEST_F(CViewTest, EachToolCommandShowsTheCursorOfItsKindOfWork)
{
    struct Case {
        const char* kind;
        int cursor;
        std::vector<int> commands;
    };
    const Case cases[] = {
        {"cross-hair", 222,
         {ID_DRAW_POINT, ID_DRAW_LINE, ID_DRAW_PLINE, ID_DRAW_RECT, ID_DRAW_CIRCLE, ID_MEASURE, ID_MOVE, ID_ROTATE,
          ID_COPY_TOOL}},
        {"pick box", 225, {ID_TRIM, ID_ADD_NODE, ID_DEL_NODE, ID_BREAK_NODE}},
    };
    for (const Case& c : cases) {
        for (int id : c.commands) {
            AddPline({{0, 0}, {10, 0}}, true);  // the transform tools need a selection
            m_View.OnCommand(id);
            EXPECT_EQ(m_Window.m_CursorId, c.cursor) << c.kind << ", command " << id;
            // Escape returns to the pointer, whose cursor is 221.
            m_View.OnEscape();
            EXPECT_EQ(m_Window.m_CursorId, 221) << "arrow after command " << id;
        }
    }
}

TEST_F(CViewTest, AToolWithoutACursorOfItsOwnKeepsTheCurrentOne)
{
    m_View.OnCommand(ID_DRAW_LINE);
    // TOOL_NONE has no cursor of its own, so the line tool's 222 stays.
    m_View.SetToolCursor(CMouseToolMgr::TOOL_NONE);
    EXPECT_EQ(m_Window.m_CursorId, 222);
}

TEST_F(CViewTest, DrawingToolsConfineTheCursorAndThePointerReleasesIt)
{
    m_View.OnCommand(ID_DRAW_RECT);
    // The rectangle tool confines the cursor to the window; Escape to the pointer releases it.
    EXPECT_TRUE(m_Window.m_bConfined);
    EXPECT_EQ(m_Window.m_CursorId, 222);
    m_View.OnEscape();
    EXPECT_FALSE(m_Window.m_bConfined);
    EXPECT_EQ(m_Window.m_CursorId, 221);
}

TEST_F(CViewTest, TheActiveViewIsTheMouseToolsHost)
{
    EXPECT_EQ(GetActiveView(), &m_View);
    // Compares as CMouseToolHost, the interface through which the tool manager sees the view.
    EXPECT_EQ(&g_MouseToolMgr.GetHost(), static_cast<CMouseToolHost*>(&m_View));
}

TEST_F(CViewTest, HoverToolsNeedEditingRights)
{
    m_View.SetZoomCenter(0.001, 0.0, 0.0);
    AddPline({{0, 0}, {40, 0}}, true);
    // Maps the line's midpoint (20, 0) through logic to device coordinates, so the mouse move
    // hovers over the selected line.
    CPoint onLine = g_pGlobalDrawMgr->DbxyToLogicPt(20.0, 0.0);
    const CViewMapping& map = m_View.GetMapping();
    CPoint device{static_cast<int>(map.LogicToDeviceX(onLine.x)), static_cast<int>(map.LogicToDeviceY(onLine.y))};
    g_pAuthorityMgr->SetCurLevel(1);
    m_View.OnMouseMove(0, device);
    // At level 1, hovering over the selection keeps the pointer. At level 2 the same move switches
    // to the move tool and its cursor, 224.
    EXPECT_EQ(g_MouseToolMgr.GetCurToolId(), CMouseToolMgr::TOOL_POINTER);
    g_pAuthorityMgr->SetCurLevel(2);
    m_View.OnMouseMove(0, device);
    EXPECT_EQ(g_MouseToolMgr.GetCurToolId(), CMouseToolMgr::TOOL_MOVE);
    EXPECT_EQ(m_Window.m_CursorId, 224) << "the four-way arrows over the selection";
}
