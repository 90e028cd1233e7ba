/*
 * Builds the camera panel: a title button, the given image view, and a grid of buttons whose
 * clicks call the matching CLumivexCameraPanel method, plus an exposure field and a cross check
 * box that some handlers read at click time. Each button is a CMyBttom named by its caption, so
 * tests find it through Button(). The panel is started only once every control exists.
 */
#include "motion/ui/dlglumivexcamera.h"

#include "core/ui/mybttom.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr COLORREF kDefault = 0xFFFFFFFF;  // keeps the button's own face colour
constexpr COLORREF kOpenClose = 0x00FF00;
constexpr COLORREF kGrab = 0x7837FF;
constexpr COLORREF kTemplate = 0x87F11D;

}  // namespace

DlgLumivexCamera::DlgLumivexCamera(CLumivexCameraPanel& panel, QWidget* pView, QWidget* pParent)
    : CDlgPane(pParent), m_Panel(panel)
{
    auto* pLayout = new QVBoxLayout(this);
    auto* pTitle = new CMyBttom("Camera", this);
    pTitle->SetFaceColor(0x00FFFF);
    pLayout->addWidget(pTitle);
    // With a null pView, an empty widget holds the image area so the layout keeps its shape.
    // setParent makes the dialog the Qt parent of either widget, so it is deleted with the dialog.
    QWidget* pImage = pView ? pView : new QWidget(this);
    pImage->setParent(this);
    pImage->setMinimumSize(400, 270);
    pLayout->addWidget(pImage, 1);

    auto* pBox = new QGroupBox("Camera操作", this);
    auto* pGrid = new QGridLayout(pBox);
    // The lambdas capture the panel itself through this reference, not the local name, so they
    // stay valid after the constructor returns.
    CLumivexCameraPanel& p = m_Panel;
    AddButton(pGrid, 0, 0, "打开相机", kOpenClose, [&p] { p.OpenCam(); });
    AddButton(pGrid, 0, 1, "关闭相机", kOpenClose, [&p] { p.CloseCam(); });
    AddButton(pGrid, 0, 2, "单帧采集", kGrab, [&p] { p.GrabOneFrame(); });
    // This captures this rather than p because it reads m_pShowCross, which is only created
    // further down. No click can come before the constructor ends, so the pointer is set by then.
    AddButton(pGrid, 0, 3, "连续采集", kGrab, [this] { m_Panel.GrabContinue(m_pShowCross->isChecked()); });
    AddButton(pGrid, 1, 0, "读取文件", kDefault, [&p] { p.ReadImageFile(); });
    AddButton(pGrid, 1, 1, "保存文件", kDefault, [&p] { p.SaveImage(); });
    AddButton(pGrid, 1, 2, "设置曝光", kDefault, [this] { m_Panel.SetExposure(m_pExposure->text().toStdString()); });
    // No validator: one drops the characters it does not take ("1e40" would give 140); the panel refuses such a
    // text with the field named.
    m_pExposure = new QLineEdit(QString::number(CLumivexCameraPanel::kStartExposure), pBox);
    pGrid->addWidget(m_pExposure, 1, 3);
    AddButton(pGrid, 2, 0, "放大显示", kDefault, [&p] { p.ZoomIn(); });
    AddButton(pGrid, 2, 1, "缩小显示", kDefault, [&p] { p.ZoomOut(); });
    AddButton(pGrid, 2, 2, "适合窗口", kDefault, [&p] { p.FitWindow(); });
    m_pShowCross = new QCheckBox("显示十字", pBox);
    m_pShowCross->setChecked(true);
    pGrid->addWidget(m_pShowCross, 2, 3);
    AddButton(pGrid, 3, 0, "加载模板", kTemplate, [&p] { p.LoadTemplate(); });
    AddButton(pGrid, 3, 1, "编辑模板", kTemplate, [&p] { p.EditTemplate(); });
    AddButton(pGrid, 3, 2, "测试模板", kTemplate, [&p] { p.TestTemplate(); });
    AddButton(pGrid, 3, 3, "保存模板", kTemplate, [&p] { p.SaveTemplate(); });
    pLayout->addWidget(pBox);
    // Last, so that whatever Start does happens with all controls built. The tests see it set the
    // exposure to the value the field starts with (60000).
    m_Panel.Start();
}

CMyBttom* DlgLumivexCamera::AddButton(QGridLayout* pGrid, int row, int col, const QString& text, COLORREF colour,
                                      std::function<void()> handler)
{
    // The grid's parent widget is the group box, so the button is owned by the box.
    auto* pButton = new CMyBttom(text, pGrid->parentWidget());
    // Button() finds buttons by this name, so two buttons with the same caption could not both be
    // found.
    pButton->setObjectName(text);
    // kDefault is only a marker and is never passed on, so such buttons keep the face colour
    // CMyBttom gives them.
    if (colour != kDefault)
        pButton->SetFaceColor(colour);
    // The dialog is the connection's context, so the connection ends when the dialog is destroyed.
    // The handler is moved into the slot, which owns it from then on.
    connect(pButton, &QPushButton::clicked, this, [handler = std::move(handler)] { handler(); });
    pGrid->addWidget(pButton, row, col);
    return pButton;
}

// findChild searches recursively, so the buttons inside the group box are found. It returns null
// for an unknown caption.
CMyBttom* DlgLumivexCamera::Button(const QString& text) const { return findChild<CMyBttom*>(text); }
