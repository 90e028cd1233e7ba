/*
 * Drives the variable-text pane and its dialogs through their named controls, with each modal
 * dialog answered by a script instead of shown. The fixture installs UI, font and clock services,
 * builds one text object, adds it to the drawing and shows it in the pane, and its destructor
 * clears the same globals. Each test checks the object's characters, the undo stack or the
 * messages shown.
 */
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "core/ui/tests/qttestapp.h"
#include "objects/commandstack.h"
#include "objects/fonttype.h"
#include "objects/objbarcode.h"
#include "objects/objchar.h"
#include "objects/objcontainer.h"
#include "objects/objfill.h"
#include "objects/objpline.h"
#include "objects/objtxt.h"
#include "objects/tests/fontfakes.h"
#include "objects/tests/objectsservicesscope.h"
#include "objects/ui/dlgfill.h"
#include "objects/ui/dlgfontset.h"
#include "objects/ui/dlgvalstr.h"
#include "objects/ui/dlgvariablestring.h"
#include "platform/system/clock.h"
#include "platform/system/uiservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <functional>
#include <memory>

namespace {

// The pane with its modal dialogs answered by the test.
class CScriptedPane : public CDlgVariableString {
public:
    std::function<void(QDialog&)> m_Answer;
    int m_DialogCnt = 0;

protected:
    int ExecDialog(QDialog& dlg) override
    {
        // Counted even when no script is set, so a zero count proves that no dialog was opened.
        ++m_DialogCnt;
        if (m_Answer)
            m_Answer(dlg);
        // Returns whatever result the script left; a dialog nobody accepted returns 0, which the
        // pane treats as a cancel.
        return dlg.result();
    }
};

class CCountingUi : public CScriptedUiServices {
public:
    void RefreshView() override { ++m_RefreshCnt; }
    int m_RefreshCnt = 0;
};

template <class T>
T* Child(QWidget& parent, const char* name)
{
    T* p = parent.findChild<T*>(name);
    // A missing name fails the test and reports the name, but null is still returned.
    EXPECT_NE(p, nullptr) << name;
    return p;
}

void Click(QWidget& parent, const char* name) { Child<QPushButton>(parent, name)->click(); }

class VariableStringPaneTest : public CQtTest {
protected:
    VariableStringPaneTest()
    {
        SetUiServices(&m_Ui);
        SetFontOutlineProvider(&m_Fonts);
        SetClock(&m_Clock);
        m_pFill = std::make_unique<CObjFillScope>();
        // Font types must exist before the text object picks its current font.
        GetFontTypeMgr().CreatFontTypes();
        g_CommandStack.ClearAll();
        GetObjContainer().GetObjVec().Clear();
        auto* pTxt = new CObjTxt;
        m_Txt = Sptr<CObjBase>(pTxt);
        pTxt->SetCurFont();
        // Update builds the character objects that Text() reads.
        pTxt->Update();
        GetObjContainer().GetObjVec().AddObj(m_Txt);
        m_Pane.SetObj(m_Txt);
    }
    ~VariableStringPaneTest() override
    {
        g_CommandStack.ClearAll();
        GetObjContainer().GetObjVec().Clear();
        GetFontTypeMgr().Clear();
        m_pFill.reset();
        SetClock(nullptr);
        SetFontOutlineProvider(nullptr);
        SetUiServices(nullptr);
    }
    CObjTxt& Txt() { return dynamic_cast<CObjTxt&>(*m_Txt); }
    std::string Text()
    {
        std::string text;
        // The text as drawn: one character per child object, in order.
        for (const Sptr<CObjBase>& ch : Txt().GetObjList().GetObjVec())
            text += dynamic_cast<CObjChar&>(*ch).GetChar();
        return text;
    }
    void SelectRow(int row) { Child<QTableWidget>(m_Pane, "list1007")->selectRow(row); }
    // Adds an item of the type through "增加", answering its dialog with the script.
    void AddItem(int type, std::function<void(QDialog&)> script)
    {
        // The combo row is the type value itself, just as the pane passes it on.
        Child<QComboBox>(m_Pane, "combo1013")->setCurrentIndex(type);
        m_Pane.m_Answer = std::move(script);
        Click(m_Pane, "button1008");
    }

