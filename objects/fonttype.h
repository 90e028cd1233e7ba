#pragma once
// Fonts that turn one character into stroke points: the installed TrueType faces, the single-line stroke
// fonts (.sl files in the program folder's font folder) and the barcode symbologies (which draw nothing).
// The font manager g_FontTypeMgr holds the three types, the current type and, in each type, the current
// font. Main thread only.
#include "core/drawcontext.h"
#include "core/sptr.h"

#include <string>
#include <utility>
#include <vector>

// One stroke point in font units, y growing upwards; the flag true lifts the pen before the point, so the
// point starts a new stroke.
using CStrokePt = std::pair<CPoint, bool>;
using CStrokePtList = std::vector<CStrokePt>;

// The combo box a font list is shown in (the dialogs implement it on their widgets).
class CComboList {
public:
    virtual ~CComboList() = default;
    virtual void ResetContent() = 0;
    virtual void InsertString(int idx, const std::string& text) = 0;
    virtual void SetCurSel(int idx) = 0;
};

class CFontType {
public:
    virtual ~CFontType() = default;
    // Fills the list of item names.
    virtual void LoadFontList() {}
    // Appends the strokes of one character (its GBK bytes: one byte, or two) in the current font.
    virtual void GetCharPts(const std::string& gbkChar, CStrokePtList& pts) { (void)gbkChar; (void)pts; }
    // The current item's value: its index (the barcode type: its symbology code).
    virtual int GetCurSel() const { return m_CurIdx; }
    virtual std::string GetTypeName() const { return ""; }

    // The current item's name; empty when the index is out of range.
    std::string GetCurFontName() const;
    // Makes the first item of exactly this name current; false (current kept) when none has it.
    bool SelectFontByName(const std::string& name);
    // Inserts every item at its index, then selects the current one; does not empty the combo first.
    void FillComboBox(CComboList& combo) const;
    void SetCurIdx(int idx) { m_CurIdx = idx; }
    int GetCurIdx() const { return m_CurIdx; }
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }

protected:
    bool IsValidIdx(int idx) const { return idx >= 0 && idx < static_cast<int>(m_FontNames.size()); }

    int m_CurIdx = 0;
    std::vector<std::string> m_FontNames;
};

// The outline faces installed for simplified Chinese. A glyph is the face's outline at a cell height of
// 1000 units, the cell's top left corner at the origin, y turned to grow upwards.
class CFontTrueType : public CFontType {
public:
    void LoadFontList() override;
    void GetCharPts(const std::string& gbkChar, CStrokePtList& pts) override;
    std::string GetTypeName() const override { return "FontTrueType"; }
    // Turns y of every point round (font paths grow downwards, strokes upwards).
    static void InvertY(CStrokePtList& pts);
};

// Face names as the system lists them (vertical variants included), filled by CFontTrueType::LoadFontList.
extern std::vector<std::string> g_TrueTypeFontNames;

// Single-line stroke fonts: the .sl and .SL files of the font folder. A glyph is chosen by the first byte of
// the character.
class CFontDorvi : public CFontType {
public:
    void LoadFontList() override;
    void GetCharPts(const std::string& gbkChar, CStrokePtList& pts) override;
    std::string GetTypeName() const override { return "FontDorvi"; }
    // Decodes the glyph of byte code c from a whole .sl file. An index entry that is 0 or points past the
    // file gives no points; an operand past the end stops the glyph with the points decoded so far.
    static void ReadGlyph(const std::vector<unsigned char>& file, unsigned char c, CStrokePtList& pts);
};

// The two-dimensional symbologies; they have no strokes.
class CFontBarcode : public CFontType {
public:
    void LoadFontList() override;
    // 71 DataMatrix, 58 QRCode, 57 MAXICODE; 0 when the index is out of range.
    int GetCurSel() const override;
    std::string GetTypeName() const override { return "FontBarcode"; }

private:
    std::vector<std::pair<std::string, int>> m_Codes;
};

class CFontTypeMgr {
public:
    // Creates the TrueType, single-line and barcode types in this order, each listing its fonts as it is
    // added; the first becomes current. Runs once at start-up; a second run builds the lists anew.
    void CreatFontTypes();
    void AddFontType(const Sptr<CFontType>& type) { m_FontTypes.push_back(type); }
    bool IsValidTypeIndex(int idx) const { return idx >= 0 && idx < static_cast<int>(m_FontTypes.size()); }
    // Empties the combo, inserts every type name at its index, selects the current type.
    void FillTypeCombo(CComboList& combo) const;
    // Empties the combo, then the current type's fonts.
    void FillFontCombo(CComboList& combo) const;
    void SetCurTypeIndex(int idx) { m_CurTypeIdx = idx; }
    int GetCurTypeIndex() const { return m_CurTypeIdx; }
    // The current type's current font index (no range test).
    void SetCurFontIndex(int idx);
    std::string GetCurTypeName() const;
    std::string GetCurFontName() const;
    // The first type of this name that lists the font becomes current, with that font; else nothing changes.
    void SelectFont(const std::string& typeName, const std::string& fontName);
    // The current type's strokes of the character; nothing without a valid current type.
    void GetCharPts(const std::string& gbkChar, CStrokePtList& pts);
    // The current type; null without a valid current type.
    CFontType* GetCurType() const;
    // The program folder's font folder followed by the file name.
    static std::string GetFontFilePath(const std::string& fileName);
    // Drops every type (tests build the list anew).
    void Clear();

private:
    int m_CurTypeIdx = 0;
    std::vector<Sptr<CFontType>> m_FontTypes;
};

extern CFontTypeMgr g_FontTypeMgr;
CFontTypeMgr& GetFontTypeMgr();
