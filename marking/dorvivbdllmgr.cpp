/*
 * Wraps the COM scan engine. Dll() creates the engine object lazily on first use. Each wrapper
 * passes its arguments by address and hands the HRESULT to CheckCall, which turns a failure into
 * CExceptionMsg. Polylines and values become SAFEARRAYs of doubles through the static helpers, and
 * CArrayHolder destroys each array a wrapper built once the call returns or throws. VbIniCard
 * gathers card, laser and port settings from the mirror and offline card managers before the
 * set-up call. The COM initialisation done here is undone in the destructor.
 */
#include "marking/dorvivbdllmgr.h"

#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "marking/mirror.h"
#include "marking/singlechipcardmgr.h"
#include "platform/com/bstr.h"
#include "platform/com/combase.h"
#include "platform/com/errorinfo.h"
#include "platform/com/safearray.h"
#include "platform/com/vorkelinterface.h"

#include <climits>
#include <cstdio>
#include <string>

namespace {

const char* const kCreateFailed = "mark dll 的com 组件创建失败!";

// Destroys the array it holds (the engine may have replaced it through the by-reference argument).
class CArrayHolder {
public:
    explicit CArrayHolder(SAFEARRAY* psa) : m_pArray(psa) {}
    CArrayHolder(const CArrayHolder&) = delete;
    CArrayHolder& operator=(const CArrayHolder&) = delete;
    // Destroys whatever pointer sits in m_pArray at scope end, including an array the engine wrote
    // through Address().
    ~CArrayHolder() { SafeArrayDestroy(m_pArray); }
    SAFEARRAY** Address() { return &m_pArray; }

private:
    SAFEARRAY* m_pArray;
};

// The description the failed call left in the thread's error information; empty when there is none.
std::string TakeErrorDescription()
{
    // Taking the error information with GetErrorInfo also clears it for the thread, so a
    // description is reported once. S_FALSE (none set) gives an empty text.
    IErrorInfo* pInfo = nullptr;
    if (GetErrorInfo(0, &pInfo) != S_OK || !pInfo)
        return {};
    BSTR description = nullptr;
    pInfo->GetDescription(&description);
    std::string text = Utf8FromBstr(description);
    SysFreeString(description);
    pInfo->Release();
    return text;
}

// Zero-filled array of `count` 64-bit floats; null when the count does not fit an array index.
SAFEARRAY* CreateDoubles(size_t count)
{
    // SafeArrayCreateVector takes a ULONG count and indexes with LONG, so counts above LONG_MAX
    // are refused instead of truncated.
    if (count > static_cast<size_t>(LONG_MAX))
        return nullptr;
    return SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(count));
}

bool PutDouble(SAFEARRAY* psa, size_t index, double value)
{
    // Callers keep index below the count the array was made with, which CreateDoubles keeps within
    // LONG.
    LONG i = static_cast<LONG>(index);
    return SUCCEEDED(SafeArrayPutElement(psa, &i, &value));
}

// From index 0: each polyline with points as its count and x, y pairs, then 0.0.
bool FillVectorArray(SAFEARRAY* psa, const PolylineList& list)
{
    // Example: one polyline (1,2),(3,4) fills 2, 1, 2, 3, 4, then 0.0. That is six elements,
    // matching the count PolylinesToSafeArray computes. Empty polylines write nothing.
    size_t k = 0;
    for (const std::vector<Dbxy>& line : list) {
        if (line.empty())
            continue;
        if (!PutDouble(psa, k++, static_cast<double>(line.size())))
            return false;
        for (const Dbxy& pt : line) {
            if (!PutDouble(psa, k, pt.x) || !PutDouble(psa, k + 1, pt.y))
                return false;
            k += 2;
        }
    }
    return PutDouble(psa, k, 0.0);
}

