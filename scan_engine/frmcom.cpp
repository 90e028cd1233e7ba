#include "scan_engine/frmcom.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

double VbVal(const std::string& text)
{
    std::string number;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        number += text[i++];
    bool bPoint = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t')
            continue;
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && !bPoint)) {
            bPoint = bPoint || c == '.';
            number += c;
        } else {
            break;
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

std::string CFrmCom::SchemeFileOf(const CRegValue& skin)
{
    static const char* const kSchemes[] = {"NormalBlue.ini", "LightBlue.ini", "NormalAqua.ini", "NormalSilver.ini",
                                           "NormalBlack.ini"};
    double number = VbVal(RegValueText(skin));
    if (number < 0 || number > 4 || number != std::floor(number))
        number = 0;
    return kSchemes[static_cast<int>(number)];
}

CFrmCom::CFrmCom(const std::string& engineFolder)
{
    m_Registry.ClassKey = HKEY_CURRENT_USER;
    m_Registry.SectionKey = "Software\\vorkel\\用户注册";
    m_Registry.ValueKey = "Skin";
    m_Registry.ValueType = REG_SZ;
    m_SchemeFile = SchemeFileOf(m_Registry.GetValue());
    m_SkinFile = engineFolder + "/Office2007.cjstyles";
    m_Text.clear();
}

void CFrmCom::EnableLaserSleepTimer(bool bEnabled, int64_t nowMs)
{
    m_bLaserSleepEnabled = bEnabled;
    m_LaserSleepStartMs = nowMs;
}

void CFrmCom::ServeTimers(int64_t nowMs, const std::function<void()>& wake)
{
    if (!m_bLaserSleepEnabled || nowMs - m_LaserSleepStartMs < m_LaserSleepIntervalMs)
        return;
    wake();
    m_bLaserSleepEnabled = false;
}
