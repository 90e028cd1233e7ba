/*
 * Turns the stored skin choice into a scheme file name when the form is built, and runs a one-shot
 * laser-sleep timer from times the caller passes in. VbVal reads the registry text as a number,
 * and SchemeFileOf maps that number to one of five scheme names. EnableLaserSleepTimer stamps the
 * start time. ServeTimers must then be called again and again, and it runs wake once the interval
 * has passed.
 */
#include "scan_engine/frmcom.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

double VbVal(const std::string& text)
{
    // Blanks are stripped first, so "1 2" reads as 12 and "& H1F" still reads as hexadecimal.
    std::string t;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n')
            t += c;
    if (t.size() > 1 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h' || t[1] == 'O' || t[1] == 'o')) {
        int base = (t[1] == 'H' || t[1] == 'h') ? 16 : 8;
        int64_t value = 0;
        for (size_t i = 2; i < t.size(); ++i) {
            // A character that is not a hex digit gets 99, which is at least either base and so
            // ends the number, as a digit 8 or 9 does in octal: "&O19" gives 1.
            int digit = std::isxdigit(static_cast<unsigned char>(t[i])) ? std::stoi(std::string(1, t[i]), nullptr, 16) : 99;
            if (digit >= base)
                break;
            value = value * base + digit;
        }
        return static_cast<double>(value);
    }
    std::string number;
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        number += t[i++];
    bool bPoint = false;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && !bPoint)) {
            bPoint = bPoint || c == '.';
            number += c;
        } else {
            break;
        }
    }
    // An exponent counts only when digits follow it: "1E" stays 1, while "1D2" becomes "1e2" for
    // strtod and gives 100.
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        std::string exponent = "e";
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-'))
            exponent += t[j++];
        size_t digits = j;
        while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j])))
            exponent += t[j++];
        if (j > digits)
            number += exponent;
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
