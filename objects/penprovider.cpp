/*
 * Keeps one installed pen provider, which it does not own, and answers pen colour and current pen
 * through it, falling back to black and pen 0.
 */
#include "objects/penprovider.h"

#include <utility>

namespace {

constexpr int kPenCnt = 100;

CPenProvider* g_pPenProvider = nullptr;

} // namespace

CPenProvider* SetPenProvider(CPenProvider* pProvider)
{
    return std::exchange(g_pPenProvider, pProvider);
}

COLORREF GetObjPenColor(int idx)
{
    if (g_pPenProvider == nullptr || idx < 0 || idx >= kPenCnt)
        return RGB(0, 0, 0);
    return g_pPenProvider->GetPenColor(idx);
}

int GetCurPenIdx()
{
    return g_pPenProvider ? g_pPenProvider->GetCurIdx() : 0;
}
