// Texts and a barcode made with the text and barcode tools (selected by id, as the view model does), laid
// out, filled and undone on the drawing view, rendered offscreen. The pictures are written to
// text_render.png and text_render_zoom.png in the working folder for a look.
#include "core/authoritymgr.h"
#include "core/modulemgr.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "core/ui/tests/qttestapp.h"
#include "editor/catchpointmgr.h"
#include "editor/mousetoolmgr.h"
#include "editor/ui/dorvilaserview.h"
#include "objects/commandmodifi.h"
#include "objects/commandstack.h"
#include "objects/fonttype.h"
#include "objects/globaldrawmgr.h"
#include "objects/objbarcode.h"
#include "objects/objcontainer.h"
#include "objects/objfill.h"
#include "objects/objtxt.h"
#include "objects/tests/fontfakes.h"
#include "objects/tests/objectsservicesscope.h"
#include "platform/font/fontoutline.h"
#include "platform/system/clock.h"
#include "platform/system/uiservices.h"

#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <memory>

namespace {

// The view's background is taken to be white; Ink counts every other pixel.
const QRgb kWhite = qRgb(255, 255, 255);

class CTextRenderTest : public CQtTest {
protected:
    void SetUp() override
    {
        // Services and clock are installed before any object is made, and TearDown removes them
        // last, in reverse order.
        SetUiServices(&m_Ui);
        SetClock(&m_Clock);
        // A fixed local time, so the date item in the variable string gives the same characters on
        // every run.
        std::tm tm{};
        tm.tm_year = 126;
        tm.tm_mon = 11;
        tm.tm_mday = 14;
        m_Clock.SetLocalTime(tm);
        // SetUp stops here if this system font is missing; the TrueType texts below depend on it.
        ASSERT_TRUE(m_Fonts.AddFontFile("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"));
        SetFontOutlineProvider(&m_Fonts);
        // The single-line font file is written before the font types are created, so test.sl
        // exists when they are built.
        m_Dir.WriteBytes("font/test.sl", TestSlFont());
        m_pFill = std::make_unique<CObjFillScope>();
        GetFontTypeMgr().CreatFontTypes();
        // The authority level is saved here and restored in TearDown.
        m_PrevLevel = g_pAuthorityMgr->GetCurLevel();
        g_pAuthorityMgr->SetCurLevel(2);
        // Tools add what they make to m_Drawing; TearDown points the container back at its
        // temporary list before m_Drawing is destroyed with the fixture.
        GetObjContainer().SetCurObjList(&m_Drawing);
        // An empty command stack, so undoing everything in the test removes only this test's work.
        g_CommandStack.ClearAll();
        g_CatchPointMgr.ForgetMarker();
        m_pView = std::make_unique<CDorviLaserView>();
        m_pView->GetModel().SetModuleMgrs(&m_Device, &m_Draw);
        m_pView->resize(800, 600);
        m_pView->show();
        // The view is shown and painted once at its size before the zoom and centre are set.
        m_pView->UpdateNow();
        m_pView->GetModel().SetZoomCenter(0.0012, 20, 5);
        g_pGlobalDrawMgr->m_bCatchObjNode = false;
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
    }
    void TearDown() override
    {
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
        // The view is destroyed before the command stack, object lists and font types it draws
        // from are cleared.
        m_pView.reset();
        g_CatchPointMgr.ForgetMarker();
        g_CommandStack.ClearAll();
        GetObjContainer().ClearTempObj();
        GetObjContainer().SetCurObjList(&GetObjContainer().GetTempObjList());
        g_pAuthorityMgr->SetCurLevel(m_PrevLevel);
        GetFontTypeMgr().Clear();
        m_pFill.reset();
        SetFontOutlineProvider(nullptr);
        SetClock(nullptr);
        SetUiServices(nullptr);
    }

