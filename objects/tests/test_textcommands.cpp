/*
 * Tests the undoable font and string edit commands on a text object, and how text is saved to and
 * loaded from a template file. The fixture builds a variable text whose only item is a serial
 * number. It adds the text to the drawing and selects a separate polyline, so each test can check
 * that a command acts on the object it is given rather than on the selection. Edits go through
 * RecordFontEdit and RecordStringEdit, which put a command on g_CommandStack. The tests then undo
 * and redo it and compare the laid-out characters and the bounding height. The last test compares
 * a saved file byte for byte and reads it back.
 */
#include "objects/commandmodifi.h"
#include "objects/commandstack.h"
#include "objects/objchar.h"
#include "objects/objpline.h"
#include "objects/objtxt.h"
#include "objects/taggedfile.h"
#include "objects/tests/texttest.h"

namespace {

class TextCommandTest : public CTextTest {
protected:
    void SetUp() override
    {
        CTextTest::SetUp();
        // The stack is emptied first so every undo count a test checks starts from zero.
        g_CommandStack.ClearAll();
        auto* pTxt = new CObjTxt;
        // The shared pointer takes ownership; pTxt is kept only to call the text's own methods
        // during set-up.
        m_Txt = Sptr<CObjBase>(pTxt);
        pTxt->SetCurFont();
        CVariableString vs;
        vs.SetVariable(true);
        auto* pSn = new CValStrSN;
        // A maximum of 99 pads the number to two digits, so the text reads "05", the value the
        // tests compare against.
        pSn->m_Cur = 5;
        pSn->m_Max = 99;
        vs.AddItem(pSn);
        pTxt->SetVariableString(vs);
        // Update lays out the character children that Text() and GetRect read; without it the
        // checks would see no glyphs.
        pTxt->Update();
        Drawing().AddObj(m_Txt);
        // Another object is the selection.
        m_Other = Sptr<CObjBase>(MakePline({{0, 0}, {1, 1}}));
        Drawing().AddObj(m_Other);
        m_Other->SetSelected(true);
    }
    void TearDown() override
    {
        // The history is emptied before the drawing so commands from this test cannot run against
        // the next test's objects.
        g_CommandStack.ClearAll();
        Drawing().Clear();
        CTextTest::TearDown();
    }
    CObjTxt& Txt() { return dynamic_cast<CObjTxt&>(*m_Txt); }
    // Concatenates the character of each child of the text in list order; the reference
    // dynamic_cast throws std::bad_cast if a child is not a CObjChar.
    std::string Text()
    {
        std::string text;
        for (const Sptr<CObjBase>& ch : Txt().GetObjList().GetObjVec())
            text += dynamic_cast<CObjChar&>(*ch).GetChar();
        return text;
    }

    Sptr<CObjBase> m_Txt;
    Sptr<CObjBase> m_Other;
};

TEST_F(TextCommandTest, FontEditActsOnTheEditedTextWhateverIsSelectedAndUndoes)
{
    const CFontPar old = Txt().GetFontPar();
    CFontPar tall = old;
    tall.m_CharHeight = 5;
    // The fixture's text is 2 high (see the undo check), so a height of 5 makes the change visible
    // in GetRect.
    ASSERT_TRUE(RecordFontEdit(m_Txt, old, tall));
    EXPECT_NEAR(m_Txt->GetRect().Height(), 5, 1e-9);
    // The command is recorded once and applied at once; undo brings the height back to 2 and redo
    // brings it to 5 again.
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 1u);
    g_CommandStack.Undo();
    EXPECT_NEAR(m_Txt->GetRect().Height(), 2, 1e-9);
    g_CommandStack.Redo();
    EXPECT_NEAR(m_Txt->GetRect().Height(), 5, 1e-9);
    // The selected polyline is untouched; the serial number kept its value through it all.
    EXPECT_EQ(m_Other->GetPtCnt(), 2);
    EXPECT_EQ(Text(), "05");
}

TEST_F(TextCommandTest, StringEditKeepsTypedSerialNumbersThroughUndoAndRedo)
{
    const CStringPar old = Txt().GetStringPar();
    CStringPar edited = old;
    // The item belongs to the edited copy's list; undo later restores "05", which shows the old
    // record kept its own value of 5.
    auto* pSn = dynamic_cast<CValStrSN*>(edited.m_VariableString.GetItem(0));
    ASSERT_NE(pSn, nullptr);
    pSn->m_Cur = 42;
    auto* pFixed = new CValStrFixed;
    pFixed->SetStr("-");
    edited.m_VariableString.AddItem(pFixed);
    // 42 is padded to the two digits of 99, and the fixed "-" follows it, giving "42-".
    ASSERT_TRUE(RecordStringEdit(m_Txt, old, edited));
    EXPECT_EQ(Text(), "42-");
    g_CommandStack.Undo();
    EXPECT_EQ(Text(), "05");
    g_CommandStack.Redo();
    EXPECT_EQ(Text(), "42-");
    // A second undo and redo cycle checks that redo can be applied again and does not use up its
    // record.
    g_CommandStack.Undo();
    g_CommandStack.Redo();
    EXPECT_EQ(Text(), "42-");
    // The command's records were copies: editing them afterwards changes nothing.
    pSn->m_Cur = 77;
    g_CommandStack.Undo();
    g_CommandStack.Redo();
    EXPECT_EQ(Text(), "42-");
}