    CTempDir m_Dir;
    CLogCapture m_Log;
    CCountingUi m_Ui;
    CBoxFontProvider m_Fonts;
    CVirtualClock m_Clock;
    std::unique_ptr<CObjFillScope> m_pFill;
    Sptr<CObjBase> m_Txt;
    CScriptedPane m_Pane;
};

TEST_F(VariableStringPaneTest, ApplyingFixedTextIsOneUndoStep)
{
    // A new text object starts with "Text".
    EXPECT_EQ(Child<QPlainTextEdit>(m_Pane, "edit1005")->toPlainText(), "Text");
    Child<QPlainTextEdit>(m_Pane, "edit1005")->setPlainText("AB");
    Click(m_Pane, "button1014");
    EXPECT_EQ(Text(), "AB");
    g_CommandStack.Undo();
    EXPECT_EQ(Text(), "Text");
    g_CommandStack.Redo();
    EXPECT_EQ(Text(), "AB");
    // An empty text becomes "TEXT".
    Child<QPlainTextEdit>(m_Pane, "edit1005")->setPlainText("");
    Click(m_Pane, "button1014");
    EXPECT_EQ(Text(), "TEXT");
}

TEST_F(VariableStringPaneTest, ItemControlsFollowTheVariableFlag)
{
    EXPECT_FALSE(Child<QTableWidget>(m_Pane, "list1007")->isEnabled());
    EXPECT_TRUE(Child<QPlainTextEdit>(m_Pane, "edit1005")->isEnabled());
    Child<QCheckBox>(m_Pane, "check1006")->click();
    EXPECT_TRUE(Child<QTableWidget>(m_Pane, "list1007")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(m_Pane, "button1008")->isEnabled());
    EXPECT_FALSE(Child<QPlainTextEdit>(m_Pane, "edit1005")->isEnabled());
}

TEST_F(VariableStringPaneTest, SerialNumberShowsAsTypedAndCopiesCountOn)
{
    Child<QCheckBox>(m_Pane, "check1006")->click();
    AddItem(CValStrBase::TYPE_SN, [](QDialog& dlg) {
        // edit1021 is the current number; 5 shows as "05".
        Child<QLineEdit>(dlg, "edit1021")->setText("5");
        Child<QLineEdit>(dlg, "edit1023")->setText("2");
        Child<QLineEdit>(dlg, "edit1022")->setText("99");
        Click(dlg, "button1");
    });
    EXPECT_EQ(Text(), "05");
    Sptr<CObjBase> copy(m_Txt->Clone());
    std::string copyText;
    for (const Sptr<CObjBase>& ch : dynamic_cast<CObjTxt&>(*copy).GetObjList().GetObjVec())
        copyText += dynamic_cast<CObjChar&>(*ch).GetChar();
    // The clone shows "07", so copying the object moves the number on.
    EXPECT_EQ(copyText, "07");
    g_CommandStack.Undo();
    g_CommandStack.Redo();
    // Undo and redo bring back the applied set with the number it showed.
    EXPECT_EQ(Text(), "05");
}

TEST_F(VariableStringPaneTest, SerialNumberOutOfRangeIsRefusedAndTheDialogStays)
{
    Child<QCheckBox>(m_Pane, "check1006")->click();
    AddItem(CValStrBase::TYPE_SN, [](QDialog& dlg) {
        // Minimum 10, maximum 20 and current 5: OnOK refuses it, so the result stays 0 and nothing
        // is recorded.
        Child<QLineEdit>(dlg, "edit1020")->setText("10");
        Child<QLineEdit>(dlg, "edit1022")->setText("20");
        Child<QLineEdit>(dlg, "edit1021")->setText("5");
        Click(dlg, "button1");
        EXPECT_EQ(dlg.result(), 0);
    });
    EXPECT_EQ(m_Ui.Messages().size(), 1u);
    EXPECT_EQ(m_Ui.Messages()[0], "[当前序号]必须在[最小序号]和[最大序号]之间!");
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 0u);
}

