/*
 * Drives the view widget end to end with Qt events sent straight to it. The tests cover the first
 * paint, the scroll bar arrows after the view has zoomed, repaints asked for from a worker thread,
 * and tool previews and snap markers that must not survive a repaint or wheel zoom. They also
 * cover key routing and the toolbar. The fixture installs scripted UI services, sets level 2,
 * points the container at its own drawing, and clears the undo stack and snap marker. It gives the
 * view two module managers, one forwarding the overlays of the global draw manager and ruler.
 * Helpers map mm to device pixels and count non-white pixels near a point after a forced repaint.
 */
#include "core/authoritymgr.h"
#include "core/modulemgr.h"
#include "core/ui/tests/qttestapp.h"
#include "platform/system/uiservices.h"
#include "editor/catchpointmgr.h"
#include "objects/commandstack.h"
#include "objects/globaldrawmgr.h"
#include "editor/mousetoolmgr.h"
#include "editor/ruler.h"
#include "editor/ui/dorvilaserview.h"
#include "editor/ui/viewtoolbar.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/objpline.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolBar>
#include <QWheelEvent>

#include <memory>
#include <utility>
#include <thread>
#include <vector>

namespace {

// Draws the overlay of a module that lives elsewhere (the registry owns only this forwarder).
class COverlayOf : public CModule {
public:
    // The target module must outlive the manager that holds the forwarder, since DrawOverlay
    // dereferences it on every call.
    explicit COverlayOf(CModule* pModule) : m_pModule(pModule) {}
    void DrawOverlay(CDrawContext* pDC) override { m_pModule->DrawOverlay(pDC); }

private:
    CModule* m_pModule;
};

// The background colour; InkAround counts any other colour as ink.
const QRgb kWhite = qRgb(255, 255, 255);

}  // namespace

class CViewWidgetTest : public CQtTest {
protected:
    void SetUp() override
    {
        SetUiServices(&m_Ui);
        m_PrevLevel = g_pAuthorityMgr->GetCurLevel();
        g_pAuthorityMgr->SetCurLevel(2);
        GetObjContainer().SetCurObjList(&m_Drawing);
        g_CommandStack.ClearAll();
        g_CatchPointMgr.ForgetMarker();
        // The two global overlays are drawn through the view's draw manager.
        m_Draw.AddModule(new COverlayOf(g_pGlobalDrawMgr));
        m_Draw.AddModule(new COverlayOf(g_pRuler));
        m_pView = std::make_unique<CDorviLaserView>();
        m_pView->GetModel().SetModuleMgrs(&m_Device, &m_Draw);
        m_pView->resize(800, 600);
        m_pView->show();
        // Paints at once, so the image can be read as soon as setup returns.
        m_pView->UpdateNow();
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
    }
    void TearDown() override
    {
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
        // The view is destroyed before the globals it uses are reset.
        m_pView.reset();
        g_CatchPointMgr.ForgetMarker();
        g_CommandStack.ClearAll();
        GetObjContainer().ClearTempObj();
        GetObjContainer().SetCurObjList(&GetObjContainer().GetTempObjList());
        g_pAuthorityMgr->SetCurLevel(m_PrevLevel);
        SetUiServices(nullptr);
    }