    QPoint Device(double x, double y)
    {
        // Millimetres go to logical units through the global draw manager, then to device pixels
        // through the view's mapping; floor(v + 0.5) rounds halves up, also for negative values,
        // e.g. −2.5 becomes −2.
        CPoint p = g_pGlobalDrawMgr->DbxyToLogicPt(x, y);
        const CViewMapping& map = m_pView->GetModel().GetMapping();
        return QPoint(static_cast<int>(std::floor(map.LogicToDeviceX(p.x) + 0.5)),
                      static_cast<int>(std::floor(map.LogicToDeviceY(p.y) + 0.5)));
    }
    void Mouse(QEvent::Type type, QPoint pt, Qt::MouseButton button)
    {
        // A press reports its own button as held; a release reports no button held, as after a
        // real release.
        Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        // Sent straight to the viewport widget, which receives the view's mouse input, with the
        // global position mapped from the viewport.
        QMouseEvent event(type, QPointF(pt), QPointF(m_pView->viewport()->mapToGlobal(pt)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(m_pView->viewport(), &event);
    }
    // Selects the tool by id and clicks at (x, y) mm; returns the object made.
    Sptr<CObjBase> MakeWithTool(int toolId, double x, double y)
    {
        g_MouseToolMgr.SetCurTool(toolId);
        // EXPECT rather than ASSERT: a failure is recorded and the click still goes ahead.
        EXPECT_EQ(g_MouseToolMgr.GetCurToolId(), toolId);
        const QPoint pt = Device(x, y);
        Mouse(QEvent::MouseButtonPress, pt, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, pt, Qt::LeftButton);
        EXPECT_FALSE(m_Drawing.IsEmpty());
        // The newest object is taken to be the last in the drawing's list.
        return m_Drawing.GetObjVec().back();
    }
    // Non-background pixels inside the box (mm), after a repaint.
    int Ink(const DbRect& box)
    {
        // Forces a full repaint so the count reflects the current objects, fill and zoom.
        m_pView->RefreshView();
        m_pView->UpdateNow();
        const QImage& image = m_pView->GetImage();
        // a is the box's top-left and b its bottom-right in device pixels, both included; valid()
        // skips points outside the image.
        const QPoint a = Device(box.left, box.top), b = Device(box.right, box.bottom);
        int n = 0;
        for (int y = a.y(); y <= b.y(); ++y)
            for (int x = a.x(); x <= b.x(); ++x)
                n += image.valid(x, y) && image.pixel(x, y) != kWhite;
        return n;
    }
    // Serial number and date, in the pane's way: one string edit, then the arc layout.
    void MakeSerialAndDateOnArc(const Sptr<CObjBase>& obj)
    {
        auto& txt = dynamic_cast<CObjTxt&>(*obj);
        // The edit works on a copy, so the text's unchanged parameters can still be read and
        // recorded as the old state.
        CStringPar par = txt.GetStringPar();
        par.m_VariableString.SetVariable(true);
        auto* pSn = new CValStrSN;
        pSn->m_Cur = 7;
        par.m_VariableString.AddItem(pSn);
        auto* pDash = new CValStrFixed;
        pDash->SetStr("-");
        par.m_VariableString.AddItem(pDash);
        auto* pDay = new CValStrDate;
        pDay->m_DateType = 3;
        par.m_VariableString.AddItem(pDay);
        ASSERT_TRUE(RecordStringEdit(obj, txt.GetStringPar(), par));
        // The font edit comes after the string edit, so the arc layout applies to the characters
        // the variable string now gives.
        CFontPar arc = txt.GetFontPar();
        arc.m_bArcText = true;
        arc.m_ArcRadius = 8;
        arc.m_CharGap = 0.5;
        ASSERT_TRUE(RecordFontEdit(obj, txt.GetFontPar(), arc));
    }

    CTempDir m_Dir;
    CLogCapture m_Log;
    CScriptedUiServices m_Ui;
    CVirtualClock m_Clock;
    CFreeTypeFontProvider m_Fonts;
    std::unique_ptr<CObjFillScope> m_pFill;
    int m_PrevLevel = 0;
    CObjList m_Drawing;
    CModuleMgr m_Device;
    CModuleMgr m_Draw;
    std::unique_ptr<CDorviLaserView> m_pView;
};

TEST_F(CTextRenderTest, TextsAndQrSymbolMadeFilledUndoneAndRedoneOnTheView)
{
    GetFontTypeMgr().SelectFont("FontTrueType", "WenQuanYi Zen Hei");
    Sptr<CObjBase> text = MakeWithTool(CMouseToolMgr::TOOL_TEXT, 0, 10);
    // A text made by one click gets a 2 mm high box whose left and bottom sit at the click point.
    EXPECT_NEAR(text->GetRect().Height(), 2.0, 1e-9);
    EXPECT_NEAR(text->GetRect().left, 0.0, 0.01);
    EXPECT_NEAR(text->GetRect().bottom, 10.0, 0.01);
    // After making one object, the tool manager has gone back to the pointer tool.
    EXPECT_EQ(g_MouseToolMgr.GetCurToolId(), CMouseToolMgr::TOOL_POINTER);

    Sptr<CObjBase> arcTrueType = MakeWithTool(CMouseToolMgr::TOOL_TEXT, 0, 0);
    MakeSerialAndDateOnArc(arcTrueType);
    EXPECT_EQ(dynamic_cast<CObjTxt&>(*arcTrueType).GetObjList().GetCount(), 7);  // "0007-14"

    GetFontTypeMgr().SelectFont("FontDorvi", "test.sl");
    Sptr<CObjBase> arcSingleLine = MakeWithTool(CMouseToolMgr::TOOL_TEXT, 14, 0);
    MakeSerialAndDateOnArc(arcSingleLine);
    EXPECT_EQ(dynamic_cast<CObjTxt&>(*arcSingleLine).GetFontType(), "FontDorvi");

    GetFontTypeMgr().SelectFont("FontBarcode", "QRCode");
    Sptr<CObjBase> qr = MakeWithTool(CMouseToolMgr::TOOL_BARCODE, 28, -5);
    EXPECT_NEAR(qr->GetRect().Width(), 21, 1e-9);

    // Counts before the fill, taken at the same zoom and centre that the undo and redo checks use
    // later.
    const int unfilled = Ink(qr->GetRect());
    const int unfilledText = Ink(text->GetRect());
    // Fill the first text and the symbol, as the fill dialog does on the selection.
    text->SetSelected(true);
    qr->SetSelected(true);
    // cmd owns the command; pCmd is used only to set both fill states before it is added.
    auto* pCmd = new CCommandModifiFill;
    Sptr<CCommandBase> cmd(pCmd);
    CFillPar fill;
    fill.m_bFill = true;
    fill.m_LineGap = 0.1;
    fill.m_Angle = 45;
    pCmd->SetFillPar(text->GetFillPar(), true);
    pCmd->SetFillPar(fill, false);
    // Added to the stack first and then executed by hand, so the Undo below reverses this fill.
    ASSERT_TRUE(g_CommandStack.AddCommand(cmd));
    cmd->Execute();
    text->SetSelected(false);
    qr->SetSelected(false);
    const int filled = Ink(qr->GetRect());
    // The 0.1 mm hatch at 45° must more than double the symbol's ink.
    EXPECT_GT(filled, unfilled * 2);
    EXPECT_GT(Ink(text->GetRect()), unfilledText);
    m_pView->GetImage().save("text_render.png");
    // A closer view for the second picture; the first zoom and centre are put back so the later
    // counts compare with those taken before.
    m_pView->GetModel().SetZoomCenter(0.005, 4, 10);
    m_pView->RefreshView();
    m_pView->UpdateNow();
    m_pView->GetImage().save("text_render_zoom.png");
    m_pView->GetModel().SetZoomCenter(0.0012, 20, 5);

    g_CommandStack.Undo();
    // Exact counts after undo and redo show the fill fully removed and restored and the repaint
    // giving the same pixels.
    EXPECT_EQ(Ink(qr->GetRect()), unfilled);
    g_CommandStack.Redo();
    EXPECT_EQ(Ink(qr->GetRect()), filled);
    // Undo everything: the drawing is empty again; redo brings back the texts with their numbers.
    while (g_CommandStack.CanUndo())
        g_CommandStack.Undo();
    EXPECT_TRUE(m_Drawing.IsEmpty());
    while (g_CommandStack.CanRedo())
        g_CommandStack.Redo();
    // Three texts and the symbol are back, and the arc text again holds seven characters.
    EXPECT_EQ(m_Drawing.GetCount(), 4);
    EXPECT_EQ(dynamic_cast<CObjTxt&>(*arcTrueType).GetObjList().GetCount(), 7);
    EXPECT_EQ(Ink(qr->GetRect()), filled);
}

}  // namespace