TEST_F(VariableStringPaneTest, DateItemEditedWithModifyChangesItsKindOnly)
{
    std::tm tm{};
    tm.tm_year = 126;
    // tm_mon counts from zero, so 4 appears as month "05".
    tm.tm_mon = 4;
    tm.tm_mday = 13;
    m_Clock.SetLocalTime(tm);
    Child<QCheckBox>(m_Pane, "check1006")->click();
    AddItem(CValStrBase::TYPE_DATE, [](QDialog& dlg) {
        auto* pKind = Child<QComboBox>(dlg, "combo1018");
        EXPECT_EQ(pKind->itemText(2), "月-05");
        pKind->setCurrentIndex(2);
        Click(dlg, "button1");
    });
    EXPECT_EQ(Text(), "05");
    // Modify edits the selected row in place, so the table keeps one row.
    SelectRow(0);
    m_Pane.m_Answer = [](QDialog& dlg) {
        Child<QComboBox>(dlg, "combo1018")->setCurrentIndex(3);
        Click(dlg, "button1");
    };
    Click(m_Pane, "button1010");
    EXPECT_EQ(Text(), "13");
    EXPECT_EQ(Child<QTableWidget>(m_Pane, "list1007")->rowCount(), 1);
}

TEST_F(VariableStringPaneTest, ItemsMoveAndDeleteThroughTheList)
{
    Child<QCheckBox>(m_Pane, "check1006")->click();
    // Each add is applied at once, and the order of items in the set is the order of the text.
    for (const char* text : {"A", "B"})
        AddItem(CValStrBase::TYPE_FIXED, [text](QDialog& dlg) {
            Child<QLineEdit>(dlg, "edit1017")->setText(text);
            Click(dlg, "button1");
        });
    EXPECT_EQ(Text(), "AB");
    SelectRow(1);
    // Moving row 1 up puts B before A.
    Click(m_Pane, "button1011");
    EXPECT_EQ(Text(), "BA");
    SelectRow(0);
    Click(m_Pane, "button1009");
    EXPECT_EQ(Text(), "A");
    // Two adds, one move and one delete, each one Apply and so one undo step.
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 4u);
}

TEST_F(VariableStringPaneTest, FontChoiceReachesTheObjectOnApply)
{
    // With a font file in the temp dir, CreatFontTypes lists a type at row 1 holding test.sl, and
    // SetObj refills the pane's combos from it.
    m_Dir.WriteBytes("font/test.sl", TestSlFont());
    GetFontTypeMgr().CreatFontTypes();
    m_Pane.SetObj(m_Txt);
    Child<QComboBox>(m_Pane, "combo1033")->setCurrentIndex(1);
    EXPECT_EQ(Child<QComboBox>(m_Pane, "combo1015")->itemText(0), "test.sl");
    // The choice alone leaves the object's font as it was until Apply.
    EXPECT_EQ(Txt().GetFontType(), "FontTrueType");
    Click(m_Pane, "button1014");
    EXPECT_EQ(Txt().GetFontType(), "FontDorvi");
    EXPECT_EQ(Txt().GetFontName(), "test.sl");
}

TEST_F(VariableStringPaneTest, LayoutDialogRecordsOnTheShownTextWhateverIsSelected)
{
    Sptr<CObjBase> other(new CObjPline);
    GetObjContainer().GetObjVec().AddObj(other);
    // Another object is selected, yet the layout dialog works on the text the pane shows.
    other->SetSelected(true);
    m_Pane.m_Answer = [](QDialog& dlg) {
        Child<QLineEdit>(dlg, "edit1022")->setText("6");
        // Char height 6 and row 1 of combo1030 give the vertical layout checked below.
        Child<QComboBox>(dlg, "combo1030")->setCurrentIndex(1);
        Click(dlg, "button1");
    };
    Click(m_Pane, "button1021");
    EXPECT_TRUE(Txt().GetFontPar().m_bVertical);
    EXPECT_EQ(Txt().GetFontPar().m_CharHeight, 6.0);
    g_CommandStack.Undo();
    EXPECT_FALSE(Txt().GetFontPar().m_bVertical);
    // After OK the pane repaints the view through the counting services.
    EXPECT_GT(m_Ui.m_RefreshCnt, 0);
}

