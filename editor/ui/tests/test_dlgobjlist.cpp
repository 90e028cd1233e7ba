/*
 * Checks the object list dialog's table: its two centred columns and header texts, one row per
 * object numbered from 1 with its type name, and what Refresh does when the list is null.
 */
#include "core/ui/tests/qttestapp.h"
#include "editor/ui/dlgobjlist.h"
#include "objects/objcircle.h"
#include "objects/objlist.h"
#include "objects/objpoint.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

using DlgObjListTest = CQtTest;

TEST_F(DlgObjListTest, ShowsTwoCentredColumnsAndNoRowsBeforeAListIsSet)
{
    CDlgObjList dlg;
    QTableWidget* pList = dlg.GetListCtrl();
    EXPECT_EQ(dlg.GetIDD(), 329);
    ASSERT_EQ(pList->columnCount(), 2);
    EXPECT_EQ(pList->horizontalHeaderItem(0)->text(), QStringLiteral("序号"));
    EXPECT_EQ(pList->horizontalHeaderItem(1)->text(), QStringLiteral("类型"));
    EXPECT_EQ(pList->columnWidth(0), 45);
    EXPECT_EQ(pList->columnWidth(1), 100);
    EXPECT_EQ(pList->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(pList->showGrid());
    // With no list ever set, a null list refreshes to an empty table.
    dlg.SetObjList(nullptr);
    dlg.Refresh();
    EXPECT_EQ(pList->rowCount(), 0);
}

TEST_F(DlgObjListTest, ListsEveryObjectWithItsNumberAndTypeName)
{
    CObjList list;
    list.AddNewObj(new CObjPoint);
    list.AddNewObj(new CObjCircle);
    list.AddNewObj(new CObjPoint);
    CDlgObjList dlg;
    dlg.SetObjList(&list);
    QTableWidget* pList = dlg.GetListCtrl();
    ASSERT_EQ(pList->rowCount(), 3);
    const char* const names[] = {"点", "圆", "点"};
    for (int i = 0; i < 3; ++i) {
        // Numbers are 1-based row positions; the type name follows each object's class, so both
        // points show the same name.
        EXPECT_EQ(pList->item(i, 0)->text(), QString::number(i + 1));
        EXPECT_EQ(pList->item(i, 1)->text(), QString::fromUtf8(names[i]));
        EXPECT_EQ(pList->item(i, 0)->textAlignment(), int(Qt::AlignCenter));
    }
    // SetObjList(nullptr) keeps the list set earlier, so Refresh reads it again and shows the two
    // objects left.
    list.DelLastObj();
    dlg.SetObjList(nullptr);
    dlg.Refresh();
    EXPECT_EQ(pList->rowCount(), 2) << "a null list keeps the one shown";
}

} // namespace
