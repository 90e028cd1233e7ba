#pragma once
// The line-flow panel docked as "流程控制" (dialog 348) over its logic (production/dlgkt_zq_flow.h): two
// track groups ("轨道2" above "轨道1"), the program buttons and the parameter fields. A 200 ms timer shows the
// logic's RefreshState; only what changed is repainted.
#include "core/ui/dlgpane.h"
#include "production/dlgkt_zq_flow.h"
#include "production/ui/panelcontrols.h"

#include <QTimer>

class CMyBttom;
class QCheckBox;

class CDlgKT_ZQ_FlowPane : public CDlgPane {
    Q_OBJECT
public:
    explicit CDlgKT_ZQ_FlowPane(CDlgKT_ZQ_Flow* pModel = GetKT_ZQ_Flow(), QWidget* pParent = nullptr);
    ~CDlgKT_ZQ_FlowPane() override;

    int GetIDD() const override { return CDlgKT_ZQ_Flow::IDD; }
    CDlgKT_ZQ_Flow& GetModel() { return *m_pModel; }
    CMyBttom* GetLoginButton() const;
    // The control of a template id (tests), or null.
    QWidget* GetDlgItem(int id) const { return m_Controls.Get(id); }
    // One pass of the timer: the logic's state into the controls.
    void RefreshState();
    // The fields and boxes of the logic into the controls.
    void ShowFields();
    // Applies a view to the controls, changing only what differs.
    void ShowView(const CLineFlowView& view);

private:
    void AddTrackGroup(int track, int y);
    void AddProgramGroup();
    void AddParamGroup();
    CMyBttom* AddAction(int id, const QString& text, int x, int y, int w, int h, std::function<void()> action);
    CLineParTexts ReadTexts() const;

    CDlgKT_ZQ_Flow* m_pModel;
    CPanelControls m_Controls;
    QTimer m_Timer;
};