// Port array rs_n: element i is the port byte of offline card i (0 for a card not in use).
SAFEARRAY* BuildPortArray()
{
    // A failed put destroys the partly filled array, so the caller sees either a complete array of
    // kPortCnt bytes or null.
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, CDorviVbDllMgr::kPortCnt);
    if (!psa)
        return nullptr;
    for (LONG i = 0; i < CDorviVbDllMgr::kPortCnt; ++i) {
        uint8_t port = g_pSinglechipCardMgr->GetCardCom(i);
        if (FAILED(SafeArrayPutElement(psa, &i, &port))) {
            SafeArrayDestroy(psa);
            return nullptr;
        }
    }
    return psa;
}

// Example: PairLine("low", 3, "High", 0) gives "[low] = [3] ,[High] = [0]".
std::string PairLine(const char* name1, int value1, const char* name2, int value2)
{
    return std::string("[") + name1 + "] = [" + std::to_string(value1) + "] ,[" + name2 + "] = [" +
           std::to_string(value2) + "]";
}

}  // namespace

CDorviVbDllMgr::~CDorviVbDllMgr()
{
    // CoUninitialize runs only when this object's own CoInitialize succeeded, which includes
    // S_FALSE, so each successful initialisation is balanced once.
    if (m_pVorkelDll)
        m_pVorkelDll->Release();
    if (m_bComInit)
        CoUninitialize();
}

void CDorviVbDllMgr::CreateComObject()
{
    // A second creation first drops the old object and clears bReady, so a throw below leaves the
    // manager not ready, and the next Dll() call tries again.
    if (m_pVorkelDll) {
        m_pVorkelDll->Release();
        m_pVorkelDll = nullptr;
        bReady = false;
    }
    // COM is initialised at most once per manager. A failed initialisation is retried on the next
    // creation, and it yields CO_E_NOTINITIALIZED here.
    if (!m_bComInit)
        m_bComInit = SUCCEEDED(CoInitialize(nullptr));
    CLSID clsid{};
    HRESULT hr = m_bComInit ? CLSIDFromProgID(kVorkelProgId, &clsid) : CO_E_NOTINITIALIZED;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__vorkel_dll,
                              reinterpret_cast<void**>(&m_pVorkelDll));
    // Both a failed HRESULT and a null interface count as failure. The pointer is reset so the
    // destructor never releases a half-made object.
    if (FAILED(hr) || !m_pVorkelDll) {
        m_pVorkelDll = nullptr;
        GetLog().Log(kCreateFailed, 1);
        throw CExceptionMsg(kCreateFailed);
    }
    bReady = true;
    GetLog().Log("mark dll 的com 组件创建成功", 0);
}

_vorkel_dll& CDorviVbDllMgr::Dll()
{
    // Every wrapper reaches the engine through here, so the first call of a job may throw the
    // creation failure.
    if (!bReady)
        CreateComObject();
    return *m_pVorkelDll;
}

void CDorviVbDllMgr::CheckCall(HRESULT hr, const char* member)
{
    if (SUCCEEDED(hr))
        return;
    // The engine's own description is preferred. Without one, the member name and the code are
    // used, e.g. hr 0x80004005 gives "mark dll 调用 Marking_init_pci 失败, 错误码 0x80004005".
    std::string text = TakeErrorDescription();
    if (text.empty()) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        text = std::string("mark dll 调用 ") + member + " 失败, 错误码 " + code;
    }
    throw CExceptionMsg(text);
}

void CDorviVbDllMgr::VbIniCard(int low, int high)
{
    _vorkel_dll& dll = Dll();
    CLogMgr& log = GetLog();
    log.Log("func : VbIniCard", 0);
    // The port array is built before the engine call and held, so it is destroyed even when the
    // call throws.
    CArrayHolder rs_n(BuildPortArray());
    if (!*rs_n.Address())
        throw CExceptionMsg("Func : VbIniCard ---->Port Array Not Created");
    int16_t card = kOfflineCard;
    if (g_pMirror->GetUsePciCard()) {
        log.Log("使用pci 卡", 0);
        card = kPciCard;
    }
    // m_Card is recorded before the engine call, so GetCard reports this choice even if
    // Marking_init_pci fails.
    m_Card = card;
    int16_t laserFlg = g_pMirror->GetLaserSwitch() ? 1 : 0;
    int16_t laserType = static_cast<int16_t>(g_pMirror->GetLaserType());
    int16_t head = 0;
    log.Log(PairLine("low", low, "High", high), 0);
    log.Log(PairLine("card", card, "LaserType", laserType), 0);
    log.Log(PairLine("MirrorIdx", head, "LaserFlg", laserFlg), 0);
    // low and high are cut to 16 bits for the engine's argument types. The engine's result is only
    // logged.
    int16_t out0 = static_cast<int16_t>(low);
    int16_t out1 = static_cast<int16_t>(high);
    int16_t result = 0;
    CheckCall(dll.Marking_init_pci(&out0, &out1, &card, &laserType, &head, rs_n.Address(), &laserFlg, &result),
              "Marking_init_pci");
    log.LogValue("ret", "Marking_init_pci", result);
}

