/*
 * Places child widgets on an owner in dialog-unit coordinates converted by fixed factors, and
 * remembers those with a positive id for lookup. FitToTexts walks the visible non-group controls
 * left to right and widens each one whose NeededWidth exceeds its width. MakeRoom then works out
 * how far the controls beyond its old right edge must move, and InsertColumn shifts or stretches
 * them. RunPanelAction turns any exception an action lets out into an error tip. ArmPanelTimer
 * queues a call to the owner's thread and starts a single-shot timer there.
 */
#include "production/ui/panelcontrols.h"

#include "core/exceptionmsg.h"
#include "core/tipmsg.h"
#include "core/ui/mybttom.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

// Integer division truncates: x 37 gives 55 pixels, and y 14 gives 182/8, so 22.
int DluX(int x) { return x * 3 / 2; }
int DluY(int y) { return y * 13 / 8; }

// One past the last pixel (x + width), unlike QRect::right(), which is x + width - 1.
int End(const QRect& r) { return r.x() + r.width(); }

// Half-open vertical ranges: a control whose bottom touches another's top does not overlap it.
bool RowsOverlap(const QRect& a, const QRect& b)
{
    return a.y() < b.y() + b.height() && b.y() < a.y() + a.height();
}

bool IsGroup(const QWidget* pWidget) { return qobject_cast<const QGroupBox*>(pWidget) != nullptr; }

// A read-only edit shows what the panel writes; its present text has to show in full.
int EditTextWidth(const QLineEdit& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    const QMargins margins = edit.textMargins();
    // As QLineEdit measures itself: two pixels of margin either side and one for the cursor.
    const int text = edit.fontMetrics().horizontalAdvance(edit.text()) + 4 + 1 + margins.left() + margins.right();
    // Only the width is used; the current height is passed just to complete the size.
    return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, edit.height()), &edit).width();
}

}  // namespace

void CPanelControls::Place(QWidget* pWidget, int id, int x, int y, int w, int h)
{
    // An id of zero or below (the -1 of labels and groups) is placed but not stored, and a
    // repeated id replaces the earlier entry.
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
    // Lowering the group puts it beneath its sibling controls, so the controls placed over it stay
    // visible.
    pGroup->lower();
    return pGroup;
}

QWidget* CPanelControls::Get(int id) const
{
    auto it = m_Items.find(id);
    return it == m_Items.end() ? nullptr : it->second;
}

// Null when the id is unknown or its control is of another type; Edit behaves the same way.
CMyBttom* CPanelControls::Button(int id) const { return qobject_cast<CMyBttom*>(Get(id)); }

QLineEdit* CPanelControls::Edit(int id) const { return qobject_cast<QLineEdit*>(Get(id)); }

// Tries edit, then label, then any button; other widget types and a null pointer are left alone.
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

int CPanelControls::NeededWidth(const QWidget& control)
{
    if (auto* pButton = qobject_cast<const CMyBttom*>(&control))
        return pButton->fontMetrics().horizontalAdvance(pButton->text()) + 2 * kCaptionMargin;
    if (qobject_cast<const QCheckBox*>(&control) || qobject_cast<const QLabel*>(&control))
        return control.sizeHint().width();
    if (auto* pEdit = qobject_cast<const QLineEdit*>(&control); pEdit && pEdit->isReadOnly())
        return EditTextWidth(*pEdit);
    return 0;
}

int CPanelControls::RightmostEdge() const
{
    int right = 0;
    // Counts every direct child, groups and hidden controls included; 0 when there are none.
    for (const QWidget* pChild : m_pOwner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        right = std::max(right, End(pChild->geometry()));
    return right;
}

void CPanelControls::InsertColumn(int x, int dx, const QWidget* pSkip)
{
    for (QWidget* pChild : m_pOwner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect r = pChild->geometry();
        if (pChild == pSkip)
            continue;
        // A child starting at or right of x moves, one starting left of x but ending past it
        // stretches (group boxes, spanning edits), and one ending at or before x is left as it is.
        // pSkip is excluded because it has already been resized.
        if (r.x() >= x)
            pChild->move(r.x() + dx, r.y());
        else if (End(r) > x)
            pChild->resize(r.width() + dx, r.height());
    }
}

void CPanelControls::MakeRoom(QWidget* pControl, int oldEnd)
{
    const QRect r = pControl->geometry();
    // The nearest right edges it must keep clear of: the next control on its row, the frame of its group.
    int shift = 0;
    for (const QWidget* pOther : m_pOwner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect o = pOther->geometry();
        if (pOther == pControl || pOther->isHidden() || !RowsOverlap(r, o))
            continue;
        int edge = 0;
        // A group counts when it starts left of the control and reaches its old edge; a plain
        // control counts when it starts at or after that edge. Hidden controls are ignored here
        // but InsertColumn still moves them.
        if (IsGroup(pOther) && o.x() < r.x() && End(o) >= oldEnd)
            edge = End(o);
        else if (!IsGroup(pOther) && o.x() >= oldEnd)
            edge = o.x();
        else
            continue;
        // The old gap is kept, up to 6 pixels. With oldEnd 100, a neighbour at 106 and the control
        // now ending at 120: keep is 6 and shift is 120 + 6 - 106 = 20, so the neighbour moves to
        // 126 and the gap is 6 again.
        const int keep = std::min(edge - oldEnd, DluX(4));
        shift = std::max(shift, End(r) + keep - edge);
    }
    if (shift > 0)
        InsertColumn(oldEnd, shift, pControl);
}

void CPanelControls::FitToTexts()
{
    std::vector<QWidget*> controls;
    for (QWidget* pChild : m_pOwner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!IsGroup(pChild) && !pChild->isHidden())
            controls.push_back(pChild);
    // Widening runs left to right, so shifts caused by left controls are in place before right
    // ones are measured; stable_sort keeps controls at the same x in child order.
    std::stable_sort(controls.begin(), controls.end(),
                     [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    const int rightBefore = RightmostEdge();
    for (QWidget* pControl : controls) {
        const int need = NeededWidth(*pControl);
        if (need <= pControl->width())
            continue;
        const int oldEnd = End(pControl->geometry());
        pControl->resize(need, pControl->height());
        MakeRoom(pControl, oldEnd);
    }
    // The owner's least width grows by the change in the rightmost edge over all direct children.
    const int grown = RightmostEdge() - rightBefore;
    if (grown > 0)
        m_pOwner->setMinimumWidth(m_pOwner->minimumWidth() + grown);
}

void RunPanelAction(const std::function<void()>& action)
{
    std::string error;
    try {
        action();
        return;
    } catch (const CExceptionMsg& e) {
        error = e.GetMsg();
    } catch (const std::bad_alloc&) {
        error = "内存不足, 操作未完成";
    } catch (const std::exception& e) {
        error = std::string("操作失败: ") + e.what();
    } catch (...) {
        error = "操作失败: 未知异常";
    }
    // The tip is shown after the handler has ended, with the text gathered in it.
    CTipMsg().ShowMsg(error, true);
}

void ArmPanelTimer(QWidget* pOwner, int ms, std::function<void()> fire)
{
    QPointer<QWidget> owner(pOwner);
    // The queued call runs on pOwner's thread, so the single-shot timer is created there. With the
    // owner as its context, the timer is dropped if the owner is destroyed before it fires.
    QMetaObject::invokeMethod(
        pOwner,
        [owner, ms, fire = std::move(fire)] {
            if (owner)
                QTimer::singleShot(ms, owner.data(), fire);
        },
        Qt::QueuedConnection);
}
