#pragma once
// Building blocks of the production panels: controls placed in dialog units of "MS Shell Dlg" 8 and found
// again by their template id, and the one-shot timers of a panel's logic run on the user-interface thread.
#include "core/drawcontext.h"

#include <QString>
#include <functional>
#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;
class CMyBttom;

class CPanelControls {
public:
    explicit CPanelControls(QWidget* pOwner) : m_pOwner(pOwner) {}

    CMyBttom* AddButton(int id, const QString& text, int x, int y, int w, int h);
    QLabel* AddText(int id, const QString& text, int x, int y, int w, int h);
    QLineEdit* AddEdit(int id, int x, int y, int w, int h);
    QCheckBox* AddCheck(int id, const QString& text, int x, int y, int w, int h);
    QWidget* AddGroup(const QString& title, int x, int y, int w, int h);
    // The control of a template id, or null.
    QWidget* Get(int id) const;
    CMyBttom* Button(int id) const;
    QLineEdit* Edit(int id) const;
    // Sets the text only when it differs, so an unchanged state repaints nothing.
    static void SetTextIfChanged(QWidget* pWidget, const QString& text);
    // Widens every control whose text does not fit its place (buttons, check boxes, labels, read-only edits
    // as filled now), left to right. What stands to the right of a widened control moves right as a column,
    // and what spans that column (group boxes, edits) grows with it, so the controls keep their order and
    // alignment. Call once the controls are placed and filled; the owner's least width grows by as much.
    void FitToTexts();
    // The width in pixels a control's present text needs; 0 for controls without a text to fit.
    static int NeededWidth(const QWidget& control);

    // Pixels between a panel button's caption and either side of the button.
    static const int kCaptionMargin = 4;

private:
    void Place(QWidget* pWidget, int id, int x, int y, int w, int h);
    // Room for `pControl`, widened from `oldEnd` (its right edge before) to its present width.
    void MakeRoom(QWidget* pControl, int oldEnd);
    // Moves what starts at or right of `x` by `dx` and widens what spans `x`, except `pSkip`.
    void InsertColumn(int x, int dx, const QWidget* pSkip);
    int RightmostEdge() const;

    QWidget* m_pOwner;
    std::map<int, QWidget*> m_Items;
};

// Runs `fire` on the owner's thread `ms` later; callable from any thread. Nothing runs once the owner is gone.
void ArmPanelTimer(QWidget* pOwner, int ms, std::function<void()> fire);

// Runs what a pane's button or check box does. An exception that the action lets out ends here: it is shown
// to the operator as an error (a CExceptionMsg with its text, a failed allocation as "内存不足, 操作未完成")
// and never reaches the window system's event loop.
void RunPanelAction(const std::function<void()>& action);
