/*
 * Drives the component, nudge and array dialogs through their named child widgets, against a
 * component manager that SetUp builds with two 2 x 2 templates at x 0 and 10. Each test opens a
 * dialog on that manager, types into edits or clicks buttons by object name, and then checks the
 * manager's templates, components or array counts. UI messages go to scripted services while a
 * test runs. Shot saves a picture of a dialog only when DORVI_SHOT_DIR is set.
 */
#include "core/authoritymgr.h"
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "core/ui/tests/qttestapp.h"
#include "objects/commandstack.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/objpline.h"
#include "objects/templatemgr.h"
#include "platform/system/uiservices.h"
#include "production/ui/dlgadjustobjpos.h"
#include "production/ui/dlgobjcomponent.h"
#include "production/ui/dlgobjcomponentarr.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <cstdlib>

namespace {

class ProductionDialogTest : public CQtTest {
protected:
    void SetUp() override
    {
        SetUiServices(&m_Ui);
        g_pTemplateMgr->Init();
        // Each template is appended and then filled from a component at the given x; the index
        // size - 1 addresses the one just appended.
        for (double x : {0.0, 10.0}) {
            m_Mgr.AddTemplateObj();
            CObjComponent t(x, 0, 2, 2);
            m_Mgr.CopyTemplateObj(static_cast<int>(m_Mgr.GetTemplateVec().size()) - 1, &t, false);
        }
        // With no extra columns or rows, CreateObjArray leaves one component per template, the two
        // that later tests count.
        m_Mgr.m_XPlusCnt = m_Mgr.m_YPlusCnt = 0;
        m_Mgr.CreateObjArray();
    }
    void TearDown() override { SetUiServices(nullptr); }
    // With DORVI_SHOT_DIR set, the dialog's picture is saved there.
    static void Shot(QWidget& dlg, const char* name)
    {
        if (const char* pDir = std::getenv("DORVI_SHOT_DIR"))
            dlg.grab().save(QString(pDir) + "/" + name);
    }
    template <class T>
    static T* Child(const QWidget& dlg, const QString& name)
    {
        T* p = dlg.findChild<T*>(name);
        // A missing child fails the test with its object name; the pointer is still returned.
        EXPECT_NE(p, nullptr) << name.toStdString();
        return p;
    }

