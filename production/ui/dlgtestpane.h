#pragma once
// The debug panel docked as "调试窗口" (dialog 198) over its logic (production/dlgtest.h). Editing keys and
// the mouse wheel over the panel go on to the drawing view; the command edit 1001 (kept out of sight) takes
// the characters typed while the mouse is over the view.
#include "core/ui/dlgpane.h"
#include "production/dlgtest.h"
#include "production/ui/panelcontrols.h"

#include <functional>

class CDorviLaserView;
class QCheckBox;
class QLineEdit;

class CDlgTestPane : public CDlgPane {
    Q_OBJECT
public:
    explicit CDlgTestPane(CDlgTest* pModel = GetDlgTest(), QWidget* pParent = nullptr);

    int GetIDD() const override { return CDlgTest::IDD; }
    // The view that receives the routed keys and the wheel; by default the drawing view of the main window.
    void SetViewFinder(std::function<CDorviLaserView*()> find) { m_FindView = std::move(find); }
    // Gives the keyboard focus to the command edit (the drawing view calls it on mouse moves).
    void FocusCmdEdit();
    QLineEdit* GetCmdEdit() const { return m_pCmdEdit; }
    QWidget* GetDlgItem(int id) const { return m_Controls.Get(id); }
    // The fields into the controls (bSave false) or the controls into the fields: false, with the message
    // naming the field and nothing stored, when a number field holds no number.
    bool UpdateData(bool bSave);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;

private:
    void AddGroups();
    void AddButtons();
    void Act(const std::function<void()>& action);
    void OnCmdEdited(const QString& text);
    bool IsSelectedChecked() const;
    CDorviLaserView* FindView() const;

    CDlgTest* m_pModel;
    CPanelControls m_Controls;
    QLineEdit* m_pCmdEdit = nullptr;
    std::function<CDorviLaserView*()> m_FindView;
};
