/*
 * Maps the engine's message boxes and key queries onto the program's UI services and key state.
 */
#include "core/enginehostservices.h"

#include "core/appexit.h"
#include "platform/system/keystate.h"
#include "platform/system/uiservices.h"

EMsgBoxAnswer CEngineHostServices::MessageBox(const std::string& text, const std::string&, EMsgBoxButtons buttons,
                                              EMsgBoxIcon)
{
    if (buttons == EMsgBoxButtons::YesNo)
        return GetUiServices().AskOkCancel(text) ? EMsgBoxAnswer::Yes : EMsgBoxAnswer::No;
    GetUiServices().ShowMsg(text);
    return EMsgBoxAnswer::Ok;
}

bool CEngineHostServices::IsKeyDown(EHostKey key)
{
    if (key == EHostKey::Shift)
        return IsShiftDown() || g_bAppExit;
    // Any key other than Shift is answered with the Space key's state.
    return IsSpaceDown();
}
