/*
 * Implements the scan engine's COM interface inside a test library. DllGetClassObject hands out
 * one static factory, which creates engine objects whose members write a text line to process-wide
 * records guarded by one mutex. A test scripts one-shot failures per member with FailNext and
 * queues Marking_end answers with SetEndResults, then reads Calls and DataArrays. LiveObjects
 * tells whether every engine object was released. Members without a recording body return
 * E_NOTIMPL.
 */
#include "fakevorkel.h"

#include "platform/com/combase.h"
#include "platform/com/errorinfo.h"
#include "platform/com/safearray.h"
#include "platform/com/vorkelinterface.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>

namespace {

// A scripted failure: the HRESULT to return and an optional error description.
struct CFailure {
    HRESULT hr;
    std::string description;
};

std::mutex g_Mutex;
std::vector<std::string> g_Calls;
std::vector<std::vector<double>> g_Arrays;
std::map<std::string, CFailure> g_Failures;
std::deque<int16_t> g_EndResults;
// Atomic because objects are created and destroyed outside the mutex.
std::atomic<int> g_Live{0};

// Prints the first dimension as unsigned bytes, e.g. three elements 1, 2, 3 give "[1 2 3]"; a null
// array gives "none".
std::string ArrayText(SAFEARRAY** ppsa)
{
    if (!ppsa || !*ppsa)
        return "none";
    SAFEARRAY* psa = *ppsa;
    std::ostringstream os;
    os << '[';
    for (ULONG i = 0; i < psa->rgsabound[0].cElements; ++i)
        os << (i ? " " : "") << static_cast<int>(static_cast<uint8_t*>(psa->pvData)[i]);
    os << ']';
    return os.str();
}

// Records the call; returns the scripted failure, if any.
HRESULT Record(const std::string& member, const std::string& args = "")
{
    // The line is recorded even when the call then fails, so Calls shows failed calls too.
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Calls.push_back(args.empty() ? member : member + " " + args);
    auto it = g_Failures.find(member);
    if (it == g_Failures.end())
        return S_OK;
    // Copied before erase, so each script fails only the next call of that member.
    CFailure failure = it->second;
    g_Failures.erase(it);
    // Clears any earlier error information, so a failure without a description leaves none behind.
    SetErrorInfo(0, nullptr);
    if (!failure.description.empty())
        SetErrorInfoText("vorkel", failure.description, IID__vorkel_dll);
    return failure.hr;
}

template <class... T>
std::string Args(const T&... values)
{
    std::ostringstream os;
    ((os << values << ' '), ...);
    std::string text = os.str();
    // Drops the trailing space, e.g. "-1 1 8 " becomes "-1 1 8".
    return text.substr(0, text.size() - 1);
}

class CFakeDll final : public _vorkel_dll {
public:
    CFakeDll() { ++g_Live; }
    ~CFakeDll() { --g_Live; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // Only IUnknown, IDispatch and the engine interface are answered; a success adds a
        // reference for the caller.
        if (!(riid == IID_IUnknown || riid == IID_IDispatch || riid == IID__vorkel_dll)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *ppv = static_cast<_vorkel_dll*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++m_Refs; }
    ULONG Release() override
    {
        ULONG refs = --m_Refs;
        if (refs == 0) {
            // The last release is recorded, so Calls shows when the client let go of its engine.
            Record("Release");
            delete this;
        }
        return refs;
    }
    HRESULT GetTypeInfoCount(uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override
    {
        return E_NOTIMPL;
    }
    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_File_no_begin(int32_t*) override { return E_NOTIMPL; }
    HRESULT put_File_no_begin(int32_t) override { return E_NOTIMPL; }
    HRESULT get_DebugID(int32_t*) override { return E_NOTIMPL; }
    HRESULT e_isMarking(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT e_PrintEarMark(SAFEARRAY**, SAFEARRAY**, SAFEARRAY**, SAFEARRAY**, int16_t*) override { return E_NOTIMPL; }
    HRESULT e_Initlize(int16_t*) override { return E_NOTIMPL; }
    HRESULT e_Relese(int16_t*) override { return E_NOTIMPL; }
    HRESULT e_setPrintInfo(BSTR*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT usb_laser_open(float*, float*, int16_t*, int16_t*) override { return E_NOTIMPL; }
    HRESULT Marking_init_pci(int16_t* out_data0, int16_t* out_data1, int16_t* card, int16_t* LaserType,
                             int16_t* lnghead, SAFEARRAY** rs_n, int16_t* laser_sw, int16_t* pRetVal) override
    {
        // All inputs are recorded, including the byte array.
        HRESULT hr = Record("Marking_init_pci",
                            Args(*out_data0, *out_data1, *card, *LaserType, *lnghead, ArrayText(rs_n), *laser_sw));
        if (SUCCEEDED(hr))
            *pRetVal = 0;
        return hr;
    }
    HRESULT Marking_data(SAFEARRAY** md, int16_t* pRetVal) override
    {
        {
            std::lock_guard<std::mutex> lock(g_Mutex);
            // The doubles are copied before Record, so the array is kept even when the call is
            // scripted to fail.
            const double* p = static_cast<const double*>((*md)->pvData);
            g_Arrays.emplace_back(p, p + (*md)->rgsabound[0].cElements);
        }
        HRESULT hr = Record("Marking_data");
        if (SUCCEEDED(hr))
            *pRetVal = 1;
        return hr;
    }
    HRESULT Marking_end(int32_t* fileno, int32_t* fileAll, int32_t* MarkM, int32_t* m_sel, int32_t* m_head,
                        SAFEARRAY** md, int16_t* pRetVal) override
    {
        // Only the presence of the array is recorded, not its contents.
        const char* array = md && *md ? "array" : "none";
        HRESULT hr = Record("Marking_end", Args(*fileno, *fileAll, *MarkM, *m_sel, *m_head, array));
        if (SUCCEEDED(hr)) {
            std::lock_guard<std::mutex> lock(g_Mutex);
            *pRetVal = 0;
            // Answers are used in order, e.g. SetEndResults({0, 1}) gives 0 and then 1, and 0
            // after that.
            if (!g_EndResults.empty()) {
                *pRetVal = g_EndResults.front();
                g_EndResults.pop_front();
            }
        }
        return hr;
    }
    HRESULT Marking_run(int16_t*) override { return E_NOTIMPL; }
    HRESULT Marking_stop(int16_t* pRetVal) override
    {
        HRESULT hr = Record("Marking_stop");
        if (SUCCEEDED(hr))
            *pRetVal = 0;
        return hr;
    }
    HRESULT Marking_para(float* ms, float* mms, int32_t* tcf, int32_t* tch, int32_t* tof, int32_t* toh, double* su,
                         float* laserpower, float* laserfre, float* lasermaxpower, int32_t* dr_time,
                         int16_t* pRetVal) override
    {
        HRESULT hr = Record("Marking_para", Args(*ms, *mms, *tcf, *tch, *tof, *toh, *su, *laserpower, *laserfre,
                                                 *lasermaxpower, *dr_time));
        if (SUCCEEDED(hr))
            *pRetVal = 1;
        return hr;
    }
    HRESULT Send_cal_data(int32_t*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT marking_start(int16_t* pRetVal) override
    {
        HRESULT hr = Record("marking_start");
        if (SUCCEEDED(hr))
            *pRetVal = 1;
        return hr;
    }
    HRESULT port_Out_bit(int16_t*, int16_t*, int16_t*) override { return E_NOTIMPL; }
    HRESULT port_In_Bit(int16_t*, int16_t*) override { return E_NOTIMPL; }
    HRESULT Marking_DA(double* V, int16_t* p, int16_t* pRetVal) override
    {
        HRESULT hr = Record("Marking_DA", Args(*V, *p));
        if (SUCCEEDED(hr))
            *pRetVal = 0;
        return hr;
    }

private:
    // Starts at 1 for the creator; CreateInstance then drops this reference after QueryInterface,
    // leaving only the caller's.
    std::atomic<ULONG> m_Refs{1};
};

class CFakeFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = riid == IID_IUnknown || riid == IID_IClassFactory ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // The factory is a static object that is never deleted, so its counts are constant.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override
    {
        if (pUnkOuter)
            return CLASS_E_NOAGGREGATION;
        // Records whether the creating thread had COM initialised.
        Record("Create", CoIsInitializedOnThread() ? "apartment" : "no apartment");
        auto* pObject = new CFakeDll;
        HRESULT hr = pObject->QueryInterface(riid, ppv);
        // When QueryInterface failed, this deletes the object and records a "Release" line.
        pObject->Release();
        return hr;
    }
    HRESULT LockServer(int32_t) override { return S_OK; }
};

CFakeFactory g_Factory;

}  // namespace

// Default visibility lets the loader find the entry point by name; any other class id is refused.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!(rclsid == CLSID_vorkel_dll))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_Factory.QueryInterface(riid, ppv);
}

void CFakeVorkel::Reset()
{
    // g_Live is left alone, because objects still alive remain counted.
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Calls.clear();
    g_Arrays.clear();
    g_Failures.clear();
    g_EndResults.clear();
}

std::vector<std::string> CFakeVorkel::Calls()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_Calls;
}

std::vector<std::vector<double>> CFakeVorkel::DataArrays()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_Arrays;
}

void CFakeVorkel::FailNext(const std::string& member, HRESULT hr, const std::string& description)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // An earlier unused script for the same member is replaced.
    g_Failures[member] = {hr, description};
}

void CFakeVorkel::SetEndResults(std::vector<int16_t> results)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // Replaces any answers still queued.
    g_EndResults.assign(results.begin(), results.end());
}

int CFakeVorkel::LiveObjects() { return g_Live.load(); }
