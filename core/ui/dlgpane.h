#pragma once
// Base of the dialog panels docked in the main frame (pens, platform, camera, device control, line flow,
// debug). Enter and Esc never close or activate anything in a docked panel.
#include <QDialog>

class CDlgPane : public QDialog {
    Q_OBJECT
public:
    explicit CDlgPane(QWidget* pParent = nullptr);

    // The panel's template id, which is also the id of the pane that hosts it (0 in the base).
    virtual int GetIDD() const { return 0; }

protected:
    // Swallows Enter and Esc that no child took.
    void keyPressEvent(QKeyEvent* pEvent) override;
    // Buttons made by the panel must not take Enter as the default button.
    void showEvent(QShowEvent* pEvent) override;
};
