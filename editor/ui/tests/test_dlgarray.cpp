/*
 * Exercises the array dialog through its widgets, found by object name. The tests cover default
 * texts and values, the fields each mode radio shows, and how OK reads every edit into the
 * parameter record and generates copies as one undoable command. They also cover the message for
 * each refused entry, cancelling, and opening the dialog through the view's command. The fixture
 * builds a drawing with one selected unit square, sets the authority level to 2 and routes
 * messages to scripted UI services. TearDown restores all three.
 */
#include "core/authoritymgr.h"
#include "core/ui/tests/qttestapp.h"
#include "platform/system/uiservices.h"
#include "objects/commandstack.h"
#include "editor/ui/dlgarray.h"
#include "editor/ui/dorvilaserview.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/objpline.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

class DlgArrayTest : public CQtTest {
protected:
    void SetUp() override
    {
        // Message boxes go to the scripted services, where tests read them back instead of being
        // blocked.
        SetUiServices(&m_Ui);
        m_PrevLevel = g_pAuthorityMgr->GetCurLevel();
        // At level 2 the view's command opens the dialog; the last test lowers the level to 1 to
        // see it refused.
        g_pAuthorityMgr->SetCurLevel(2);
        GetObjContainer().SetCurObjList(&m_Drawing);
        // The one selected square is what gets arrayed; object counts in the tests start from it.
        auto* pSquare = new CObjPline;
        for (const Dbxy& pt : std::vector<Dbxy>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})
            pSquare->AddPt(CDataPoint(pt, true));
        pSquare->SetSelected(true);
        m_Drawing.AddNewObj(pSquare);
    }
    void TearDown() override
    {
        // Points the container back at its temp list, so no global keeps using m_Drawing once the
        // fixture is gone.
        GetObjContainer().SetCurObjList(&GetObjContainer().GetTempObjList());
        g_pAuthorityMgr->SetCurLevel(m_PrevLevel);
        SetUiServices(nullptr);
    }

    template <class T>
    static T* Child(const QWidget& dlg, const QString& name)
    {
        T* p = dlg.findChild<T*>(name);
        // A missing child is reported with its name, yet null is still returned to the caller.
        EXPECT_NE(p, nullptr) << name.toStdString();
        return p;
    }
    // Edits are named "edit" followed by their numeric id, for example edit1003.
    static QLineEdit* Edit(const CDlgArray& dlg, int id) { return Child<QLineEdit>(dlg, QString("edit%1").arg(id)); }
    static void SetEdit(const CDlgArray& dlg, int id, const char* text) { Edit(dlg, id)->setText(text); }
    static void Press(const CDlgArray& dlg, const char* name) { Child<QPushButton>(dlg, name)->click(); }
    // The edits shown, by id.
    static std::vector<int> ShownEdits(const CDlgArray& dlg)
    {
        std::vector<int> shown;
        // Ids 1002..1010 cover all nine edits; hidden ones are left out, so the result lists what
        // the current mode shows, in id order.
        for (int id = 1002; id <= 1010; ++id) {
            const QLineEdit* pEdit = Edit(dlg, id);
            if (pEdit && !pEdit->isHidden())
                shown.push_back(id);
        }
        return shown;
    }

    CScriptedUiServices m_Ui;
    CObjList m_Drawing;
    int m_PrevLevel = 0;
};

TEST_F(DlgArrayTest, OpensInRectangularModeWithTheDefaultValuesAndTexts)
{
    CDlgArray dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("阵列"));
    EXPECT_TRUE(dlg.isModal());
    // Every text is read through the generic "text" property, which radios, labels and buttons all
    // have.
    const std::pair<const char*, const char*> texts[] = {
        {"radio1121", "矩形"},   {"radio1071", "圆形"},     {"radio1072", "fill"},       {"label1125", "Y数量"},
        {"label1126", "X数量"},  {"label1127", "Y偏移(mm)"}, {"label1128", "X偏移(mm)"}, {"label1122", "阵列数目"},
        {"label1123", "半径"},   {"label1124", "间隔角度"}, {"label1129", "offset"},     {"label1130", "count"},
        {"btnOk", "确定"},       {"btnCancel", "取消"},
    };
    for (const auto& [name, text] : texts) {
        const QWidget* p = Child<QWidget>(dlg, name);
        ASSERT_NE(p, nullptr);
        QString shown = p->property("text").toString();
        EXPECT_EQ(shown, QString::fromUtf8(text)) << name;
    }
    // Defaults for all nine edits, including those the current mode hides.
    const std::pair<int, const char*> values[] = {{1002, "10"},  {1003, "10"},  {1004, "1"},
                                                  {1005, "1"},   {1006, "36"},  {1007, "10"},
                                                  {1009, "10"},  {1008, "-0.1"}, {1010, "1000"}};
    for (const auto& [id, text] : values)
        EXPECT_EQ(Edit(dlg, id)->text(), QString(text)) << id;
    EXPECT_TRUE(Child<QRadioButton>(dlg, "radio1121")->isChecked());
    // Rectangular mode shows only its four edits and their labels; the circle labels stay hidden.
    EXPECT_EQ(ShownEdits(dlg), (std::vector<int>{1002, 1003, 1004, 1005}));
    EXPECT_TRUE(Child<QLabel>(dlg, "label1125")->isVisibleTo(&dlg));
    EXPECT_FALSE(Child<QLabel>(dlg, "label1122")->isVisibleTo(&dlg));
}