    CViewModel& Model() { return m_pView->GetModel(); }
    // Device pixel of a point in mm.
    QPoint Device(double x, double y)
    {
        // Goes from mm to logical units through the global draw manager, then to device pixels
        // with the view's mapping, rounding half up as the draw context does.
        CPoint p = g_pGlobalDrawMgr->DbxyToLogicPt(x, y);
        const CViewMapping& map = Model().GetMapping();
        return QPoint(static_cast<int>(std::floor(map.LogicToDeviceX(p.x) + 0.5)),
                      static_cast<int>(std::floor(map.LogicToDeviceY(p.y) + 0.5)));
    }
    void Mouse(QEvent::Type type, QPoint pt, Qt::MouseButton button = Qt::NoButton)
    {
        // Only a press carries the button in the held-buttons mask; moves and releases report no
        // button held.
        Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        // Mouse events go to the viewport, with the global position derived from it.
        QMouseEvent event(type, QPointF(pt), QPointF(m_pView->viewport()->mapToGlobal(pt)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(m_pView->viewport(), &event);
    }
    void Move(QPoint pt) { Mouse(QEvent::MouseMove, pt); }
    void Click(QPoint pt)
    {
        Mouse(QEvent::MouseButtonPress, pt, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, pt, Qt::LeftButton);
    }
    void Wheel(QPoint pt, int delta)
    {
        // A delta of 120 is one wheel notch, which the tests expect to zoom in by 1.25.
        QWheelEvent event(QPointF(pt), QPointF(m_pView->viewport()->mapToGlobal(pt)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_pView->viewport(), &event);
    }
    // Pixels that are not the background within `radius` of `center`.
    int InkAround(QPoint center, int radius)
    {
        // Repaints first so the count shows the current state. valid() skips pixels outside the
        // image; radius 1 examines a 3×3 block.
        m_pView->UpdateNow();
        const QImage& image = m_pView->GetImage();
        int n = 0;
        for (int y = center.y() - radius; y <= center.y() + radius; ++y) {
            for (int x = center.x() - radius; x <= center.x() + radius; ++x)
                n += image.valid(x, y) && image.pixel(x, y) != kWhite;
        }
        return n;
    }
    static QPoint Mid(QPoint a, QPoint b) { return (a + b) / 2; }

    CScriptedUiServices m_Ui;
    int m_PrevLevel = 0;
    CObjList m_Drawing;
    CModuleMgr m_Device;
    CModuleMgr m_Draw;
    std::unique_ptr<CDorviLaserView> m_pView;
};

TEST_F(CViewWidgetTest, FirstPaintShowsTheWorkAreaWithRulersAndAxes)
{
    EXPECT_DOUBLE_EQ(Model().GetZoom(), 0.000461);
    const QImage& image = m_pView->GetImage();
    QPoint origin = Device(0.0, 0.0);
    // The axes through the origin are green, the ruler bands light grey and the background white.
    EXPECT_EQ(image.pixel(origin.x() + 50, origin.y()), qRgb(0, 255, 0));  // x axis
    EXPECT_EQ(image.pixel(origin.x(), origin.y() + 50), qRgb(0, 255, 0));  // y axis
    EXPECT_EQ(image.pixel(300, 2), qRgb(0xF0, 0xF0, 0xF0));                // top ruler band
    EXPECT_EQ(image.pixel(2, 300), qRgb(0xF0, 0xF0, 0xF0));                // left ruler band
    EXPECT_EQ(image.pixel(origin.x() + 50, origin.y() + 50), kWhite);      // background
}

// A click on an arrow of a scroll bar scrolls one line step in the arrow's direction, as often as it is clicked,
// also after a zoom or a scroll that the view made itself.
TEST_F(CViewWidgetTest, ScrollBarArrowsScrollOneLineInTheirDirectionFromWhereTheViewIs)
{
    struct Case {
        const char* arrow;
        Qt::Orientation orientation;
        QStyle::SubControl control;
        int sign;
    };
    const Case cases[] = {
        {"left", Qt::Horizontal, QStyle::SC_ScrollBarSubLine, -1},
        {"right", Qt::Horizontal, QStyle::SC_ScrollBarAddLine, +1},
        {"up", Qt::Vertical, QStyle::SC_ScrollBarSubLine, -1},
        {"down", Qt::Vertical, QStyle::SC_ScrollBarAddLine, +1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrow);
        const bool bHorz = c.orientation == Qt::Horizontal;
        QScrollBar* pBar = bHorz ? m_pView->horizontalScrollBar() : m_pView->verticalScrollBar();
        // Zooming about a point off the centre makes the view scroll by itself. The position is
        // then set 7 past half the range, so the arrows start from somewhere the view did not
        // pick.
        Wheel(QPoint(600, 150), 120);  // zooms about a point off the centre: the view scrolls
        const CPoint range = Model().GetScrollRange();
        Model().SetScrollPos(range.x / 2 + 7, range.y / 2 + 7);
        // The style option copies the bar's state, so subControlRect finds each arrow where the
        // style actually draws it.
        QStyleOptionSlider option;
        option.initFrom(pBar);
        option.orientation = c.orientation;
        option.minimum = pBar->minimum();
        option.maximum = pBar->maximum();
        option.sliderPosition = pBar->sliderPosition();
        option.sliderValue = pBar->value();
        option.singleStep = pBar->singleStep();
        option.pageStep = pBar->pageStep();
        option.subControls = QStyle::SC_All;
        const QPoint arrow =
            pBar->style()->subControlRect(QStyle::CC_ScrollBar, &option, c.control, pBar).center();
        const int line = bHorz ? Model().GetLineStep().x : Model().GetLineStep().y;
        ASSERT_GT(line, 0);
        // Two clicks check that the second step starts from the updated position, not a stale one.
        for (int click = 1; click <= 2; ++click) {
            const CPoint before = Model().GetScrollPos();
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, QPointF(arrow), QPointF(pBar->mapToGlobal(arrow)), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(pBar, &event);
            }
            m_pView->UpdateNow();
            const CPoint after = Model().GetScrollPos();
            EXPECT_EQ(bHorz ? after.x - before.x : after.y - before.y, c.sign * line) << "click " << click;
            EXPECT_EQ(bHorz ? after.y : after.x, bHorz ? before.y : before.x) << "the other axis stays";
            // The scroll bar's value must follow the model's position.
            EXPECT_EQ(pBar->value(), bHorz ? after.x : after.y);
        }
    }
}

TEST_F(CViewWidgetTest, RefreshFromAWorkerThreadRepaintsOnTheGuiThread)
{
    COLORREF old = g_pGlobalDrawMgr->m_BkgndColor;
    g_pGlobalDrawMgr->m_BkgndColor = RGB(10, 20, 30);
    // RefreshView runs off the GUI thread. The event loop then runs once on the GUI thread, and
    // the new background colour shows that the repaint came through.
    std::thread worker([this] { m_pView->RefreshView(); });
    worker.join();
    RunEventLoopOnce();
    m_pView->UpdateNow();
    EXPECT_EQ(m_pView->GetImage().pixel(400, 400), qRgb(10, 20, 30));
    // The global colour is restored by hand; failed EXPECTs do not stop the test, so this still
    // runs.
    g_pGlobalDrawMgr->m_BkgndColor = old;
}

TEST_F(CViewWidgetTest, ARepaintLeavesNoGhostToolPreview)
{
    // With the line tool, a click fixes the start and each move draws the preview; Mid samples it
    // halfway along.
    m_pView->RunCommand(ID_DRAW_LINE);
    QPoint p0(200, 300), a(560, 140), b(450, 480);
    Click(p0);
    Move(a);
    EXPECT_GT(InkAround(Mid(p0, a), 1), 0);
    // After a full repaint the old preview is gone; the next move must neither draw it back by
    // erasing it again nor skip the new one.
    m_pView->RefreshView();
    m_pView->UpdateNow();
    Move(b);
    EXPECT_EQ(InkAround(Mid(p0, a), 1), 0);
    EXPECT_GT(InkAround(Mid(p0, b), 1), 0);
}

TEST_F(CViewWidgetTest, AWheelZoomLeavesNoGhostToolPreview)
{
    m_pView->RunCommand(ID_DRAW_LINE);
    QPoint p0(200, 300), a(560, 140), b(450, 480);
    Click(p0);
    Move(a);
    // Logical positions are kept from before the zoom, so the old preview can be found at the new
    // zoom.
    CPoint p0Logic = Model().DeviceToLogic({p0.x(), p0.y()});
    CPoint aLogic = Model().DeviceToLogic({a.x(), a.y()});
    Wheel(a, 120);
    EXPECT_DOUBLE_EQ(Model().GetZoom(), 0.000461 * 1.25);
    m_pView->UpdateNow();
    Move(b);
    // Where the old preview lies at the new zoom: a stale erase would draw it there.
    auto device = [this](CPoint p) {
        const CViewMapping& map = Model().GetMapping();
        return QPoint(static_cast<int>(map.LogicToDeviceX(p.x)), static_cast<int>(map.LogicToDeviceY(p.y)));
    };
    QPoint p0New = device(p0Logic);
    EXPECT_EQ(InkAround(Mid(p0New, device(aLogic)), 1), 0);
    EXPECT_GT(InkAround(Mid(p0New, b), 1), 0);
}

TEST_F(CViewWidgetTest, ARepaintOrAWheelZoomLeavesNoGhostSnapMarker)
{
    // A vertical polyline from (0, 0) to (0, 40) gives a node at the origin to snap to.
    Sptr<CObjBase> obj(new CObjPline);
    static_cast<CObjPline*>(obj.GetPtr())->AddPt(CDataPoint(Dbxy(0, 0), true));
    static_cast<CObjPline*>(obj.GetPtr())->AddPt(CDataPoint(Dbxy(0, 40), true));
    m_Drawing.AddObj(obj);
    m_pView->RefreshView();
    m_pView->UpdateNow();
    m_pView->RunCommand(ID_DRAW_LINE);
    for (bool bWheel : {false, true}) {
        SCOPED_TRACE(bWheel ? "wheel" : "repaint");
        QPoint node = Device(0.0, 0.0);
        // Moving 3 pixels off the node snaps to it and shows the marker; the sampled points lie on
        // its left and right edges, 6 pixels from the node.
        Move(node + QPoint(3, 3));
        // The marker: a square of 6 pixels half size around the node, in the snap pen.
        int marked = InkAround(node + QPoint(6, 3), 1) + InkAround(node + QPoint(-6, 3), 1);
        EXPECT_GT(marked, 0);
        if (bWheel)
            Wheel(node + QPoint(3, 3), 120);
        else
            m_pView->RefreshView();
        m_pView->UpdateNow();
        // Moving far away must take the marker down; every sampled point around the node, at the
        // current zoom, must be background.
        Move(QPoint(700, 520));
        node = Device(0.0, 0.0);
        for (QPoint corner : {QPoint(6, 6), QPoint(-6, -6), QPoint(6, 3), QPoint(-6, 3)})
            EXPECT_EQ(InkAround(node + corner, 1), 0) << corner.x() << "," << corner.y();
    }
}

TEST_F(CViewWidgetTest, KeysFromTheCommandBoxAndAStuckCtrl)
{
    Sptr<CObjBase> obj(new CObjPline);
    static_cast<CObjPline*>(obj.GetPtr())->AddPt(CDataPoint(Dbxy(0, 0), true));
    static_cast<CObjPline*>(obj.GetPtr())->AddPt(CDataPoint(Dbxy(10, 0), true));
    obj->SetSelected(true);
    m_Drawing.AddObj(obj);
    // A plain arrow key sent to the view moves the selected object as one undo step; forwarding
    // the same key with `true` adds no step.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(m_pView.get(), &right);
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 1u);
    m_pView->ForwardKey(right, true);
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 1u);
    // After a Ctrl press alone, a plain Z forwarded from the command box must not undo; only a
    // real Ctrl+Z does.
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(m_pView.get(), &ctrl);
    QKeyEvent plainZ(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z");
    m_pView->ForwardKey(plainZ, false);
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 1u);
    QApplication::sendEvent(m_pView.get(), &ctrl);
    QKeyEvent ctrlZ(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    QApplication::sendEvent(m_pView.get(), &ctrlZ);
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 0u);
}

