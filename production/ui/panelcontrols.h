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

private:
    void Place(QWidget* pWidget, int id, int x, int y, int w, int h);

    QWidget* m_pOwner;
    std::map<int, QWidget*> m_Items;
};

// Runs `fire` on the owner's thread `ms` later; callable from any thread. Nothing runs once the owner is gone.
void ArmPanelTimer(QWidget* pOwner, int ms, std::function<void()> fire);
