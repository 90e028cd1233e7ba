#pragma once
// The line-flow panel's logic ("流程控制", dialog 348): today its login button 1049 "用户登陆". Window-free:
// the widget in production/ui shows the button's colour and installs the login dialog.
#include "core/drawcontext.h"

#include <functional>

class CDlgKT_ZQ_Flow {
public:
    static const int IDD = 348;
    static const int IDC_USER_LOGIN = 1049;
    static constexpr COLORREF kGreen = 0x00FF00;
    static constexpr COLORREF kRed = 0x0000FF;

    int GetIDD() const { return IDD; }
    // Opens the modal login dialog (installed by the widget); none: nothing opens.
    void SetLoginDialog(std::function<void()> runDialog) { m_RunLoginDialog = std::move(runDialog); }
    // "用户登陆": nothing while the line runs automatically; otherwise the login dialog, then green when a
    // user is logged in, else red.
    void OnUserLogin();
    // Red until a login through the button.
    COLORREF GetLoginColor() const { return m_LoginColor; }

private:
    std::function<void()> m_RunLoginDialog;
    COLORREF m_LoginColor = kRed;
};