    CTempDir m_Dir;
    CLogCapture m_Log;
    CScriptedUiServices m_Ui;
    CObjComponentMgr m_Mgr;
};

TEST_F(ProductionDialogTest, TheComponentListShowsTheTemplatesAndItsShape)
{
    // The third argument answers the question whether to save the drawing; true lets the dialog
    // open.
    CDlgObjComponent dlg(&m_Mgr, nullptr, [] { return true; });
    EXPECT_EQ(dlg.windowTitle(), "元件管理");
    auto* pList = Child<QTableWidget>(dlg, "list1116");
    ASSERT_EQ(pList->rowCount(), 2);
    // Row 1 is the second template; its column 1 shows its x, 10.
    EXPECT_EQ(pList->item(1, 1)->text(), "10");
    EXPECT_EQ(pList->horizontalHeaderItem(0)->text(), "序号");
    // Opening the dialog switches the manager to showing its templates.
    EXPECT_TRUE(m_Mgr.IsShowTemplate());
    Child<QRadioButton>(dlg, "radio1071")->click();
    EXPECT_EQ(Child<QLabel>(dlg, "label1161")->text(), "直径");
    EXPECT_TRUE(Child<QLineEdit>(dlg, "edit1076")->isHidden());
    Shot(dlg, "dlg330.png");
    Child<QRadioButton>(dlg, "radio1077")->click();
    EXPECT_EQ(Child<QLabel>(dlg, "label1161")->text(), "宽度");
    EXPECT_FALSE(Child<QLineEdit>(dlg, "edit1158")->isEnabled());
}

TEST_F(ProductionDialogTest, CancelRestoresTheComponents)
{
    {
        CDlgObjComponent dlg(&m_Mgr, nullptr, [] { return true; });
        // button1114 adds a third template; button2 then cancels, and the dialog is destroyed on
        // leaving the scope.
        Child<QPushButton>(dlg, "button1114")->click();
        EXPECT_EQ(m_Mgr.GetTemplateVec().size(), 3u);
        Child<QPushButton>(dlg, "button2")->click();
    }
    // Cancel brings back the two templates and turns the template display off again.
    EXPECT_EQ(m_Mgr.GetTemplateVec().size(), 2u);
    EXPECT_FALSE(m_Mgr.IsShowTemplate());
}

TEST_F(ProductionDialogTest, AnEditedTemplateIsAppliedOnOk)
{
    CDlgObjComponent dlg(&m_Mgr, nullptr, [] { return true; });
    auto* pList = Child<QTableWidget>(dlg, "list1116");
    pList->selectRow(1);
    // cellClicked is emitted by hand because selectRow sends no click; the click loads template 1
    // into the edits.
    emit pList->cellClicked(1, 0);
    Child<QLineEdit>(dlg, "edit1073")->setText("25");
    Child<QPushButton>(dlg, "button1048")->click();
    EXPECT_DOUBLE_EQ(m_Mgr.GetTemplateVec()[1].GetBasePt().x, 25);
    // OK writes the edited x into the template and also into its component.
    EXPECT_DOUBLE_EQ(m_Mgr.GetComponentVec()[1].GetBasePt().x, 25);
}

TEST_F(ProductionDialogTest, ACancelledSaveQuestionKeepsTheDialogShut)
{
    // Moving the line makes the command stack differ from the saved state, so the dialog asks
    // about saving before it opens.
    auto* pLine = new CObjPline;
    pLine->CreatLine(0, 0, 10, 0);
    GetObjContainer().AddObj(Sptr<CObjBase>(pLine));
    GetObjContainer().SelectAll();
    GetObjContainer().MoveSelObj(1, 0);
    ASSERT_TRUE(g_CommandStack.IsChangedSinceSave());
    CDlgObjComponent dlg(&m_Mgr, nullptr, [] { return false; });
    // With the save question answered false, the dialog is rejected and the drawing is neither
    // closed nor replaced.
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(GetObjContainer().GetObjVec().GetCount(), 1) << "the drawing is kept";
    EXPECT_FALSE(m_Mgr.IsShowTemplate());
}

TEST_F(ProductionDialogTest, TheNudgeStepIsRememberedBetweenOpenings)
{
    // The rectangle from x 9 to 11 holds only the second component, whose base point is at x 10.
    m_Mgr.SelectObjInRect(DbRect(9, 11, 1, -1));
    {
        CDlgAdjustObjPos dlg(&m_Mgr);
        EXPECT_EQ(dlg.windowTitle(), "调整对象位置");
        Child<QLineEdit>(dlg, "edit1132")->setText("2");
        Child<QPushButton>(dlg, "button1037")->click();
    }
    // One nudge with the step 2 moves it from 10 to 12.
    EXPECT_DOUBLE_EQ(m_Mgr.GetComponentVec()[1].GetBasePt().x, 12);
    CDlgAdjustObjPos again(&m_Mgr);
    // A new dialog shows the step typed the last time.
    EXPECT_EQ(Child<QLineEdit>(again, "edit1132")->text(), "2");
    Shot(again, "dlg349.png");
}

TEST_F(ProductionDialogTest, TheArrayDialogEnablesByShapeAndLayout)
{
    CDlgObjComponentArr dlg(&m_Mgr);
    EXPECT_EQ(dlg.windowTitle(), "阵列信息");
    // The edits' enabled state follows the shape radio button first and then the layout radio
    // button.
    Child<QRadioButton>(dlg, "radio1071")->click();
    EXPECT_FALSE(Child<QLineEdit>(dlg, "edit1079")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(dlg, "edit1082")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(dlg, "edit1085")->isEnabled());
    Child<QRadioButton>(dlg, "radio1123")->click();
    EXPECT_FALSE(Child<QLineEdit>(dlg, "edit1062")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(dlg, "edit1063")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(dlg, "edit1064")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(dlg, "edit1083")->isEnabled()) << "the centre is shown only";
    Shot(dlg, "dlg324.png");
}

TEST_F(ProductionDialogTest, TheArrayDialogAppliesOnOkOnly)
{
    {
        CDlgObjComponentArr dlg(&m_Mgr);
        Child<QLineEdit>(dlg, "edit1077")->setText("2");
        // button2 cancels: the typed count is dropped and the two components stay.
        Child<QPushButton>(dlg, "button2")->click();
    }
    EXPECT_EQ(m_Mgr.GetComponentVec().size(), 2u);
    CDlgObjComponentArr dlg(&m_Mgr);
    Child<QLineEdit>(dlg, "edit1077")->setText("2");
    Child<QPushButton>(dlg, "button1048")->click();
    EXPECT_EQ(m_Mgr.m_XPlusCnt, 2);
    // With m_XPlusCnt 2 and m_YPlusCnt 0, the two templates become six components.
    EXPECT_EQ(m_Mgr.GetComponentVec().size(), 6u);
}

}  // namespace
