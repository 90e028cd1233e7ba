#pragma once
// The camera panel "CCD 相机": the control's image view above the camera, display and template buttons.
#include "core/ui/dlgpane.h"
#include "core/drawcontext.h"
#include "motion/lumivexcamerapanel.h"

#include <functional>

class CMyBttom;
class QCheckBox;
class QGridLayout;
class QLineEdit;

class DlgLumivexCamera : public CDlgPane {
    Q_OBJECT
public:
    static constexpr int IDD = 345;

    // pView is the control's own image window (the panel takes it); null leaves the view area empty.
    DlgLumivexCamera(CLumivexCameraPanel& panel, QWidget* pView, QWidget* pParent = nullptr);
    int GetIDD() const override { return IDD; }

    // Test access to a button by its caption.
    CMyBttom* Button(const QString& text) const;
    QLineEdit* ExposureEdit() const { return m_pExposure; }
    QCheckBox* CrossCheck() const { return m_pShowCross; }

private:
    CMyBttom* AddButton(QGridLayout* pGrid, int row, int col, const QString& text, COLORREF colour,
                        std::function<void()> handler);

    CLumivexCameraPanel& m_Panel;
    QLineEdit* m_pExposure = nullptr;
    QCheckBox* m_pShowCross = nullptr;
};
