#pragma once
// What text and barcode objects share (type 7): a composite whose children are built from a variable text
// in a chosen font. The base point is where the object stands, the second point the way it runs.
#include "objects/objcomposite.h"
#include "objects/variablestring.h"

#include <string>

// The text content of a string object, copied whole (the items are cloned).
struct CStringPar {
    CVariableString m_VariableString;
    std::string m_FontType;  // "FontTrueType", "FontDorvi" or "FontBarcode"
    std::string m_FontName;  // a face name, an .sl file name or a symbology name
};

class CObjString : public CObjComposite {
public:
    CObjString() = default;

    int GetType() const override { return OBJ_STRING; }
    CObjBase* Clone() const override { return new CObjString(*this); }

    // The font manager's current type and font become the object's.
    void SetCurFont();
    void SetFontType(const std::string& name) { m_FontType = name; }
    void SetFontName(const std::string& name) { m_FontName = name; }
    const std::string& GetFontType() const { return m_FontType; }
    const std::string& GetFontName() const { return m_FontName; }
    void SetVariableString(const CVariableString& vs) { m_VariableString.Copy(vs); }
    void GetVariableString(CVariableString& out) const { out.Copy(m_VariableString); }
    CStringPar GetStringPar() const;
    // Content only; the caller rebuilds (Update).
    void SetStringPar(const CStringPar& par);

protected:
    // The copy's serial numbers move on by one step: a copy is the next piece.
    CObjString(const CObjString& other);
    // The text to build from, in GBK bytes.
    std::string ComposeGbkText();

    CVariableString m_VariableString;
    std::string m_FontType;
    std::string m_FontName;
};

// Splits GBK text into characters: a lead byte 0x81..0xFE with a trail byte 0x40..0xFE (not 0x7F) makes one
// two-byte character, any other byte one character.
std::vector<std::string> SplitGbkChars(const std::string& gbk);
