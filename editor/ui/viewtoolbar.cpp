#include "editor/ui/viewtoolbar.h"

#include "editor/ui/dorvilaserview.h"
#include "editor/viewcommand.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QToolBar>

namespace {

// A 17 by 16 button image: the command's first tooltip character.
QIcon MakeIcon(const CViewCommand& cmd)
{
    QPixmap pixmap(17, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QString text = QString::fromStdString(GetViewCmdTooltip(cmd)).left(1);
    if (cmd.m_Id == ID_ZOOM_IN)
        text = "+";
    else if (cmd.m_Id == ID_ZOOM_OUT)
        text = "-";
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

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
        QAction* pAction = pToolBar->addAction(MakeIcon(*pCmd), QString::fromStdString(GetViewCmdTooltip(*pCmd)));
        pAction->setObjectName(QString::fromStdString(pCmd->m_Name));
        pAction->setCheckable(pCmd->m_Update == ViewCmdUpdate::CheckTool);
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
