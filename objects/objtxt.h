#pragma once
// A text (type 5): one character object per character of its composed text, laid out by its layout record
// (height, spacing, order, direction, arc) with the lower left corner on the base point, turned towards the
// second point. Every rebuild lays all characters out anew and fills them again with the object's fill.
#include "objects/objstring.h"

// Text layout, copied whole.
struct CFontPar {
    double m_CharHeight = 2.0;  // mm, height of the laid-out text
    double m_CharGap = 1.0;     // mm, between neighbouring characters (see m_GapType)
    double m_TiltAngle = 0.0;   // degrees; kept, not used by the layout
    double m_ArcRadius = 12.0;  // mm, radius of the arc layout
    double m_BaseAngle = 0.0;   // degrees; kept, not used by the layout
    int m_GapType = 1;          // 1: gap between the boxes; 0: distance between the box centres
    bool m_bReverse = false;    // characters in reverse order
    bool m_bOutward = false;    // characters mirrored top to bottom before the arc
    bool m_bArcText = false;    // baseline bent onto a circle
    bool m_bVertical = false;   // characters run downwards
};

class CObjTxt : public CObjString {
public:
    CObjTxt() = default;

    std::string GetTypeName() const override { return "字符串"; }
    // A rebuilt copy (its serial numbers one step on).
    CObjBase* Clone() const override { return new CObjTxt(*this); }
    int GetType() const override { return OBJ_TXT; }
    // Keeps the settings and fills each character.
    void CreatFill(CFillPar par) override;
    void ReCreat() override;

    const CFontPar& GetFontPar() const { return m_FontPar; }
    void SetFontPar(const CFontPar& par) { m_FontPar = par; }

    // The characters of GBK text in reverse order, each character's bytes kept in order.
    static std::string ReverseText(const std::string& gbk);

protected:
    CObjTxt(const CObjTxt& other);

private:
    void CreatChars(const std::string& gbk);
    void ScaleChars();
    void SpaceChars();
    void MirrorOutward();
    void ArcChars();
    void PlaceChars();

    CFontPar m_FontPar;
};
