/*
 * Implements one-dimension safe arrays on the heap. Each descriptor lives inside a CArrayBlock
 * whose vt field sits just before it, so BlockOf can recover the element type and the allocation
 * from the SAFEARRAY pointer handed to callers. Element storage is a separate calloc block of
 * cElements times cbElements bytes. ElementAt turns an index into a byte address using the first
 * bound. Get and Put copy fixed-size elements with memcpy and duplicate BSTRs. AccessData and
 * UnaccessData count locks in cLocks, and Destroy refuses while any lock is held.
 */
#include "platform/com/safearray.h"

#include "platform/com/bstr.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Feature bits kept in fFeatures; FADF_BSTR marks arrays whose slots own strings, which Destroy,
// Get and Put handle apart from plain bytes.
constexpr uint16_t FADF_BSTR = 0x0100;
constexpr uint16_t FADF_HAVEVARTYPE = 0x0080;

// The element type is kept in front of the descriptor.
struct CArrayBlock {
    VARTYPE vt;
    SAFEARRAY sa;
};

CArrayBlock* BlockOf(SAFEARRAY* psa)
{
    // Steps back from the sa member by its offset inside CArrayBlock, so it is valid only for
    // pointers returned by SafeArrayCreateVector.
    return reinterpret_cast<CArrayBlock*>(reinterpret_cast<char*>(psa) - offsetof(CArrayBlock, sa));
}

ULONG ElementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_UI1: return 1;
    case VT_I2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_R4: return 4;
    case VT_R8: return 8;
    case VT_BSTR: return sizeof(BSTR);
    // Unlisted types give 0, which makes SafeArrayCreateVector return null, as it does for
    // VT_VARIANT.
    default: return 0;
    }
}

void* ElementAt(SAFEARRAY* psa, const LONG* rgIndices, HRESULT& hr)
{
    hr = S_OK;
    if (!psa || !rgIndices) {
        hr = E_INVALIDARG;
        return nullptr;
    }
    // The offset is computed in 64 bits so bounds near the LONG limits cannot wrap; with lower
    // bound 1, index 2 gives offset 1 and index 0 gives -1, which is rejected.
    int64_t offset = static_cast<int64_t>(rgIndices[0]) - psa->rgsabound[0].lLbound;
    if (offset < 0 || offset >= psa->rgsabound[0].cElements) {
        hr = DISP_E_BADINDEX;
        return nullptr;
    }
    return static_cast<char*>(psa->pvData) + offset * psa->cbElements;
}

}  // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements)
{
    ULONG size = ElementSize(vt);
    if (size == 0)
        return nullptr;
    auto* pBlock = new (std::nothrow) CArrayBlock{};
    if (!pBlock)
        return nullptr;
    pBlock->vt = vt;
    SAFEARRAY& sa = pBlock->sa;
    sa.cDims = 1;
    sa.fFeatures = FADF_HAVEVARTYPE | (vt == VT_BSTR ? FADF_BSTR : 0);
    sa.cbElements = size;
    sa.rgsabound[0] = {cElements, lLbound};
    // At least one element is allocated so an empty vector still has data; calloc zeroes the
    // slots, so BSTR elements start null.
    sa.pvData = std::calloc(cElements ? cElements : 1, size);
    if (!sa.pvData) {
        delete pBlock;
        return nullptr;
    }
    return &sa;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa)
{
    if (!psa)
        return S_OK;
    if (psa->cLocks)
        return DISP_E_ARRAYISLOCKED;
    if (psa->fFeatures & FADF_BSTR) {
        auto* pItems = static_cast<BSTR*>(psa->pvData);
        for (ULONG i = 0; i < psa->rgsabound[0].cElements; ++i)
            SysFreeString(pItems[i]);
    }
    std::free(psa->pvData);
    delete BlockOf(psa);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt)
{
    if (!psa || !pvt)
        return E_INVALIDARG;
    *pvt = BlockOf(psa)->vt;
    return S_OK;
}

uint32_t SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, uint32_t nDim, LONG* plLbound)
{
    if (!psa || !plLbound)
        return E_INVALIDARG;
    if (nDim != 1)
        return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, uint32_t nDim, LONG* plUbound)
{
    if (!psa || !plUbound)
        return E_INVALIDARG;
    if (nDim != 1)
        return DISP_E_BADINDEX;
    *plUbound = static_cast<LONG>(psa->rgsabound[0].lLbound + static_cast<int64_t>(psa->rgsabound[0].cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData)
{
    if (!psa || !ppvData)
        return E_INVALIDARG;
    ++psa->cLocks;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    if (psa->cLocks == 0)
        return E_FAIL;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv)
{
    HRESULT hr;
    void* pItem = ElementAt(psa, rgIndices, hr);
    if (!pItem || !pv)
        return pItem ? E_INVALIDARG : hr;
    if (psa->fFeatures & FADF_BSTR) {
        BSTR source = *static_cast<BSTR*>(pItem);
        *static_cast<BSTR*>(pv) = source ? SysAllocStringLen(source, SysStringLen(source)) : nullptr;
    } else {
        std::memcpy(pv, pItem, psa->cbElements);
    }
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv)
{
    HRESULT hr;
    void* pItem = ElementAt(psa, rgIndices, hr);
    if (!pItem)
        return hr;
    if (psa->fFeatures & FADF_BSTR) {
        BSTR source = static_cast<BSTR>(pv);
        // The slot's previous string is freed and replaced by a copy of the source; a null source
        // leaves the slot null.
        SysFreeString(*static_cast<BSTR*>(pItem));
        *static_cast<BSTR*>(pItem) = source ? SysAllocStringLen(source, SysStringLen(source)) : nullptr;
    } else {
        if (!pv)
            return E_INVALIDARG;
        std::memcpy(pItem, pv, psa->cbElements);
    }
    return S_OK;
}
