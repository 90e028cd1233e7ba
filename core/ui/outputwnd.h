#pragma once
// The log pane "日志": one tab "输出" holding the list of log lines. Lines are added on the GUI thread only
// (CQtUiServices hands lines of worker threads over in order). The list is emptied in one step once its
// line counter has passed the log's limit.
#include "core/loglistmodel.h"

#include <QDockWidget>
#include <QListWidget>

#include <string>

class QTabWidget;

class COutputList : public QListWidget {
    Q_OBJECT
public:
    explicit COutputList(QWidget* pParent = nullptr);

    // The context menu: "复制(&C)" (no action), "清除(&C)" (the pane's line counter is kept) and "隐藏(&H)"
    // (shown disabled; the pane's close button hides it).
    QMenu* CreateContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
};

class COutputWnd : public QDockWidget {
    Q_OBJECT
public:
    explicit COutputWnd(QWidget* pParent = nullptr);

    // GUI thread only. Empties the list first when the counter is already above maxLines, then adds the text
    // as the last line and selects it.
    void AddLogLine(const std::string& text, int maxLines);
    COutputList* GetList() const { return m_pList; }
    int GetLineCounter() const { return m_Model.GetLineCounter(); }

private:
    QTabWidget* m_pTabs;
    COutputList* m_pList;
    CLogListModel m_Model;
};