// Each button shows a picture of its own: no two alike (删除 and 删除节点 begin with the same character) and none
// that is only a character.
TEST_F(CViewWidgetTest, ToolbarButtonsShowTheirOwnPictures)
{
    QToolBar toolBar;
    CViewToolBar buttons(&toolBar, m_pView.get());
    std::vector<std::pair<QString, QImage>> images;
    for (QAction* pAction : toolBar.actions()) {
        if (pAction->isSeparator())
            continue;
        ASSERT_FALSE(pAction->icon().isNull()) << pAction->text().toStdString();
        // Each icon is rendered at 17×16 and converted to ARGB so alpha can be counted. At least
        // 10 mostly opaque pixels rule out a blank icon, and comparison with every earlier icon
        // rules out duplicates.
        QImage image = pAction->icon().pixmap(QSize(17, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GE(inked, 10) << pAction->text().toStdString();
        for (const auto& [text, other] : images)
            EXPECT_NE(image, other) << pAction->text().toStdString() << " looks like " << text.toStdString();
        images.emplace_back(pAction->text(), image);
    }
    // 29 buttons in all, separators not counted.
    EXPECT_EQ(images.size(), 29u);
}

TEST_F(CViewWidgetTest, ToolbarButtonsFollowTheCommandRules)
{
    QToolBar toolBar;
    CViewToolBar buttons(&toolBar, m_pView.get());
    int count = 0;
    for (QAction* pAction : toolBar.actions())
        count += !pAction->isSeparator();
    EXPECT_EQ(count, 29);
    ASSERT_NE(buttons.GetAction(ID_DRAW_LINE), nullptr);
    EXPECT_EQ(buttons.GetAction(ID_VIEW_WORK_AREA)->text(), QString("工作区域观察"));
    // Undo and Delete start disabled, since the undo stack is empty and nothing is selected.
    EXPECT_FALSE(buttons.GetAction(ID_EDIT_UNDO_CMD)->isEnabled());
    EXPECT_FALSE(buttons.GetAction(ID_DELETE)->isEnabled());
    // Triggering the line button selects the line tool and checks its button only.
    buttons.GetAction(ID_DRAW_LINE)->trigger();
    EXPECT_EQ(g_MouseToolMgr.GetCurToolId(), CMouseToolMgr::TOOL_LINE);
    EXPECT_TRUE(buttons.GetAction(ID_DRAW_LINE)->isChecked());
    EXPECT_FALSE(buttons.GetAction(ID_DRAW_RECT)->isChecked());
}
