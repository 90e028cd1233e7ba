#pragma once
// The two property panes: a page selector with the pages of a module registry, a small toolbar (expand all,
// alphabetic order) and the property grid. The registry fills the selected page through CPropertyPageSink;
// edits go through the pane's parameter map into the module's member, its .var file and OnParamChanged.
// A page is built for the user level current at that moment; the frame rebuilds both panes when the level
// changes, and an edit on a page built for a higher level than the current one is refused.
#include "core/modulemgr.h"
#include "core/propertie.h"
#include "core/propertygrid.h"

#include <QDockWidget>

#include <memory>
#include <vector>

class CPropertyGridCtrl;
class QAction;
class QComboBox;
class QToolBar;

class CPanePropertiesWnd : public QDockWidget, public CPropertyPageSink {
    Q_OBJECT
public:
    // Becomes the registry's pane; `id` names the pane (its object name).
    CPanePropertiesWnd(const QString& title, int id, CModuleMgr& mgr, CPropertieMap& map, QWidget* pParent);
    ~CPanePropertiesWnd() override;

    // Takes ownership of the group and shows it.
    void AddPropertyGroup(CPropertyGridProperty* pGroup) override;
    // Empties the grid, then deletes the map's items of the page.
    void ClearPropertyPage();
    virtual void InitPageCombo() {}
    // Builds the selected page again for the current user level.
    void UpdatePropertyPage();

    int GetCurPage() const;
    // The operator picks a page in the selector; the page is built.
    void SelectPage(int page);
    // The highest user level any group of the shown page was built at (0 for an empty page).
    int GetPageLevel() const { return m_PageLevel; }
    CPropertyGridCtrl* GetGrid() const { return m_pGrid; }
    QComboBox* GetPageCombo() const { return m_pPageCombo; }
    QAction* GetExpandAllAction() const { return m_pExpandAction; }
    QAction* GetSortAction() const { return m_pSortAction; }

protected:
    void AddPageCaptions(const std::vector<CPropertyPageDef>& pages);

private:
    void CreateToolBar();
    void OnPropertyChanged(CPropertyGridProperty* pProp);
    void OnSortProperties(bool bAlphabetic);

    CModuleMgr& m_Mgr;
    CPropertieMap& m_Map;
    std::vector<std::unique_ptr<CPropertyGridProperty>> m_Groups;
    int m_PageLevel = 0;
    QComboBox* m_pPageCombo = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QAction* m_pExpandAction = nullptr;
    QAction* m_pSortAction = nullptr;
    CPropertyGridCtrl* m_pGrid = nullptr;
};

// The device modules' parameters ("设备属性"), ten pages.
class CPaneDevicePar : public CPanePropertiesWnd {
    Q_OBJECT
public:
    explicit CPaneDevicePar(QWidget* pParent = nullptr, CModuleMgr& mgr = g_ModuleDeviceMgr,
                            CPropertieMap& map = g_DevicePropertieMap);
    // The captions in page order; page 0 selected and built.
    void InitPageCombo() override;
};

// The drawing modules' parameters ("绘制属性"): "图形属性" and "显示属性".
class CPaneDrawPar : public CPanePropertiesWnd {
    Q_OBJECT
public:
    explicit CPaneDrawPar(QWidget* pParent = nullptr, CModuleMgr& mgr = g_ModuleDrawMgr,
                          CPropertieMap& map = g_DrawPropertieMap);
    // The captions; page 0 selected, built later by the registry's start.
    void InitPageCombo() override;
    // Rebuilds the page when it is the selected one.
    void UpdateIfCurPage(int page);
};
