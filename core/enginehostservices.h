#pragma once
// What the program gives the in-process scan engine: its message boxes through the program's UI services
// (shown by the GUI thread whatever thread asks), the Shift and Space keys from the program's key state, and
// the monotonic counter. Installed by the program with SetHostServices.
#include "platform/com/hostservices.h"

class CEngineHostServices : public CDefaultHostServices {
public:
    // OK boxes show the text; Yes/No boxes ask with OK for Yes.
    EMsgBoxAnswer MessageBox(const std::string& text, const std::string& title, EMsgBoxButtons buttons,
                             EMsgBoxIcon icon) override;
    bool IsKeyDown(EHostKey key) override;
};
