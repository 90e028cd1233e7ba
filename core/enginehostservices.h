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
    // Once the program's exit has begun the Shift counts as held: a running galvo job ends at its next stop
    // check, as it does for the operator's Shift, so the exit's wait for the work sees it end.
    bool IsKeyDown(EHostKey key) override;
};