// A radio to click, the three mode flags it must set, and the edits and labels that only its mode
// shows.
struct CModeCase {
    const char* m_Radio;
    bool m_bRect, m_bCircle, m_bOffset;
    std::vector<int> m_Edits;
    std::vector<const char*> m_Labels;
};

TEST_F(DlgArrayTest, EachModeChecksItsRadioAloneAndShowsItsOwnFields)
{
    const CModeCase cases[] = {
        {"radio1071", false, true, false, {1006, 1007, 1009}, {"label1122", "label1123", "label1124"}},
        {"radio1072", false, false, true, {1008, 1010}, {"label1129", "label1130"}},
        {"radio1121", true, false, false, {1002, 1003, 1004, 1005}, {"label1125", "label1126", "label1127", "label1128"}},
    };
    CDlgArray dlg;
    // One dialog is switched through all three modes, so each case also checks that the previous
    // mode's fields are hidden again; rectangular comes last to test switching back.
    for (const CModeCase& c : cases) {
        SCOPED_TRACE(c.m_Radio);
        Child<QRadioButton>(dlg, c.m_Radio)->click();
        EXPECT_EQ(dlg.GetPar().m_bRectMode, c.m_bRect);
        EXPECT_EQ(dlg.GetPar().m_bCircleMode, c.m_bCircle);
        EXPECT_EQ(dlg.GetPar().m_bOffsetMode, c.m_bOffset);
        EXPECT_EQ(Child<QRadioButton>(dlg, "radio1121")->isChecked(), c.m_bRect);
        EXPECT_EQ(Child<QRadioButton>(dlg, "radio1071")->isChecked(), c.m_bCircle);
        EXPECT_EQ(Child<QRadioButton>(dlg, "radio1072")->isChecked(), c.m_bOffset);
        EXPECT_EQ(ShownEdits(dlg), c.m_Edits);
        int shownLabels = 0;
        for (QLabel* pLabel : dlg.findChildren<QLabel*>())
            shownLabels += pLabel->isHidden() ? 0 : 1;
        // Counting every shown label catches a label of another mode left visible.
        EXPECT_EQ(shownLabels, static_cast<int>(c.m_Labels.size()));
        for (const char* label : c.m_Labels)
            EXPECT_FALSE(Child<QLabel>(dlg, label)->isHidden()) << label;
    }
}

TEST_F(DlgArrayTest, OkTakesEveryFieldIntoTheRecordGeneratesAndCloses)
{
    CDlgArray dlg;
    // Spaces and a leading plus sign must be accepted. All nine fields are set although only
    // rectangular mode is active.
    const std::pair<int, const char*> entries[] = {{1002, " 2 "}, {1003, "+3"},  {1004, "0.5"}, {1005, "-5"},
                                                   {1006, "12"},  {1007, "7.5"}, {1009, "30"},  {1008, "0.25"},
                                                   {1010, "4"}};
    for (const auto& [id, text] : entries)
        SetEdit(dlg, id, text);
    Press(dlg, "btnOk");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const CArrayPar& par = dlg.GetPar();
    EXPECT_TRUE(par.m_bRectMode);
    // Every field is read into the record, not only those of the active mode.
    EXPECT_EQ(par.m_CntY, 2);
    EXPECT_EQ(par.m_CntX, 3);
    EXPECT_EQ(par.m_OffsetY, 0.5);
    EXPECT_EQ(par.m_OffsetX, -5.0);
    EXPECT_EQ(par.m_CircleCnt, 12);
    EXPECT_EQ(par.m_Radius, 7.5);
    EXPECT_EQ(par.m_AngleStep, 30.0);
    EXPECT_EQ(par.m_SizeStep, 0.25);
    EXPECT_EQ(par.m_OffsetCnt, 4);
    // With Y count 2 and X count 3 the drawing holds 6 objects in all.
    EXPECT_EQ(m_Drawing.GetCount(), 6);
    // The whole generation is a single undo step, and undoing it leaves the single square.
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 1u);
    EXPECT_TRUE(m_Ui.Messages().empty());
    g_CommandStack.Undo();
    EXPECT_EQ(m_Drawing.GetCount(), 1);
    // Clearing the global stack keeps this command from reaching the next test.
    g_CommandStack.ClearAll();
}