TEST_F(TextCommandTest, StringEditChangesTheFont)
{
    CStringPar edited = Txt().GetStringPar();
    // Selects the single-line font that the fixture writes as font/test.sl.
    edited.m_FontType = "FontDorvi";
    edited.m_FontName = "test.sl";
    ASSERT_TRUE(RecordStringEdit(m_Txt, Txt().GetStringPar(), edited));
    EXPECT_EQ(Txt().GetFontType(), "FontDorvi");
    // The single-line digits are 4 units high, scaled to 2 mm.
    EXPECT_NEAR(m_Txt->GetRect().Height(), 2, 1e-9);
    g_CommandStack.Undo();
    // Undo brings back the font type the fixture selected.
    EXPECT_EQ(Txt().GetFontType(), "FontTrueType");
}

TEST_F(TextCommandTest, CommandsOnOtherObjectsChangeNothingAndEmptyPointersRecordNothing)
{
    CFontPar tall;
    tall.m_CharHeight = 9;
    // Commands aimed at a non-text object are still recorded (both return true), but the polyline
    // keeps its two points.
    ASSERT_TRUE(RecordFontEdit(m_Other, CFontPar(), tall));
    ASSERT_TRUE(RecordStringEdit(m_Other, CStringPar(), CStringPar()));
    EXPECT_EQ(m_Other->GetPtCnt(), 2);
    // A null object records nothing, so the undo count stays at the two commands above.
    EXPECT_FALSE(RecordFontEdit(Sptr<CObjBase>(), CFontPar(), tall));
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 2u);
    auto* pCmd = new CCommandModifiFont;
    Sptr<CCommandBase> cmd(pCmd);
    // Redo on a command that was never given objects must return without effect.
    cmd->Redo();  // no objects: nothing happens
    EXPECT_EQ(pCmd->GetName(), "修改font");
    EXPECT_EQ(CCommandModifiString().GetName(), "修改string");
}

// The text "-" in the single-line test font: one stroke of 2 units, flat, scaled by its width to 2 mm.
TEST_F(CTextTest, TextIsSavedAsACompositeOfCharactersOfPolylines)
{
    // SetCurFont takes the manager's current font, so the font is selected before the text is
    // made.
    GetFontTypeMgr().SelectFont("FontDorvi", "test.sl");
    auto* pTxt = new CObjTxt;
    pTxt->SetCurFont();
    CVariableString vs;
    vs.SetText("-");
    pTxt->SetVariableString(vs);
    pTxt->Update();
    // The container is what SaveTemplateFile writes.
    GetObjContainer().AddNewObj(pTxt);
    ASSERT_TRUE(CTaggedFile().SaveTemplateFile(m_Dir.File("text.mak")));

    const std::string header = "00000000 06000000  01000000 08000000 %s000000  01000000 09000000 00000000"
                               "  04000000 40000000 00  ";
    // Builds a record header by replacing the first "%s" with the two given hex digits.
    auto head = [&header](const char* type) {
        std::string h = header;
        h.replace(h.find("%s"), 2, type);
        return h;
    };
    const std::string pline =
        head("01") +
        "00000000 0A000000  02000000 0C000000 0000000000000000  02000000 0D000000 0000000000000000"
        "  04000000 0E000000 01  00000000 0B000000"
        "  00000000 0A000000  02000000 0C000000 0000000000000040  02000000 0D000000 0000000000000000"
        "  04000000 0E000000 00  00000000 0B000000"
        "  02000000 3E000000 0000000000000000  02000000 3F000000 0000000000000000"
        "  00000000 07000000 ";
    // The text record is made of two headers with different type fields around the polyline
    // record, followed by two copies of its closing record.
    const std::string text = head("05") + head("08") + pline + "00000000 07000000 " + "00000000 07000000 ";
    std::string templates;
    // The 200 repeated pairs come before the object records in the expected file.
    for (int i = 0; i < 200; ++i)
        templates += "00000000 04000000 00000000 05000000 ";
    // 405 + 5 + 5 + 17 records = 432 (0x1B0)
    const Bytes expected = Hex("B0010000 00000000 01000000 01000000 03000000 14000000 " + templates +
                               "00000000 04000000 " + text + "00000000 05000000 00000000 02000000 ");
    EXPECT_EQ(m_Dir.ReadBytes("text.mak"), expected);

    // It reads back as composites holding the polyline.
    GetObjContainer().GetObjVec().Clear();
    CTaggedFile().LoadFile(m_Dir.File("text.mak"));
    ASSERT_EQ(Drawing().GetCount(), 1);
    EXPECT_EQ(Drawing().GetObjVec()[0]->GetType(), 4);
    std::vector<std::vector<Dbxy>> data;
    Drawing().GetObjVec()[0]->CollectPtData(data);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_TRUE(data[0][1] == Dbxy(2, 0));
    Drawing().Clear();
}

}  // namespace