void CDorviVbDllMgr::MarkingPara(const CVbMarkPara& par)
{
    CVbMarkPara v = par;  // the engine may write its by-reference arguments
    int16_t result = 0;
    CheckCall(Dll().Marking_para(&v.m_Ms, &v.m_Mms, &v.m_Tcf, &v.m_Tch, &v.m_Tof, &v.m_Toh, &v.m_Su, &v.m_LaserPower,
                                 &v.m_LaserFre, &v.m_LaserMaxPower, &v.m_DrTime, &result),
              "Marking_para");
}

int16_t CDorviVbDllMgr::MarkingStart()
{
    int16_t result = 0;
    CheckCall(Dll().marking_start(&result), "marking_start");
    return result;
}

void CDorviVbDllMgr::MarkingData(const PolylineList& list)
{
    // Holding the array means it is destroyed after Marking_data, whether or not the call
    // succeeds.
    CArrayHolder md(PolylinesToSafeArray(list));
    if (!*md.Address())
        throw CExceptionMsg("Func : MarkingData ---->Vector Array Not Created");
    int16_t result = 0;
    CheckCall(Dll().Marking_data(md.Address(), &result), "Marking_data");
}

int16_t CDorviVbDllMgr::MarkingEnd(int32_t fileno, int32_t fileAll, int32_t MarkM, int32_t m_sel, int32_t m_head,
                                   SAFEARRAY* md)
{
    int16_t result = 0;
    // md goes through the address of the parameter copy. An array the engine writes there is not
    // seen by the caller, and this function does not destroy md.
    CheckCall(Dll().Marking_end(&fileno, &fileAll, &MarkM, &m_sel, &m_head, &md, &result), "Marking_end");
    return result;
}

int16_t CDorviVbDllMgr::MarkingStop()
{
    int16_t result = 0;
    CheckCall(Dll().Marking_stop(&result), "Marking_stop");
    return result;
}

int16_t CDorviVbDllMgr::MarkingDA(double V, int16_t p)
{
    int16_t result = 0;
    CheckCall(Dll().Marking_DA(&V, &p, &result), "Marking_DA");
    return result;
}

SAFEARRAY* CDorviVbDllMgr::PolylinesToSafeArray(const PolylineList& list)
{
    // One element for the closing 0.0, plus per polyline one count and two per point. Empty
    // polylines are counted too, leaving extra zero elements at the end.
    size_t count = 1;
    for (const std::vector<Dbxy>& line : list)
        count += 1 + 2 * line.size();
    SAFEARRAY* psa = CreateDoubles(count);
    if (psa && !FillVectorArray(psa, list)) {
        SafeArrayDestroy(psa);
        return nullptr;
    }
    return psa;
}

SAFEARRAY* CDorviVbDllMgr::ValuesToSafeArray(const std::vector<double>& values)
{
    // Refused before 3 * size could overflow. Example: {1.5, 2} gives six elements: 1.5, 2, 0, 0,
    // 0, 0. The zeros come from the zero-filled creation.
    if (values.size() > static_cast<size_t>(LONG_MAX) / 3)
        return nullptr;
    SAFEARRAY* psa = CreateDoubles(3 * values.size());
    if (!psa)
        return nullptr;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!PutDouble(psa, i, values[i])) {
            SafeArrayDestroy(psa);
            return nullptr;
        }
    }
    return psa;
}
