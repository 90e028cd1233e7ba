#pragma once
// One character of a text (type 8): a composite of polylines, one per stroke of its glyph in the current
// font, in font units until the text object scales it.
#include "objects/fonttype.h"
#include "objects/objcomposite.h"

#include <string>

class CObjChar : public CObjComposite {
public:
    // gbkChar: the character's GBK bytes (one byte, or two).
    explicit CObjChar(const std::string& gbkChar) : m_Char(gbkChar) {}

    std::string GetTypeName() const override { return "字符"; }
    CObjBase* Clone() const override { return new CObjChar(*this); }
    int GetType() const override { return OBJ_CHAR; }
    // A character scale (kind 5) stretches the character about the centre of its own box by the factor on
    // each axis; a flat axis stays as it is. Any other kind acts like on a composite.
    void Transform(const CTransformPar& par) override;

    // The strokes of the character in the font manager's current font.
    void CreatByFont();
    // A polyline per stroke; a glyph of fewer than two points becomes the placeholder square (0..100 units).
    void CreatByPts(const CStrokePtList& pts);
    const std::string& GetChar() const { return m_Char; }

protected:
    CObjChar(const CObjChar& other) = default;

private:
    void ScaleAboutCenter(double factor);

    std::string m_Char;
};
