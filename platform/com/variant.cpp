/*
 * VARIANT setup and teardown: VariantClear frees what a non-by-reference variant owns according to
 * vt, then VariantInit resets it to VT_EMPTY.
 */
#include "platform/com/variant.h"

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

void VariantInit(VARIANT* pvarg)
{
    *pvarg = VARIANT{};
    pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* pvarg)
{
    if (!pvarg)
        return E_INVALIDARG;
    if (!(pvarg->vt & VT_BYREF)) {
        if (pvarg->vt & VT_ARRAY)
            SafeArrayDestroy(pvarg->parray);
        else if (pvarg->vt == VT_BSTR)
            SysFreeString(pvarg->bstrVal);
        else if ((pvarg->vt == VT_UNKNOWN || pvarg->vt == VT_DISPATCH) && pvarg->punkVal)
            pvarg->punkVal->Release();
    }
    VariantInit(pvarg);
    return S_OK;
}
