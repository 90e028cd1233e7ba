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
    // The panel's buttons and check boxes take no keyboard focus, so that no key presses one: Space answers the
    // scan engine's stop question during a cut and must never press the button clicked last. Called once the
    // panel's controls are made; a mouse click still presses them.
    void KeepButtonsOffKeyboardFocus();
    // Swallows Enter and Esc that no child took.
    void keyPressEvent(QKeyEvent* pEvent) override;
    // Buttons made by the panel must not take Enter as the default button.
    void showEvent(QShowEvent* pEvent) override;
};