struct CRefusedCase {
    const char* m_Radio;
    int m_EditId;
    const char* m_Text;
    const char* m_Message;
};

TEST_F(DlgArrayTest, ARefusedEntryShowsItsMessageKeepsTheDialogOpenAndGeneratesNothing)
{
    // Integer fields refuse fractions, empty text and values beyond int; real fields refuse
    // trailing units, nan, inf and overflow. Circle mode refuses radius 0. An X count of 1000000
    // with the default Y count of 10 asks for ten million objects, above the 100000 in the
    // message.
    const CRefusedCase cases[] = {
        {"radio1121", 1003, "1.5", "请输入一个整数。"},
        {"radio1121", 1002, "", "请输入一个整数。"},
        {"radio1121", 1010, "99999999999", "请输入一个整数。"},
        {"radio1121", 1005, "abc", "请输入一个数字。"},
        {"radio1121", 1004, "2mm", "请输入一个数字。"},
        {"radio1121", 1007, "nan", "请输入一个数字。"},
        {"radio1121", 1008, "inf", "请输入一个数字。"},
        {"radio1121", 1009, "1e999", "请输入一个数字。"},
        {"radio1071", 1007, "0", "半径必须大于0!"},
        {"radio1121", 1003, "1000000", "阵列对象数量不能超过100000个!"},
    };
    for (const CRefusedCase& c : cases) {
        SCOPED_TRACE(std::string(c.m_Text) + " in " + std::to_string(c.m_EditId));
        // A fresh dialog and an empty message log for each case, so one refusal cannot leak into
        // the next case.
        m_Ui.Clear();
        CDlgArray dlg;
        Child<QRadioButton>(dlg, c.m_Radio)->click();
        SetEdit(dlg, c.m_EditId, c.m_Text);
        Press(dlg, "btnOk");
        // Exactly one message: checking stops at the first refused field.
        EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{c.m_Message});
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(m_Drawing.GetCount(), 1);
        EXPECT_FALSE(g_CommandStack.CanUndo());
    }
}

TEST_F(DlgArrayTest, CancelGeneratesNothing)
{
    CDlgArray dlg;
    // The changed X count must not be applied on cancel, and the square stays selected.
    SetEdit(dlg, 1003, "3");
    Press(dlg, "btnCancel");
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(m_Drawing.GetCount(), 1);
    EXPECT_TRUE(m_Drawing.GetObjVec().front()->IsSelected());
    EXPECT_FALSE(g_CommandStack.CanUndo());
}

// Runs the view's array command and lets `answer` act on the dialog it opens; the dialogs seen are counted.
int RunArrayCommand(CDorviLaserView& view, const std::function<void(CDlgArray&)>& answer)
{
    // When the command opens the modal dialog, the zero-interval timer fires inside that dialog's
    // event loop and hands the active modal widget to `answer`. Every tick that finds a dialog
    // counts it, so `answer` must close the dialog.
    int opened = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* pDlg = qobject_cast<CDlgArray*>(QApplication::activeModalWidget())) {
            ++opened;
            answer(*pDlg);
        }
    });
    timer.start();
    view.RunCommand(32797);
    return opened;
}

TEST_F(DlgArrayTest, TheViewsArrayCommandOpensAFreshDialogEachTimeAndOkGeneratesTheArray)
{
    CDorviLaserView view;
    // The first opening changes an edit and cancels, so the second opening can show that it starts
    // from the defaults.
    const int cancelled = RunArrayCommand(view, [](CDlgArray& dlg) {
        SetEdit(dlg, 1003, "3");
        Press(dlg, "btnCancel");
    });
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(m_Drawing.GetCount(), 1);
    QString shownX;
    const int accepted = RunArrayCommand(view, [&shownX](CDlgArray& dlg) {
        shownX = Edit(dlg, 1003)->text();
        SetEdit(dlg, 1002, "1");
        Press(dlg, "btnOk");
    });
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(shownX, QString("10")) << "the second opening starts from the defaults";
    // Y count 1 times the default X count of 10 gives 10 objects in all.
    EXPECT_EQ(m_Drawing.GetCount(), 10);
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 1u);
    g_CommandStack.Undo();
    EXPECT_EQ(m_Drawing.GetCount(), 1);
    g_CommandStack.ClearAll();
}

TEST_F(DlgArrayTest, BelowLevelTwoTheArrayCommandOpensNoDialog)
{
    g_pAuthorityMgr->SetCurLevel(1);
    CDorviLaserView view;
    // `answer` would close a dialog; the count of 0 shows none opened, and a single message is
    // shown instead.
    EXPECT_EQ(RunArrayCommand(view, [](CDlgArray& dlg) { dlg.reject(); }), 0);
    EXPECT_EQ(m_Ui.Messages().size(), 1u);
    EXPECT_EQ(m_Drawing.GetCount(), 1);
}

} // namespace
