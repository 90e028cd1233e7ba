/*
 * Builds the log dock: a tab widget with its tabs at the bottom and a single list tab. The list
 * builds a new context menu for each right-click. AddLogLine first asks the line model whether the
 * limit was passed. If it was, the list is emptied and starts again with the new line.
 */
#include "core/ui/outputwnd.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTabWidget>

COutputList::COutputList(QWidget* pParent) : QListWidget(pParent)
{
    setObjectName("outputList");
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformItemSizes(true);
}

QMenu* COutputList::CreateContextMenu()
{
    auto* pMenu = new QMenu(this);
    pMenu->addAction("复制(&C)");
    connect(pMenu->addAction("清除(&C)"), &QAction::triggered, this, &QListWidget::clear);
    pMenu->addSeparator();
    pMenu->addAction("隐藏(&H)")->setEnabled(false);
    return pMenu;
}

void COutputList::contextMenuEvent(QContextMenuEvent* pEvent)
{
    QMenu* pMenu = CreateContextMenu();
    pMenu->exec(pEvent->globalPos());
    // exec blocks until the menu closes, so the menu can be deleted right away. Focus then goes
    // back to the list.
    delete pMenu;
    setFocus();
}

COutputWnd::COutputWnd(QWidget* pParent) : QDockWidget("日志", pParent)
{
    setObjectName("pane_32840");
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    m_pTabs = new QTabWidget;
    m_pTabs->setDocumentMode(true);
    m_pTabs->setTabPosition(QTabWidget::South);
    m_pList = new COutputList;
    m_pTabs->addTab(m_pList, "输出");
    setWidget(m_pTabs);
}

void COutputWnd::AddLogLine(const std::string& text, int maxLines)
{
    // The model keeps its own counter, so clearing the list from the menu does not reset it.
    if (m_Model.AddLine(maxLines))
        m_pList->clear();
    m_pList->addItem(QString::fromStdString(text));
    // Selecting the newest row keeps it as the current item after each addition.
    m_pList->setCurrentRow(m_pList->count() - 1);
}
