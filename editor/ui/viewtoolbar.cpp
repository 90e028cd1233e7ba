/*
 * Fills a toolbar with one action per id of GetViewToolbarIds and a separator wherever the id has
 * no command, then keeps each action's enabled and checked state in step with the view's model.
 * States are re-read after each click, on the view's CommandStatesChanged signal and every 300 ms
 * from a timer owned by this object.
 */
#include "editor/ui/viewtoolbar.h"

#include "editor/ui/dorvilaserview.h"
#include "editor/ui/viewicons.h"
#include "editor/viewcommand.h"

#include <QAction>
#include <QTimer>
#include <QToolBar>

namespace {

constexpr int kIdleUpdateMs = 300;

}  // namespace

CViewToolBar::CViewToolBar(QToolBar* pToolBar, CDorviLaserView* pView) : QObject(pToolBar), m_pView(pView)
{
    if (!pToolBar->actions().isEmpty())
        pToolBar->addSeparator();
    for (int id : GetViewToolbarIds()) {
        const CViewCommand* pCmd = FindViewCommand(id);
        if (!pCmd) {
            pToolBar->addSeparator();
            continue;
        }
        QAction* pAction = pToolBar->addAction(MakeViewCommandIcon(id), QString::fromStdString(GetViewCmdTooltip(*pCmd)));
        pAction->setObjectName(QString::fromStdString(pCmd->m_Name));
        pAction->setCheckable(pCmd->m_Update == ViewCmdUpdate::CheckTool);
        // The id is captured by value. A click re-reads every state at once rather than waiting
        // for the next timer tick.
        connect(pAction, &QAction::triggered, this, [this, id] {
            if (m_pView)
                m_pView->RunCommand(id);
            UpdateStates();
        });
        m_Actions[id] = pAction;
    }
    connect(pView, &CDorviLaserView::CommandStatesChanged, this, &CViewToolBar::UpdateStates);
    // Selections and tools also change outside the view (panes, dialogs), as with the idle update of buttons.
    auto* pTimer = new QTimer(this);
    connect(pTimer, &QTimer::timeout, this, &CViewToolBar::UpdateStates);
    pTimer->start(kIdleUpdateMs);
    UpdateStates();
}

void CViewToolBar::UpdateStates()
{
    // Once the view is destroyed the QPointer reads null, and the buttons keep their last states.
    if (!m_pView)
        return;
    for (auto& [id, pAction] : m_Actions) {
        CViewCmdState state = m_pView->GetModel().GetCommandState(id);
        pAction->setEnabled(state.m_bEnabled);
        pAction->setChecked(state.m_bChecked);
    }
}

QAction* CViewToolBar::GetAction(int id) const
{
    auto it = m_Actions.find(id);
    return it == m_Actions.end() ? nullptr : it->second;
}
