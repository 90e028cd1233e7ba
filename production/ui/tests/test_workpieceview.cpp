// The placed workpieces as the view shows them after the cutting program's rebuild: green workpieces, grey
// locating marks with red crosses. With DORVI_SHOT_DIR set, the picture is also saved there.
#include "core/authoritymgr.h"
#include "core/modulemgr.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "core/ui/tests/qttestapp.h"
#include "editor/catchpointmgr.h"
#include "editor/mousetoolmgr.h"
#include "editor/ui/dorvilaserview.h"
#include "objects/commandstack.h"
#include "objects/globaldrawmgr.h"
#include "objects/objcircle.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/objpline.h"
#include "platform/system/uiservices.h"
#include "production/objcomponentmgr.h"
#include "production/productmgr.h"
#include "production/programcutmgr.h"

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Forwards DrawOverlay to another module, so that the global component manager's overlay is drawn
// through the view's draw-module manager. The fixture copies the global component manager aside,
// replaces it with an empty one, points the object container at its own drawing, and wires an 800
// x 600 view to its device and draw module managers. A test adds circles and squares to that
// drawing, rebuilds the cutting program, renders the view and samples its image around points
// given in mm. TearDown destroys the view first and then restores the container, the component
// manager, the level and the services.
class COverlayOf : public CModule {
public:
    explicit COverlayOf(CModule* pModule) : m_pModule(pModule) {}
    void DrawOverlay(CDrawContext* pDC) override { m_pModule->DrawOverlay(pDC); }

private:
    CModule* m_pModule;
};

// qRgb gives full alpha, so a comparison with a pixel holds only for an opaque pixel with the same
// channels.
QRgb Rgb(COLORREF color) { return qRgb(GetRValue(color), GetGValue(color), GetBValue(color)); }

class WorkpieceViewTest : public CQtTest {
protected:
    void SetUp() override
    {
        SetUiServices(&m_Ui);
        g_pAuthorityMgr->SetCurLevel(2);
        GetObjContainer().SetCurObjList(&m_Drawing);
        g_CommandStack.ClearAll();
        // The global manager is copied aside and reset, so that components left by an earlier test
        // do not show.
        m_Saved = *g_pObjComponentMgr;
        *g_pObjComponentMgr = CObjComponentMgr();
        g_pProductMgr->CreateProducts(1);
        m_Draw.AddModule(new COverlayOf(g_pObjComponentMgr));
        m_pView = std::make_unique<CDorviLaserView>();
        m_pView->GetModel().SetModuleMgrs(&m_Device, &m_Draw);
        m_pView->resize(800, 600);
        m_pView->show();
        g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_POINTER);
    }
    void TearDown() override
    {
        m_pView.reset();
        g_CatchPointMgr.ForgetMarker();
        g_CommandStack.ClearAll();
        // m_Drawing is destroyed with the fixture, so the container is pointed back at its
        // temporary list.
        GetObjContainer().SetCurObjList(&GetObjContainer().GetTempObjList());
        *g_pObjComponentMgr = m_Saved;
        g_pAuthorityMgr->SetCurLevel(1);
        SetUiServices(nullptr);
    }
    void AddCircle(double x, double y, double r)
    {
        auto* pCircle = new CObjCircle;
        CCirclePar par;
        par.m_CenterPt = Dbxy(x, y);
        par.m_Radius = r;
        pCircle->Creat(par);
        GetObjContainer().AddObj(Sptr<CObjBase>(pCircle));
    }
    void AddPart(double x, double y)
    {
        auto* pPart = new CObjPline;
        // The edges, given as left, right, top and bottom, make a 4 mm square centred on (x, y).
        pPart->CreatRectByEdges(x - 2, x + 2, y + 2, y - 2);
        GetObjContainer().AddObj(Sptr<CObjBase>(pPart));
    }
    QPoint Device(double x, double y)
    {
        const CPoint p = g_pGlobalDrawMgr->DbxyToLogicPt(x, y);
        const CViewMapping& map = m_pView->GetModel().GetMapping();
        // floor(v + 0.5) rounds to the nearest pixel with halves going up: 10.5 gives 11 and -10.5
        // gives -10.
        return QPoint(static_cast<int>(std::floor(map.LogicToDeviceX(p.x) + 0.5)),
                      static_cast<int>(std::floor(map.LogicToDeviceY(p.y) + 0.5)));
    }
    // True when a pixel of the colour lies within `radius` pixels of the point (mm).
    bool HasColorNear(double x, double y, QRgb color, int radius = 2)
    {
        const QImage& image = m_pView->GetImage();
        const QPoint c = Device(x, y);
        // A radius of 2 scans a 5 x 5 square, 25 pixels; points outside the image are skipped by
        // valid.
        for (int py = c.y() - radius; py <= c.y() + radius; ++py)
            for (int px = c.x() - radius; px <= c.x() + radius; ++px)
                if (image.valid(px, py) && image.pixel(px, py) == color)
                    return true;
        return false;
    }

    CTempDir m_Dir;
    CLogCapture m_Log;
    CScriptedUiServices m_Ui;
    CObjList m_Drawing;
    CModuleMgr m_Device;
    CModuleMgr m_Draw;
    CObjComponentMgr m_Saved;
    std::unique_ptr<CDorviLaserView> m_pView;
};

TEST_F(WorkpieceViewTest, RebuiltWorkpiecesAreGreenAndTheMarksGreyWithRedCrosses)
{
    // The two circles of radius 3 at x = ±40 are the locating marks; the three squares are the
    // workpieces.
    AddCircle(-40, 0, 3);
    AddCircle(40, 0, 3);
    for (double x : {-20.0, 0.0, 20.0})
        AddPart(x, 0);
    g_pProgramCutMgr->RebuildProgram(true, false);
    m_pView->UpdateNow();
    const QRgb green = Rgb(g_pObjComponentMgr->m_NoSelColor);
    const QRgb grey = Rgb(CObjComponent::kDisabledColor);
    const QRgb red = Rgb(CObjComponent::kMarkCrossColor);
    for (double x : {-20.0, 0.0, 20.0}) {
        // Sampled just beyond the square's right and top edges, 2.5 mm from its centre.
        EXPECT_TRUE(HasColorNear(x + 2.5, 1, green)) << x;
        EXPECT_TRUE(HasColorNear(x, 2.5, green)) << x;
    }
    for (double x : {-40.0, 40.0}) {
        // (x + 2.3, 2.3) lies about 3.25 mm from the centre, on the drawn circle of radius 3.
        EXPECT_TRUE(HasColorNear(x + 2.3, 2.3, grey)) << x;
        // The cross reaches 10 mm above and 10 mm to the left of the mark's centre.
        EXPECT_TRUE(HasColorNear(x, 10, red)) << x;
        EXPECT_TRUE(HasColorNear(x - 10, 0, red)) << x;
        // No green at the mark: marks are not drawn as workpieces.
        EXPECT_FALSE(HasColorNear(x + 2.3, 2.3, green)) << x;
    }
    if (const char* pDir = std::getenv("DORVI_SHOT_DIR"))
        m_pView->GetImage().save(QString::fromStdString(std::string(pDir) + "/workpieces.png"));
}

}  // namespace
