/*
 * Holds the text and font that a string object is built from. It converts the text to GBK bytes
 * and splits those bytes into characters for the builders.
 */
#include "objects/objstring.h"

#include "objects/fonttype.h"
#include "platform/system/gbkcodec.h"

CObjString::CObjString(const CObjString& other)
    : CObjComposite(other),
      m_VariableString(other.m_VariableString),
      m_FontType(other.m_FontType),
      m_FontName(other.m_FontName)
{
    m_VariableString.Increase();
}

void CObjString::SetCurFont()
{
    m_FontType = GetFontTypeMgr().GetCurTypeName();
    m_FontName = GetFontTypeMgr().GetCurFontName();
}

CStringPar CObjString::GetStringPar() const
{
    CStringPar par;
    par.m_VariableString = m_VariableString;
    par.m_FontType = m_FontType;
    par.m_FontName = m_FontName;
    return par;
}

void CObjString::SetStringPar(const CStringPar& par)
{
    SetVariableString(par.m_VariableString);
    m_FontType = par.m_FontType;
    m_FontName = par.m_FontName;
}

std::string CObjString::ComposeGbkText() { return Utf8ToGbk(m_VariableString.GetText()); }

std::vector<std::string> SplitGbkChars(const std::string& gbk)
{
    std::vector<std::string> chars;
    for (size_t i = 0; i < gbk.size();) {
        const auto lead = static_cast<unsigned char>(gbk[i]);
        // At the end of the text the trail counts as 0, so a final lead byte stands alone as one
        // character.
        const auto trail = i + 1 < gbk.size() ? static_cast<unsigned char>(gbk[i + 1]) : 0;
        const bool bPair = lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
        // Example: 0x81 0x7F gives two one-byte characters, because 0x7F never trails, while 0x81
        // 0x40 gives one.
        const size_t len = bPair ? 2 : 1;
        chars.push_back(gbk.substr(i, len));
        i += len;
    }
    return chars;
}