TEST_F(VariableStringPaneTest, FillDialogFillsAndDeletesTheSelection)
{
    m_Txt->SetSelected(true);
    m_Pane.m_Answer = [](QDialog& dlg) {
        // These values produce fill lines on the first character.
        Child<QLineEdit>(dlg, "edit1085")->setText("0.1");
        Child<QLineEdit>(dlg, "edit1088")->setText("0");
        Click(dlg, "button1");
    };
    Click(m_Pane, "button1022");
    EXPECT_TRUE(m_Txt->GetFillPar().m_bFill);
    const auto& firstChar = *Txt().GetObjList().GetObjVec()[0];
    EXPECT_FALSE(firstChar.GetFillLines().empty());
    // The dialog opens with the object's own settings; "删除填充" removes the lines.
    m_Pane.m_Answer = [](QDialog& dlg) {
        EXPECT_EQ(Child<QLineEdit>(dlg, "edit1085")->text().toDouble(), 0.1);
        // button1048 removes the fill, and undo brings the lines back.
        Click(dlg, "button1048");
    };
    Click(m_Pane, "button1022");
    EXPECT_TRUE(Txt().GetObjList().GetObjVec()[0]->GetFillLines().empty());
    g_CommandStack.Undo();
    EXPECT_FALSE(Txt().GetObjList().GetObjVec()[0]->GetFillLines().empty());
}

TEST_F(VariableStringPaneTest, ButtonsDoNothingWithoutAnObject)
{
    // With no object shown, each guarded button returns before any dialog or undo step.
    m_Pane.Clear();
    Click(m_Pane, "button1014");
    Click(m_Pane, "button1008");
    Click(m_Pane, "button1021");
    Click(m_Pane, "button1022");
    EXPECT_EQ(m_Pane.m_DialogCnt, 0);
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 0u);
    // The pane shows the single selected string object, nothing for another selection.
    m_Txt->SetSelected(true);
    // Exactly one selected string object is shown; with nothing selected the pane clears.
    m_Pane.ShowSelection();
    EXPECT_TRUE(m_Pane.GetObj() == m_Txt);
    m_Txt->SetSelected(false);
    m_Pane.ShowSelection();
    EXPECT_TRUE(m_Pane.GetObj().IsNull());
}

TEST_F(VariableStringPaneTest, LayoutDialogIsNotOpenedForABarcodeAndOtherObjectsAreNotShown)
{
    Sptr<CObjBase> code(new CObjBarCode);
    // A barcode is a string object, so the pane holds it, but it is no CObjTxt, so the layout
    // button opens nothing.
    m_Pane.SetObj(code);
    EXPECT_TRUE(m_Pane.GetObj() == code);
    Click(m_Pane, "button1021");
    EXPECT_EQ(m_Pane.m_DialogCnt, 0);
    // A polyline is no string object, so the pane clears.
    m_Pane.SetObj(Sptr<CObjBase>(new CObjPline));
    EXPECT_TRUE(m_Pane.GetObj().IsNull());
}

TEST_F(VariableStringPaneTest, LayoutDialogShowsTheRecordAndEnablesTheArcEditsWithTheBox)
{
    CFontPar par;
    par.m_GapType = 0;
    par.m_bReverse = true;
    // Built straight from a record: gap type 0 checks radio1031, and the arc edits stay disabled
    // until check1026 is ticked.
    CDlgFontSet dlg(m_Txt, par);
    EXPECT_FALSE(Child<QLineEdit>(dlg, "edit1025")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(dlg, "edit1029")->isEnabled());
    EXPECT_TRUE(dlg.findChild<QRadioButton*>("radio1031")->isChecked());
    EXPECT_EQ(Child<QComboBox>(dlg, "combo1027")->currentIndex(), 1);
    EXPECT_EQ(Child<QComboBox>(dlg, "combo1028")->itemText(1), "外向");
    Child<QCheckBox>(dlg, "check1026")->click();
    EXPECT_TRUE(Child<QLineEdit>(dlg, "edit1025")->isEnabled());
    EXPECT_TRUE(dlg.GetPar().m_bArcText);
    dlg.findChild<QRadioButton*>("radio1032")->click();
    EXPECT_EQ(dlg.GetPar().m_GapType, 1);
    // Cancel records nothing.
    Click(dlg, "button2");
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 0u);
}

TEST_F(VariableStringPaneTest, EmptyFixedItemAddsNothingButCountsAsOk)
{
    CVariableString vs;
    CDlgValStrFixed dlg(vs, true, -1);
    // When adding, the fixed-text dialog starts from "TEXT".
    EXPECT_EQ(Child<QLineEdit>(dlg, "edit1017")->text(), "TEXT");
    Child<QLineEdit>(dlg, "edit1017")->setText("");
    // An empty entry still accepts the dialog but adds no item.
    Click(dlg, "button1");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(vs.GetItemCnt(), 0);
}

}  // namespace
