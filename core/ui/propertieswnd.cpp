/*
 * Builds both property docks on one base: a page selector, a toolbar and the grid stacked in a
 * column. Changing the selector clears the grid and the map, then asks the registry to fill the
 * chosen page, which comes back through AddPropertyGroup. Grid edits reach the map only through
 * OnPropertyChanged. The pane registers itself with the registry in the constructor and
 * unregisters in the destructor, before its page is cleared.
 */
#include "core/ui/propertieswnd.h"

#include "core/authoritymgr.h"
#include "core/ui/propertygridctrl.h"

#include <QAction>
#include <QComboBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

CPanePropertiesWnd::CPanePropertiesWnd(const QString& title, int id, CModuleMgr& mgr, CPropertieMap& map,
                                       QWidget* pParent)
    : QDockWidget(title, pParent), m_Mgr(mgr), m_Map(map)
{
    setObjectName(QString("pane_%1").arg(id));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::AllDockWidgetAreas);

    auto* pBody = new QWidget;
    m_pPageCombo = new QComboBox;
    m_pPageCombo->setObjectName("pageCombo");
    m_pPageCombo->setMaxVisibleItems(20);
    m_pGrid = new CPropertyGridCtrl;
    m_pGrid->setObjectName("propertyGrid");
    // Must run after m_pGrid exists, since the expand action is connected to the grid.
    CreateToolBar();

    auto* pLayout = new QVBoxLayout(pBody);
    pLayout->setContentsMargins(2, 2, 2, 2);
    pLayout->setSpacing(2);
    pLayout->addWidget(m_pPageCombo);
    pLayout->addWidget(m_pToolBar);
    pLayout->addWidget(m_pGrid, 1);
    setWidget(pBody);
    setFocusProxy(m_pGrid);

    connect(m_pPageCombo, &QComboBox::currentIndexChanged, this, &CPanePropertiesWnd::UpdatePropertyPage);
    connect(m_pGrid, &CPropertyGridCtrl::PropertyChanged, this, &CPanePropertiesWnd::OnPropertyChanged);
    m_Mgr.SetPropertyPane(this);
}

CPanePropertiesWnd::~CPanePropertiesWnd()
{
    m_Mgr.SetPropertyPane(nullptr);
    ClearPropertyPage();
}

void CPanePropertiesWnd::CreateToolBar()
{
    m_pToolBar = new QToolBar;
    m_pToolBar->setObjectName("propertiesToolBar");
    m_pToolBar->setMovable(false);
    m_pToolBar->setFloatable(false);
    m_pToolBar->setIconSize(QSize(16, 16));
    QStyle* pStyle = style();
    m_pExpandAction = m_pToolBar->addAction(pStyle->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton), "展开全部");
    m_pSortAction = m_pToolBar->addAction(pStyle->standardIcon(QStyle::SP_FileDialogListView), "按字母排序");
    m_pSortAction->setCheckable(true);
    for (const char* text : {"属性", "属性页"})
        m_pToolBar->addAction(pStyle->standardIcon(QStyle::SP_FileDialogInfoView), text)->setEnabled(false);
    connect(m_pExpandAction, &QAction::triggered, m_pGrid, &CPropertyGridCtrl::ExpandAll);
    connect(m_pSortAction, &QAction::toggled, this, &CPanePropertiesWnd::OnSortProperties);
}

void CPanePropertiesWnd::AddPageCaptions(const std::vector<CPropertyPageDef>& pages)
{
    // Blocking signals keeps the captions and index 0 from calling UpdatePropertyPage, so each
    // subclass decides when page 0 is built.
    QSignalBlocker blocker(m_pPageCombo);
    for (const CPropertyPageDef& page : pages)
        m_pPageCombo->addItem(QString::fromStdString(page.m_Caption));
    m_pPageCombo->setCurrentIndex(0);
}

void CPanePropertiesWnd::AddPropertyGroup(CPropertyGridProperty* pGroup)
{
    m_Groups.emplace_back(pGroup);
    // The level can only rise while a page is built: groups added at levels 1 and then 3 leave 3.
    m_PageLevel = std::max(m_PageLevel, g_pAuthorityMgr->GetCurLevel());
    m_pGrid->AddProperty(pGroup);
}

void CPanePropertiesWnd::ClearPropertyPage()
{
    // The grid drops its editors and pointers before the map items and the owned groups are
    // deleted.
    m_pGrid->RemoveAll();
    m_Map.DeleteMapItems();
    m_Groups.clear();
    m_PageLevel = 0;
}

void CPanePropertiesWnd::UpdatePropertyPage()
{
    ClearPropertyPage();
    m_Mgr.ShowPropertyPage(GetCurPage());
}

int CPanePropertiesWnd::GetCurPage() const { return m_pPageCombo->currentIndex(); }

void CPanePropertiesWnd::SelectPage(int page) { m_pPageCombo->setCurrentIndex(page); }

// A grid built for a higher level than the current one may show lines the operator no longer may change:
// the edit is refused and the page is built again (later: the editor that reported is still on the stack).
void CPanePropertiesWnd::OnPropertyChanged(CPropertyGridProperty* pProp)
{
    if (!g_pAuthorityMgr->HasRight(m_PageLevel, true)) {
        QMetaObject::invokeMethod(this, &CPanePropertiesWnd::UpdatePropertyPage, Qt::QueuedConnection);
        return;
    }
    // Only here does an edit reach the parameter map.
    m_Map.OnPropertyChanged(pProp);
}

void CPanePropertiesWnd::OnSortProperties(bool bAlphabetic) { m_pGrid->SetAlphabeticMode(bAlphabetic); }

CPaneDevicePar::CPaneDevicePar(QWidget* pParent, CModuleMgr& mgr, CPropertieMap& map)
    : CPanePropertiesWnd("设备属性", 32842, mgr, map, pParent)
{
    // Called from the subclass constructor, where the subclass override is the one that runs.
    // Called from the base constructor, only the empty base version would run.
    InitPageCombo();
}

void CPaneDevicePar::InitPageCombo()
{
    AddPageCaptions(CModuleDeviceMgr::GetPages());
    UpdatePropertyPage();
}

CPaneDrawPar::CPaneDrawPar(QWidget* pParent, CModuleMgr& mgr, CPropertieMap& map)
    : CPanePropertiesWnd("绘制属性", 32841, mgr, map, pParent)
{
    InitPageCombo();
}

void CPaneDrawPar::InitPageCombo() { AddPageCaptions(CModuleDrawMgr::GetPages()); }

void CPaneDrawPar::UpdateIfCurPage(int page)
{
    // A page that is not selected is left alone. The selected page is cleared and built again.
    if (page == GetCurPage())
        UpdatePropertyPage();
}
