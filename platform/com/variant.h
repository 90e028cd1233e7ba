#pragma once
// VARIANT life cycle: a cleared variant owns nothing; clearing frees a BSTR, destroys an array and releases
// an interface that it owns (by-reference variants own nothing).
#include "platform/com/comtypes.h"

void VariantInit(VARIANT* pvarg);
HRESULT VariantClear(VARIANT* pvarg);
