#include "objects/penprovider.h"

namespace {

constexpr int kPenCnt = 100;

CPenProvider* g_pPenProvider = nullptr;

} // namespace

void SetPenProvider(CPenProvider* pProvider)
{
    g_pPenProvider = pProvider;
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
