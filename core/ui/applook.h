#pragma once
// The application looks of the main frame (commands 156 to 166) as Qt styles and palettes.
#include <vector>

struct CAppLook {
    int m_Id;
    const char* m_Text;  // menu text; null for a look that has no menu entry
};

constexpr int kAppLookFirst = 156;
constexpr int kAppLookLast = 166;
constexpr int kAppLookDefault = 161;

// The looks of the "应用程序外观(&A)" menu in menu order; ids 162 to 165 form its "Office 2007(&7)" sub-menu.
const std::vector<CAppLook>& GetAppLooks();
bool IsAppLookId(int id);
// Switches the style and palette of the whole application.
void ApplyAppLook(int id);
