/*
 * Tests how a text object turns a string and a font into one child object per character, and
 * checks the bytes, boxes and first stroke directions of those children. The fixture builds a text
 * through the same setters as interactive creation. It then reads the children back through
 * GetObjList, so each check sees only what Update produced. The cases cover spacing modes, reverse
 * order with multi-byte GBK characters, arc and mirrored layout, flat glyphs, rebuilds after
 * transforms, serial-number copies, refilling, single-line fonts and falling back from an unknown
 * font. The last test installs a FreeType outline provider into the global font manager and clears
 * both again before it ends.
 */
#include "objects/objchar.h"
#include "objects/objstring.h"
#include "objects/objtxt.h"
#include "objects/tests/texttest.h"

#include <cmath>
#include <numbers>

namespace {

class ObjTxtTest : public CTextTest {
protected:
    // A text built as the text tool builds it, at (x, y).
    Sptr<CObjBase> MakeTxt(const std::string& utf8, double x = 0, double y = 0, CFontPar par = CFontPar())
    {
        // Ownership passes to obj at once, and pTxt keeps the derived type for the text-only
        // setters that follow.
        auto* pTxt = new CObjTxt;
        Sptr<CObjBase> obj(pTxt);
        pTxt->SetBasePt(x, y);
        pTxt->SetCurFont();
        CVariableString vs;
        vs.SetText(utf8);
        pTxt->SetVariableString(vs);
        pTxt->SetFontPar(par);
        // Update is the step that builds the character children from the stored string, font and
        // parameters. Later tests change a parameter and call Update again to rebuild.
        pTxt->Update();
        return obj;
    }
    // dynamic_cast to a reference throws std::bad_cast when obj is not a text, so a wrong object
    // fails the test with an exception rather than a null dereference.
    static CObjTxt& Txt(const Sptr<CObjBase>& obj) { return dynamic_cast<CObjTxt&>(*obj); }
    // Returns a reference into the text's own child vector, so it is only valid while obj holds
    // the text.
    static std::vector<Sptr<CObjBase>>& Chars(const Sptr<CObjBase>& obj) { return Txt(obj).GetObjList().GetObjVec(); }
    // The characters' bytes joined.
    static std::string GbkOf(const Sptr<CObjBase>& obj)
    {
        std::string text;
        for (const Sptr<CObjBase>& ch : Chars(obj))
            text += dynamic_cast<CObjChar&>(*ch).GetChar();
        return text;
    }
    // Direction in degrees of the first stroke segment of character i.
    static double FirstSegmentAngle(const Sptr<CObjBase>& obj, size_t i)
    {
        auto& ch = dynamic_cast<CObjChar&>(*Chars(obj)[i]);
        // Requires the character's first stroke to have at least two points.
        const auto& pts = ch.GetObjList().GetObjVec().front()->GetPtList().GetPts();
        // The angle comes back in degrees, as the tests compare it with 30, 0, -30 and 90.
        return CalLineAngle(pts[0].GetPt(), pts[1].GetPt());
    }
};

TEST_F(ObjTxtTest, NewTextReadsTextTwoMillimetresHighOnTheClickedPoint)
{
    auto* pTxt = new CObjTxt;
    Sptr<CObjBase> obj(pTxt);
    pTxt->SetBasePt(5, 5);
    pTxt->SetCurFont();
    pTxt->Update();
    // With no variable string set, the new text shows the default "Text" in the currently selected
    // font.
    EXPECT_EQ(GbkOf(obj), "Text");
    EXPECT_EQ(pTxt->GetFontType(), "FontTrueType");
    EXPECT_EQ(pTxt->GetFontName(), "Box Sans");
    // Widths 700, 400, 300, 400 units at 2 / 800 mm a unit, 1 mm apart.
    ExpectNearRect(DbRect(5, 5 + 1.75 + 1 + 1 + 0.75 + 1 + 1 + 1, 7, 5), obj->GetRect());
    // The right edge traced: 5 + 1.75 + 1 + 0.75 + 1 from the widths, plus three 1 mm gaps, gives
    // 12.5. The top is the clicked y plus the 2 mm height.
    EXPECT_EQ(obj->GetType(), 5);
    EXPECT_EQ(obj->GetTypeName(), "字符串");
    EXPECT_EQ(Chars(obj)[0]->GetType(), 8);
    EXPECT_EQ(Chars(obj)[0]->GetTypeName(), "字符");
}

TEST_F(ObjTxtTest, SpaceIsTheSquarePlaceholder)
{
    Sptr<CObjBase> obj = MakeTxt("A B");
    ASSERT_EQ(Chars(obj).size(), 3u);
    auto& space = dynamic_cast<CObjChar&>(*Chars(obj)[1]);
    // The space gets one stroke of five points instead of an empty character, so it still has a
    // box to lay out.
    ASSERT_EQ(space.GetObjList().GetCount(), 1);
    EXPECT_EQ(space.GetObjList().GetObjVec()[0]->GetPtCnt(), 5);
    // The square (100 units) and the letters (800 units, 100 below the cell top) share one height of 2 mm.
    EXPECT_NEAR(obj->GetRect().Height(), 2.0, 1e-9);
    // A 100 unit square comes out 0.2 mm high, so the shared 2 mm height here spans 1000 units.
    EXPECT_NEAR(Chars(obj)[1]->GetRect().Height(), 0.2, 1e-9);
}

TEST_F(ObjTxtTest, ReverseOrderKeepsEachCharactersBytes)
{
    CFontPar par;
    par.m_bReverse = true;
    // Reversing swaps whole characters and keeps the bytes inside each one in order: "ab中" becomes
    // "中ba", not a byte-wise reversal.
    EXPECT_EQ(GbkOf(MakeTxt("ab中", 0, 0, par)), Gbk("中ba"));
    // A GBK character outside GB2312 (lead 0x81) is one character too.
    EXPECT_EQ(CObjTxt::ReverseText(Gbk("a丂b")), Gbk("b丂a"));
    EXPECT_EQ(SplitGbkChars(Gbk("丂a中")).size(), 3u);
    // A lone lead byte at the end is a character of its own.
    EXPECT_EQ(SplitGbkChars(std::string("a\xB0")), (std::vector<std::string>{"a", "\xB0"}));
}

TEST_F(ObjTxtTest, SpacingByGapTypeAndDirection)
{
    struct Case {
        int gapType;
        bool bVertical;
    };
    // Gap type 1 measures the gap from one box edge to the next, and gap type 0 measures it
    // between box centres. Each type is tried in horizontal and vertical layout.
    for (const Case& c : {Case{1, false}, Case{0, false}, Case{1, true}, Case{0, true}}) {
        CFontPar par;
        par.m_GapType = c.gapType;
        par.m_bVertical = c.bVertical;
        par.m_CharGap = 1.0;
        Sptr<CObjBase> obj = MakeTxt("Aab", 0, 0, par);
        const auto& chars = Chars(obj);
        ASSERT_EQ(chars.size(), 3u);
        for (size_t i = 1; i < chars.size(); ++i) {
            const DbRect p = chars[i - 1]->GetRect(), q = chars[i]->GetRect();
            SCOPED_TRACE(testing::Message() << "gap " << c.gapType << " vertical " << c.bVertical << " char " << i);
            if (c.bVertical) {
                // Vertical text stacks downward with the left edges aligned, so the gap is the
                // previous bottom minus the next top, or the difference of the centre y values.
                EXPECT_NEAR(q.left, p.left, 1e-9);
                EXPECT_NEAR(c.gapType == 1 ? p.bottom - q.top : p.GetCenterPt().y - q.GetCenterPt().y, 1.0, 1e-9);
            } else {
                // Horizontal text keeps the bottoms aligned, so with gap type 1 and a gap of 1 the
                // next left edge is the previous right edge plus 1.
                EXPECT_NEAR(q.bottom, p.bottom, 1e-9);
                EXPECT_NEAR(c.gapType == 1 ? q.left - p.right : q.GetCenterPt().x - p.GetCenterPt().x, 1.0, 1e-9);
            }
        }
        // Wide characters 1 mm apart by their centres overlap.
        if (c.gapType == 0 && !c.bVertical) {
            EXPECT_LT(chars[2]->GetRect().left, chars[1]->GetRect().right);
        }
    }
}

TEST_F(ObjTxtTest, ArcTurnsCharactersByTheirDistanceFromTheMiddle)
{
    CFontPar par;
    par.m_bArcText = true;
    par.m_ArcRadius = 12;
    par.m_GapType = 0;
    // The centres are 2π mm apart on a radius of 12, so each step turns 2π / 12 rad, which is 30°.
    // The outer characters lean +30° and -30°, and the middle one stays upright.
    par.m_CharGap = 2 * std::numbers::pi;
    Sptr<CObjBase> obj = MakeTxt("AAA", 0, 0, par);
    EXPECT_NEAR(FirstSegmentAngle(obj, 0), 30.0, 1e-6);
    EXPECT_NEAR(FirstSegmentAngle(obj, 1), 0.0, 1e-6);
    EXPECT_NEAR(FirstSegmentAngle(obj, 2), -30.0, 1e-6);
    // The middle character stands on top: its box bottom is the text's top-of-circle line.
    const double middleBottom = Chars(obj)[1]->GetRect().bottom;
    // The outer characters sit lower down the circle, so the middle box bottom is above theirs.
    EXPECT_GT(middleBottom, Chars(obj)[0]->GetRect().bottom);
}

TEST_F(ObjTxtTest, ArcRadiusOfZeroOrLessLeavesTheTextStraight)
{
    const DbRect straight = MakeTxt("AB")->GetRect();
    // A radius of zero, a negative radius and NaN (which is not positive) all give the same box
    // and upright strokes as plain straight text.
    for (double r : {0.0, -3.0, std::nan("")}) {
        CFontPar par;
        par.m_bArcText = true;
        par.m_ArcRadius = r;
        Sptr<CObjBase> obj = MakeTxt("AB", 0, 0, par);
        ExpectNearRect(straight, obj->GetRect());
        EXPECT_NEAR(FirstSegmentAngle(obj, 0), 0.0, 1e-9) << r;
    }
}

TEST_F(ObjTxtTest, OutwardWithoutArcMirrorsTopToBottom)
{
    CFontPar par;
    par.m_bOutward = true;
    // With outward set and no arc, the glyph is flipped vertically in place rather than bent round
    // a circle.
    Sptr<CObjBase> obj = MakeTxt("A", 0, 0, par);
    // The glyph's first segment is its top edge; mirrored it lies at the bottom.
    auto& ch = dynamic_cast<CObjChar&>(*Chars(obj)[0]);
    const Dbxy first = ch.GetObjList().GetObjVec()[0]->GetPtList().GetPts()[0].GetPt();
    EXPECT_NEAR(first.y, obj->GetRect().bottom, 1e-9);
}

TEST_F(ObjTxtTest, FlatTextScalesByItsWidthWithoutNaN)
{
    // An underscore glyph has zero height, so it cannot be scaled to the 2 mm height. Its width
    // sets the scale instead, and the test checks that the coordinates stay finite.
    Sptr<CObjBase> obj = MakeTxt("__");
    const DbRect box = obj->GetRect();
    EXPECT_TRUE(std::isfinite(box.left) && std::isfinite(box.right) && std::isfinite(box.top));
    EXPECT_NEAR(Chars(obj)[0]->GetRect().Width(), 2.0, 1e-9);
    EXPECT_NEAR(box.Height(), 0.0, 1e-9);
    // One flat character beside a tall one is stretched along x only.
    Sptr<CObjBase> mixed = MakeTxt("A_");
    EXPECT_NEAR(Chars(mixed)[1]->GetRect().Height(), 0.0, 1e-9);
    // 500 units at 2 / 800 mm a unit is 1.25 mm wide, the same scale as the tall letter beside it.
    EXPECT_NEAR(Chars(mixed)[1]->GetRect().Width(), 500 * 2.0 / 800, 1e-9);
}

TEST_F(ObjTxtTest, RebuildKeepsAMovedAndTurnedTextInPlace)
{
    Sptr<CObjBase> obj = MakeTxt("AB", 1, 1);
    CTransformPar move;
    move.m_Type = CTransformPar::MOVE;
    move.m_Offset_x = 3;
    move.m_Offset_y = 4;
    // The base (1, 1) moved by (3, 4) puts the lower left corner at (4, 5), which the turn then
    // uses as its centre.
    obj->Transform(move);
    CTransformPar turn;
    turn.m_Type = CTransformPar::ROTATE;
    turn.m_BasePt = Dbxy(4, 5);
    turn.m_Angle = 90;
    obj->Transform(turn);
    const DbRect before = obj->GetRect();
    // A rebuild re-creates the characters from the font, and it must re-apply the move and the
    // turn so the box does not jump back to the origin.
    Txt(obj).Update();
    ExpectNearRect(before, obj->GetRect());
    EXPECT_NEAR(FirstSegmentAngle(obj, 0), 90.0, 1e-9);
    // Turned 90° counter-clockwise, the text runs upward from (4, 5) and its height extends to the
    // left, so its right edge stays at x = 4.
    EXPECT_NEAR(obj->GetRect().right, 4.0, 1e-9);  // turned about its lower left corner (4, 5)
}

TEST_F(ObjTxtTest, CopyTakesTheNextSerialNumberAndRebuildsKeepTheirs)
{
    auto* pTxt = new CObjTxt;
    Sptr<CObjBase> obj(pTxt);
    pTxt->SetCurFont();
    CVariableString vs;
    vs.SetVariable(true);
    // The serial number starts at 5 with a maximum of 9, and it is the only item of the variable
    // string.
    auto* pSn = new CValStrSN;
    pSn->m_Cur = 5;
    pSn->m_Max = 9;
    vs.AddItem(pSn);
    pTxt->SetVariableString(vs);
    pTxt->Update();
    EXPECT_EQ(GbkOf(obj), "5");
    // A second Update on the same object shows 5 again and does not advance the number.
    pTxt->Update();
    EXPECT_EQ(GbkOf(obj), "5");
    // Each clone shows one more than the text it was cloned from, and the source keeps its own
    // value: 5 gives 6, and the clone of that gives 7.
    Sptr<CObjBase> copy(obj->Clone());
    EXPECT_EQ(GbkOf(copy), "6");
    EXPECT_EQ(GbkOf(obj), "5");
    Sptr<CObjBase> copy2(copy->Clone());
    EXPECT_EQ(GbkOf(copy2), "7");
}

TEST_F(ObjTxtTest, RebuiltTextIsFilledAgain)
{
    Sptr<CObjBase> obj = MakeTxt("AB");
    CFillPar fill;
    fill.m_bFill = true;
    fill.m_LineGap = 0.1;
    fill.m_Angle = 0;
    // The fill is set on the whole text, and the check below finds fill lines on each character
    // child.
    obj->CreatFill(fill);
    EXPECT_TRUE(obj->GetFillPar().m_bFill);
    EXPECT_FALSE(Chars(obj)[0]->GetFillLines().empty());
    CFontPar par;
    par.m_CharHeight = 4;
    Txt(obj).SetFontPar(par);
    Txt(obj).Update();
    // 4 mm high boxes at 0.1 mm: the 4 mm sides are crossed by about 40 lines.
    EXPECT_GE(Chars(obj)[0]->GetFillLines().size(), 38u);
    // After the rebuild the fill lines sit on the new characters, and the text itself holds none.
    EXPECT_TRUE(obj->GetFillLines().empty());
}

TEST_F(ObjTxtTest, SingleLineFontStrokesAndTheFontSelectionComesBack)
{
    // The single-line font is selected only while the text is made. The text keeps that font, and
    // the later Update must not leave it as the manager's selection.
    GetFontTypeMgr().SelectFont("FontDorvi", "test.sl");
    Sptr<CObjBase> obj = MakeTxt("1L-");
    GetFontTypeMgr().SelectFont("FontTrueType", "Box Serif");
    Txt(obj).Update();
    // After rebuilding with its own font, the text puts back the selection that was current before
    // the Update.
    EXPECT_EQ(GetFontTypeMgr().GetCurTypeName(), "FontTrueType");
    EXPECT_EQ(GetFontTypeMgr().GetCurFontName(), "Box Serif");
    ASSERT_EQ(Chars(obj).size(), 3u);
    auto strokes = [&](size_t i) { return dynamic_cast<CObjChar&>(*Chars(obj)[i]).GetObjList().GetCount(); };
    EXPECT_EQ(strokes(0), 1);
    EXPECT_EQ(strokes(1), 1);
    EXPECT_NEAR(Chars(obj)[1]->GetRect().Height(), 2.0, 1e-9);
    // A single-line "1" is one vertical stroke, so its box has zero width.
    EXPECT_NEAR(Chars(obj)[0]->GetRect().Width(), 0.0, 1e-9);
}

TEST_F(ObjTxtTest, UnknownFontKeepsTheCurrentOne)
{
    Sptr<CObjBase> obj = MakeTxt("A");
    Txt(obj).SetFontType("FontTrueType");
    // A font name that is not installed still rebuilds, using the current font: a five-point
    // outline 300 units wide, which is 0.75 mm.
    Txt(obj).SetFontName("Gone");
    Txt(obj).Update();
    ASSERT_EQ(Chars(obj).size(), 1u);
    EXPECT_EQ(dynamic_cast<CObjChar&>(*Chars(obj)[0]).GetObjList().GetObjVec()[0]->GetPtCnt(), 5);
    EXPECT_NEAR(obj->GetRect().Width(), 300 * 2.0 / 800, 1e-9);
}

TEST_F(ObjTxtTest, CharacterPointsBecomeStrokesAndShortOnesGo)
{
    CObjChar ch("x");
    // Each pair is a point and a flag. A true flag opens a new stroke, and false points continue
    // the current one, giving [(0,0),(5,0)] and [(9,9),(1,1),(2,2)].
    ch.CreatByPts({{CPoint{0, 0}, true}, {CPoint{5, 0}, false}, {CPoint{9, 9}, true}, {CPoint{1, 1}, false},
                   {CPoint{2, 2}, false}, {CPoint{7, 7}, true}, {CPoint{8, 8}, true}});
    // The last pen-up point goes; (7, 7) opens a stroke of one point, which is removed.
    ASSERT_EQ(ch.GetObjList().GetCount(), 2);
    EXPECT_EQ(ch.GetObjList().GetObjVec()[1]->GetPtCnt(), 3);
    CObjChar lone("y");
    lone.CreatByPts({{CPoint{3, 3}, false}, {CPoint{4, 4}, false}});
    // With no point that opens a stroke, no stroke is built at all.
    EXPECT_EQ(lone.GetObjList().GetCount(), 0);
}

TEST(ObjTxtTrueType, ZenHeiTextIsExactlyTheCharacterHeight)
{
    CFreeTypeFontProvider provider;
    // If this assertion fails, the provider has not been installed yet, so leaving the test there
    // leaves no global state behind.
    ASSERT_TRUE(provider.AddFontFile("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"));
    SetFontOutlineProvider(&provider);
    GetFontTypeMgr().Clear();
    GetFontTypeMgr().CreatFontTypes();
    GetFontTypeMgr().SelectFont("FontTrueType", "WenQuanYi Zen Hei");
    CObjTxt txt;
    txt.SetBasePt(10, 20);
    txt.SetCurFont();
    txt.Update();
    const DbRect box = txt.GetRect();
    // With real glyph outlines, the default text is exactly 2 mm high and its lower left corner
    // sits on the base point (10, 20).
    EXPECT_NEAR(box.Height(), 2.0, 1e-9);
    EXPECT_NEAR(box.left, 10.0, 1e-9);
    EXPECT_NEAR(box.bottom, 20.0, 1e-9);
    EXPECT_EQ(txt.GetObjList().GetCount(), 4);
    // These resets run even when an EXPECT above fails, because those checks are non-fatal.
    // Without them, later tests would see this provider and font list.
    GetFontTypeMgr().Clear();
    SetFontOutlineProvider(nullptr);
}

}  // namespace
