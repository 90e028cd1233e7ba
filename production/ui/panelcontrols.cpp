#include "production/ui/panelcontrols.h"

#include "core/ui/mybttom.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

namespace {

int DluX(int x) { return x * 3 / 2; }
int DluY(int y) { return y * 13 / 8; }

}  // namespace

void CPanelControls::Place(QWidget* pWidget, int id, int x, int y, int w, int h)
{
    pWidget->setGeometry(DluX(x), DluY(y), DluX(w), DluY(h));
    if (id > 0)
        m_Items[id] = pWidget;
}

CMyBttom* CPanelControls::AddButton(int id, const QString& text, int x, int y, int w, int h)
{
    auto* pButton = new CMyBttom(text, m_pOwner);
    pButton->setObjectName(QString::number(id));
    Place(pButton, id, x, y, w, h);
    return pButton;
}

QLabel* CPanelControls::AddText(int id, const QString& text, int x, int y, int w, int h)
{
    auto* pLabel = new QLabel(text, m_pOwner);
    Place(pLabel, id, x, y, w, h);
    return pLabel;
}

QLineEdit* CPanelControls::AddEdit(int id, int x, int y, int w, int h)
{
    auto* pEdit = new QLineEdit(m_pOwner);
    Place(pEdit, id, x, y, w, h);
    return pEdit;
}

QCheckBox* CPanelControls::AddCheck(int id, const QString& text, int x, int y, int w, int h)
{
    auto* pBox = new QCheckBox(text, m_pOwner);
    Place(pBox, id, x, y, w, h);
    return pBox;
}

QWidget* CPanelControls::AddGroup(const QString& title, int x, int y, int w, int h)
{
    auto* pGroup = new QGroupBox(title, m_pOwner);
    Place(pGroup, -1, x, y, w, h);
    pGroup->lower();
    return pGroup;
}

QWidget* CPanelControls::Get(int id) const
{
    auto it = m_Items.find(id);
    return it == m_Items.end() ? nullptr : it->second;
}

CMyBttom* CPanelControls::Button(int id) const { return qobject_cast<CMyBttom*>(Get(id)); }

QLineEdit* CPanelControls::Edit(int id) const { return qobject_cast<QLineEdit*>(Get(id)); }

void CPanelControls::SetTextIfChanged(QWidget* pWidget, const QString& text)
{
    if (auto* pEdit = qobject_cast<QLineEdit*>(pWidget)) {
        if (pEdit->text() != text)
            pEdit->setText(text);
    } else if (auto* pLabel = qobject_cast<QLabel*>(pWidget)) {
        if (pLabel->text() != text)
            pLabel->setText(text);
    } else if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget)) {
        if (pButton->text() != text)
            pButton->setText(text);
    }
}

void ArmPanelTimer(QWidget* pOwner, int ms, std::function<void()> fire)
{
    QPointer<QWidget> owner(pOwner);
    QMetaObject::invokeMethod(
        pOwner,
        [owner, ms, fire = std::move(fire)] {
            if (owner)
                QTimer::singleShot(ms, owner.data(), fire);
        },
        Qt::QueuedConnection);
}
