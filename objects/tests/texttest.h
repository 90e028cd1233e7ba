#pragma once
// Fixture of the font, text, barcode and fill tests: a fresh program folder (with a font folder for .sl
// files), the log, the hatch generator, a box-glyph font provider that layout tests can predict, and the
// font manager built on it.
#include "objects/fonttype.h"
#include "objects/objfill.h"
#include "objects/tests/drawingtest.h"
#include "objects/tests/fontfakes.h"
#include "objects/tests/objtest.h"
#include "platform/font/fontoutline.h"
#include "platform/system/gbkcodec.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CTextTest : public CDrawingTest {
protected:
    void SetUp() override
    {
        CDrawingTest::SetUp();
        m_Dir.WriteBytes("font/test.sl", TestSlFont());
        SetFontOutlineProvider(&m_Fonts);
        m_pFill = std::make_unique<CObjFillScope>();
        GetFontTypeMgr().Clear();
        GetFontTypeMgr().CreatFontTypes();
        GetFontTypeMgr().SelectFont("FontTrueType", "Box Sans");
    }
    void TearDown() override
    {
        GetFontTypeMgr().Clear();
        m_pFill.reset();
        SetFontOutlineProvider(nullptr);
        CDrawingTest::TearDown();
    }

    static std::string Gbk(const std::string& utf8) { return Utf8ToGbk(utf8); }

    CBoxFontProvider m_Fonts;
    std::unique_ptr<CObjFillScope> m_pFill;
};

inline void ExpectNearRect(const DbRect& expected, const DbRect& actual, double tol = 1e-6)
{
    EXPECT_NEAR(expected.left, actual.left, tol);
    EXPECT_NEAR(expected.right, actual.right, tol);
    EXPECT_NEAR(expected.top, actual.top, tol);
    EXPECT_NEAR(expected.bottom, actual.bottom, tol);
}
