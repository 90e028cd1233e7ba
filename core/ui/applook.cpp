/*
 * Maps each look id to a Qt style name and an optional window colour. GetAppLooks gives the menu
 * entries, while ApplyAppLook looks the id up in kStyles, makes that style (Fusion when it is
 * unavailable) and installs it with a palette derived from the style's standard one.
 */
#include "core/ui/applook.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

struct CLookStyle {
    int m_Id;
    const char* m_Style;
    QRgb m_Window;  // 0: the style's own palette
    bool m_bDark;
};

// Each look maps to a style with a window colour of the same family.
const CLookStyle kStyles[] = {
    {156, "Windows", 0, false},          {157, "Fusion", 0xFFF0F0F0, false}, {158, "Windows", 0xFFECE9D8, false},
    {159, "Fusion", 0xFFD5E3F7, false},  {160, "Fusion", 0xFFECE9D8, false}, {161, "Fusion", 0, false},
    {162, "Fusion", 0xFFC4DAF5, false},  {163, "Fusion", 0xFF454545, true},  {164, "Fusion", 0xFFDDE1E8, false},
    {165, "Fusion", 0xFFC9DFDF, false},  {166, "Fusion", 0xFFF0F0F0, false},
};

QPalette MakePalette(const CLookStyle& look, QStyle* pStyle)
{
    QPalette palette = pStyle->standardPalette();
    // A zero colour keeps the style's standard palette unchanged, as for looks 156 and 161.
    if (!look.m_Window)
        return palette;
    QColor window(look.m_Window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, window);
    // Only look 163 is dark: its text turns white, input fields get a background darker than the
    // window, and disabled text turns grey.
    if (look.m_bDark) {
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::ButtonText, Qt::white);
        palette.setColor(QPalette::Text, Qt::white);
        palette.setColor(QPalette::Base, window.darker(130));
        palette.setColor(QPalette::AlternateBase, window);
        palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::gray);
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::gray);
        palette.setColor(QPalette::Disabled, QPalette::Text, Qt::gray);
    }
    return palette;
}

}  // namespace

const std::vector<CAppLook>& GetAppLooks()
{
    // Built once on first use and returned by reference for the life of the program.
    static const std::vector<CAppLook> looks = {
        {156, "Windows 2000(&2)"}, {157, "Office XP(&X)"},     {158, "Windows XP(&W)"}, {159, "Office 2003(&3)"},
        {160, "Visual Studio 200&5"}, {161, "Visual Studio 200&8"}, {162, "蓝色样式(&B)"}, {163, "黑色样式(&L)"},
        {164, "银色样式(&S)"},     {165, "水绿色样式(&A)"},    {166, nullptr},
    };
    return looks;
}

// Only a range check, so 166 also counts as a look although it has no menu text.
bool IsAppLookId(int id) { return id >= kAppLookFirst && id <= kAppLookLast; }

void ApplyAppLook(int id)
{
    for (const CLookStyle& look : kStyles) {
        if (look.m_Id != id)
            continue;
        QStyle* pStyle = QStyleFactory::create(look.m_Style);
        // A style name that the platform cannot make falls back to Fusion.
        if (!pStyle)
            pStyle = QStyleFactory::create("Fusion");
        // QApplication takes ownership of the style, and the palette is then derived from that
        // same style.
        QApplication::setStyle(pStyle);
        QApplication::setPalette(MakePalette(look, pStyle));
        // Only the first match is applied; an id not in kStyles changes nothing.
        return;
    }
}
