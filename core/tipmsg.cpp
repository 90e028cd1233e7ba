/*
 * Forwards CTipMsg to the log and the platform UI services; ShowInvalidParMsg builds its text and
 * shows it as an error, so the refusal is logged too.
 */
#include "core/tipmsg.h"

#include "core/logmgr.h"
#include "platform/system/uiservices.h"

void CTipMsg::ShowMsg(const std::string& text, bool bError)
{
    GetLog().Log(text, bError ? 1 : 0);
    if (bError)
        GetUiServices().ShowErrorMsg(text);
    else
        GetUiServices().ShowMsg(text);
}

bool CTipMsg::AskOkCancel(const std::string& text) { return GetUiServices().AskOkCancel(text); }

void ShowInvalidParMsg(const std::string& label) { CTipMsg().ShowMsg("参数无效: " + label + ", 参数未应用", true); }
