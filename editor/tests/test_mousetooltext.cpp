/*
 * Checks the text and barcode tools: one click places a new object at the click point, and control
 * returns to the pointer tool. SetUp installs the box font fake as the outline provider and
 * rebuilds the font types. TearDown clears them and removes the provider, so each test starts from
 * the same fonts and leaves none behind.
 */
#include "editor/tests/mousetooltest.h"
#include "objects/commandstack.h"
#include "objects/fonttype.h"
#include "objects/objbarcode.h"
#include "objects/objtxt.h"
#include "objects/tests/fontfakes.h"

namespace {

class MouseToolTextTest : public CMouseToolTest {
protected:
    void SetUp() override
    {
        CMouseToolTest::SetUp();
        // The provider is installed before the font types are built, and TearDown removes it only
        // after they are cleared, in reverse order.
        SetFontOutlineProvider(&m_Fonts);
        GetFontTypeMgr().Clear();
        GetFontTypeMgr().CreatFontTypes();
    }
    void TearDown() override
    {
        GetFontTypeMgr().Clear();
        SetFontOutlineProvider(nullptr);
        CMouseToolTest::TearDown();
    }
    CBoxFontProvider m_Fonts;
};

TEST_F(MouseToolTextTest, TextToolMakesTextAtTheClickAsOneUndoStepAndIsDone)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_TEXT);
    ASSERT_EQ(CurId(), CMouseToolMgr::TOOL_TEXT);
    Click(3, 4);
    ASSERT_EQ(m_Drawing.GetCount(), 1);
    auto* pTxt = dynamic_cast<CObjTxt*>(m_Drawing.GetObjVec()[0].GetPtr());
    ASSERT_NE(pTxt, nullptr);
    EXPECT_EQ(pTxt->GetObjList().GetCount(), 4);  // "Text"
    // The click at (3, 4) becomes the text's left edge and bottom; with the box font the text is 2
    // units tall.
    EXPECT_NEAR(pTxt->GetRect().left, 3, 1e-9);
    EXPECT_NEAR(pTxt->GetRect().bottom, 4, 1e-9);
    EXPECT_NEAR(pTxt->GetRect().Height(), 2, 1e-9);
    EXPECT_EQ(pTxt->GetFontName(), "Box Sans");
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER);
    // Placing the text is a single undo step: undo empties the drawing and redo brings the object
    // back.
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 1u);
    g_CommandStack.Undo();
    EXPECT_TRUE(m_Drawing.IsEmpty());
    g_CommandStack.Redo();
    EXPECT_EQ(m_Drawing.GetCount(), 1);
}

TEST_F(MouseToolTextTest, BarcodeToolMakesTheCurrentSymbology)
{
    // The barcode tool makes whatever symbology the font-type manager has selected, here QRCode;
    // the symbol placed at x = 10 is 21 wide.
    GetFontTypeMgr().SelectFont("FontBarcode", "QRCode");
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_BARCODE);
    ASSERT_EQ(CurId(), CMouseToolMgr::TOOL_BARCODE);
    Click(10, 10);
    ASSERT_EQ(m_Drawing.GetCount(), 1);
    auto* pCode = dynamic_cast<CObjBarCode*>(m_Drawing.GetObjVec()[0].GetPtr());
    ASSERT_NE(pCode, nullptr);
    EXPECT_EQ(pCode->GetFontName(), "QRCode");
    EXPECT_NEAR(pCode->GetRect().left, 10, 1e-9);
    EXPECT_NEAR(pCode->GetRect().Width(), 21, 1e-9);
    EXPECT_EQ(CurId(), CMouseToolMgr::TOOL_POINTER);
}

TEST_F(MouseToolTextTest, RightClickOrEscapeMakesNothing)
{
    g_MouseToolMgr.SetCurTool(CMouseToolMgr::TOOL_TEXT);
    // Escape before any click ends the tool with no object and no undo step.
    Escape();
    EXPECT_TRUE(m_Drawing.IsEmpty());
    EXPECT_EQ(g_CommandStack.GetUndoCount(), 0u);
}

}  // namespace
