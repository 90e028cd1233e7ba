/*
 * Implements the vorkel_dll object: identity and reference counting, error-information support,
 * its own properties, and job members that drive the scan engine of the calling thread. Every
 * member body runs inside Member, which refuses calls from any thread but the creating one and
 * turns exceptions into failing HRESULTs with error information. Job members also pass through
 * JobMember, which runs them one at a time in the process on one mutex and refuses re-entry on the
 * same thread. Each job member builds a fresh CScanEngine over ThreadEngineState, and most of them
 * pass m_File_no_begin to it.
 */
#include "scan_engine/vorkeldll.h"

#include "platform/com/bstr.h"
#include "platform/com/errorinfo.h"
#include "platform/com/variant.h"
#include "platform/font/fontoutline.h"
#include "scan_engine/enginemarkoutput.h"
#include "scan_engine/fontglyphpaths.h"
#include "scan_engine/enginestate.h"
#include "scan_engine/scanengine.h"
#include "scan_engine/vbruntime.h"

#include <mutex>
#include <new>

namespace {

// Counts objects constructed and not yet destroyed, across all threads; DllCanUnloadNow reads this
// count.
std::atomic<long> g_LiveObjects{0};
// Job members of all threads run one at a time: they share the card and its page register.
std::mutex g_JobMutex;
// True while this thread is inside a job member. A nested job member reached while one is running
// fails with VBERR_INVALID_CALL, instead of locking g_JobMutex a second time on the same thread.
thread_local bool t_bInJobMember = false;

// Stores the error's source and text as the thread's error information for this interface, and
// returns the error's own HRESULT.
HRESULT Fail(const CVbError& error)
{
    SetErrorInfoText(error.Source(), error.what(), IID__vorkel_dll);
    return error.Result();
}

// Any other failure: E_FAIL with its text.
HRESULT FailUnexpected(const std::string& text)
{
    SetErrorInfoText("vorkel", text, IID__vorkel_dll);
    return E_FAIL;
}

}  // namespace

// Records the creating thread, which Member and Invoke compare against. DebugID is taken from a
// counter in the thread's engine state, so the numbering is per thread.
CVorkelDll::CVorkelDll() : m_OwnerThread(std::this_thread::get_id())
{
    m_DebugID = ++ThreadEngineState().m_InstanceCount;
    ++g_LiveObjects;
}

CVorkelDll::~CVorkelDll() { --g_LiveObjects; }

long CVorkelDll::LiveObjects() { return g_LiveObjects.load(); }

HRESULT CVorkelDll::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // IUnknown, IDispatch and both interface ids all yield the same _vorkel_dll pointer, so
    // IUnknown identity comparisons hold. ISupportErrorInfo is a separate base.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID__vorkel_dll || riid == IID__vorkel_dll_v0)
        *ppv = static_cast<_vorkel_dll*>(this);
    else if (riid == IID_ISupportErrorInfo)
        *ppv = static_cast<ISupportErrorInfo*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

// m_Refs starts at 1, the creator's reference. CreateInstance releases that reference after its
// QueryInterface.
ULONG CVorkelDll::AddRef() { return ++m_Refs; }

ULONG CVorkelDll::Release()
{
    // Tests the value the decrement returned rather than reading m_Refs again, because another
    // thread may change it in between.
    ULONG refs = --m_Refs;
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT CVorkelDll::InterfaceSupportsErrorInfo(REFIID riid)
{
    return riid == IID__vorkel_dll || riid == IID__vorkel_dll_v0 ? S_OK : S_FALSE;
}

HRESULT CVorkelDll::Member(const std::function<void()>& body)
{
    if (std::this_thread::get_id() != m_OwnerThread)
        return RPC_E_WRONG_THREAD;
    try {
        body();
    } catch (const CVbError& error) {
        return Fail(error);
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as the run-time library's out-of-memory error rather
        // than as E_FAIL.
        return Fail(CVbError(VBERR_OUT_OF_MEMORY));
    } catch (const std::exception& error) {
        return FailUnexpected(error.what());
    } catch (...) {
        return FailUnexpected("unexpected failure");
    }
    // On success the thread's error information is cleared, so an earlier failure's text is not
    // reported along with a later result.
    SetErrorInfo(0, nullptr);
    return S_OK;
}

HRESULT CVorkelDll::JobMember(const std::function<void()>& body)
{
    return Member([&] {
        // Tested before locking: the mutex is not recursive, so re-entry on this thread must fail
        // before it reaches the lock.
        if (t_bInJobMember)
            throw CVbError(VBERR_INVALID_CALL);
        std::lock_guard<std::mutex> lock(g_JobMutex);
        t_bInJobMember = true;
        try {
            body();
        } catch (...) {
            t_bInJobMember = false;
            LeaveLaserOff();
            throw;
        }
        t_bInJobMember = false;
    });
}

void CVorkelDll::LeaveLaserOff()
{
    try {
        CScanEngine(ThreadEngineState()).LeaveCardSafe();
    } catch (...) {
        // The member's own failure is the one the client gets.
    }
}

HRESULT CVorkelDll::NotAvailable(const char* what)
{
    // Always fails. The thrown error passes through Member, so the text "<what> is not available"
    // reaches the client as error information.
    return Member([&] { throw CVbError(VBERR_INVALID_CALL, std::string(what) + " is not available"); });
}

// No type information is offered. Names are resolved only through GetIDsOfNames and the table in
// Invoke.
HRESULT CVorkelDll::GetTypeInfoCount(uint32_t* pctinfo)
{
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT CVorkelDll::GetTypeInfo(uint32_t, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo)
        *ppTInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT CVorkelDll::get_Name(BSTR* pRetVal)
{
    if (!pRetVal)
        return E_POINTER;
    // The caller owns and frees the new BSTR.
    return Member([&] { *pRetVal = SysAllocStringLen(m_Name.data(), static_cast<uint32_t>(m_Name.size())); });
}

HRESULT CVorkelDll::put_Name(BSTR value)
{
    // Copies SysStringLen characters, so embedded null characters are kept. A null BSTR clears the
    // name.
    return Member([&] { m_Name = value ? std::u16string(value, SysStringLen(value)) : std::u16string(); });
}

HRESULT CVorkelDll::get_File_no_begin(int32_t* pRetVal)
{
    if (!pRetVal)
        return E_POINTER;
    return Member([&] { *pRetVal = m_File_no_begin; });
}

HRESULT CVorkelDll::put_File_no_begin(int32_t value)
{
    return Member([&] { m_File_no_begin = value; });
}

HRESULT CVorkelDll::get_DebugID(int32_t* pRetVal)
{
    if (!pRetVal)
        return E_POINTER;
    return Member([&] { *pRetVal = m_DebugID; });
}

HRESULT CVorkelDll::e_isMarking(VARIANT_BOOL* pRetVal)
{
    if (!pRetVal)
        return E_POINTER;
    return Member([&] { *pRetVal = m_bMarking; });
}

HRESULT CVorkelDll::e_PrintEarMark(SAFEARRAY** imageData, SAFEARRAY** strNumber1, SAFEARRAY** strNumber2,
                                   SAFEARRAY** arr_Size, int16_t* pRetVal)
{
    if (!imageData || !strNumber1 || !strNumber2 || !arr_Size || !pRetVal)
        return E_POINTER;
    return JobMember([&] {
        CEngineState& state = ThreadEngineState();
        CEngineMarkOutput out(state);
        CFontGlyphPaths paths(GetFontOutlineProvider());
        CEarMark earMark(state, ThreadContentState(), out, &paths);
        *pRetVal = CScanEngine(state).AsMarkingMember([&]() -> int16_t {
            int32_t lines = earMark.CopyEarMarkLines(*imageData, *strNumber1, *strNumber2, *arr_Size);
            earMark.ResetScanState();
            // VARIANT_TRUE only while MakeEarMarkData runs, and reset on both the success and the
            // failure path. e_isMarking therefore reads true only from a call made during that
            // step.
            m_bMarking = VARIANT_TRUE;
            try {
                earMark.MakeEarMarkData(lines);
            } catch (...) {
                m_bMarking = VARIANT_FALSE;
                throw;
            }
            m_bMarking = VARIANT_FALSE;
            // Runs only when the data was made without an error.
            earMark.EndPrint();
            return 0;
        });
    });
}

HRESULT CVorkelDll::e_Initlize(int16_t* pRetVal)
{
    if (!pRetVal)
        return E_POINTER;
    // A fixed sequence: initialise the card, set the marking parameters from the engine state,
    // read the MarkConfig template, start, then load fonts from the engine folder. A failure at
    // any step throws, and JobMember then leaves the card off.
    return JobMember([&] {
        CEngineState& state = ThreadEngineState();
        CContentState& content = ThreadContentState();
        CScanEngine engine(state);
        engine.MarkingInitPci(128, 0, 0, 1, 0, nullptr, 1);
        const CMarkParams& m = state.m_Mark;
        engine.MarkingPara(m.m_MarkSpeed, m.m_JumpSpeed, m.m_LaserOffLead, m.m_LaserOffLag, m.m_LaserOnLead,
                           m.m_LaserOnLag, 3.0, m.m_LaserPower, m.m_LaserFrequency, state.m_Sys.m_MaxLaserPower,
                           m.m_EndWaitLimit);
        ReadMarkTemplate(state, content, "MarkConfig");
        engine.MarkingStart();
        content.m_Fonts.InitFontTable(state.m_EngineFolder);
        *pRetVal = 0;
    });
}

HRESULT CVorkelDll::e_Relese(int16_t* pRetVal)
{
    if (!pRetVal)
        return E_POINTER;
    return Member([&] { *pRetVal = 0; });
}

HRESULT CVorkelDll::e_setPrintInfo(BSTR* strTempletFileName, VARIANT* pRetVal)
{
    if (!strTempletFileName || !pRetVal)
        return E_POINTER;
    return JobMember([&] {
        CEngineState& state = ThreadEngineState();
        CEngineMarkOutput out(state);
        // Stores the template's print settings into m_EarMark, this object's own ear-mark data,
        // rather than in the thread's engine state.
        CScanEngine(state).AsMarkingMember([&]() -> int16_t {
            CEarMark(state, ThreadContentState(), out, nullptr)
                .SetPrintInfo(m_EarMark, Utf8FromBstr(*strTempletFileName));
            return 0;
        });
        // The result is only initialised, so on success the client receives Empty. If an earlier
        // step fails, pRetVal is left untouched.
        VariantInit(pRetVal);
    });
}

HRESULT CVorkelDll::usb_laser_open(float* laserpower, float* laserfre, int16_t* on_off, int16_t* pRetVal)
{
    if (!laserpower || !laserfre || !on_off || !pRetVal)
        return E_POINTER;
    return JobMember([&] {
        *pRetVal = CScanEngine(ThreadEngineState(), m_File_no_begin).UsbLaserOpen(*laserpower, *laserfre, *on_off);
    });
}

HRESULT CVorkelDll::Marking_run(int16_t* pRetVal)
{
    if (!pRetVal)
        return E_POINTER;
    return JobMember([&] { *pRetVal = CScanEngine(ThreadEngineState(), m_File_no_begin).MarkingRun(); });
}

HRESULT CVorkelDll::Marking_stop(int16_t* pRetVal)
{
    if (!pRetVal)
        return E_POINTER;
    return JobMember([&] { *pRetVal = CScanEngine(ThreadEngineState(), m_File_no_begin).MarkingStop(); });
}

HRESULT CVorkelDll::Send_cal_data(int32_t* lnghead, VARIANT_BOOL* pRetVal)
{
    if (!lnghead || !pRetVal)
        return E_POINTER;
    return JobMember([&] { *pRetVal = CScanEngine(ThreadEngineState(), m_File_no_begin).SendCalData(*lnghead); });
}

HRESULT CVorkelDll::Marking_init_pci(int16_t* out_data0, int16_t* out_data1, int16_t* card, int16_t* LaserType,
                                     int16_t* lnghead, SAFEARRAY** rs_n, int16_t* laser_sw, int16_t* pRetVal)
{
    if (!out_data0 || !out_data1 || !card || !LaserType || !lnghead || !rs_n || !laser_sw || !pRetVal)
        return E_POINTER;
    return JobMember([&] {
        *pRetVal = CScanEngine(ThreadEngineState(), m_File_no_begin)
                       .MarkingInitPci(*out_data0, *out_data1, *card, *LaserType, *lnghead, *rs_n, *laser_sw);
    });
}

HRESULT CVorkelDll::Marking_data(SAFEARRAY** md, int16_t* pRetVal)
{
    if (!pRetVal)
        return E_POINTER;
    // Unlike the other pointer parameters, md may be null, in which case a null array is passed to
    // the engine.
    return JobMember([&] { *pRetVal = CScanEngine(ThreadEngineState(), m_File_no_begin).MarkingData(md ? *md : nullptr); });
}

HRESULT CVorkelDll::Marking_end(int32_t* fileno, int32_t* fileAll, int32_t* MarkM, int32_t* m_sel, int32_t* m_head,
                                SAFEARRAY** md, int16_t* pRetVal)
{
    if (!fileno || !fileAll || !MarkM || !m_sel || !m_head || !pRetVal)
        return E_POINTER;
    // md is likewise not required: a null md passes a null array to MarkingEnd.
    return JobMember([&] {
        *pRetVal = CScanEngine(ThreadEngineState(), m_File_no_begin)
                       .MarkingEnd(*fileno, *fileAll, *MarkM, *m_sel, *m_head, md ? *md : nullptr);
    });
}

HRESULT CVorkelDll::Marking_para(float* ms, float* mms, int32_t* tcf, int32_t* tch, int32_t* tof, int32_t* toh,
                                 double* su, float* laserpower, float* laserfre, float* lasermaxpower,
                                 int32_t* dr_time, int16_t* pRetVal)
{
    if (!ms || !mms || !tcf || !tch || !tof || !toh || !su || !laserpower || !laserfre || !lasermaxpower ||
        !dr_time || !pRetVal)
        return E_POINTER;
    return JobMember([&] {
        *pRetVal = CScanEngine(ThreadEngineState(), m_File_no_begin)
                       .MarkingPara(*ms, *mms, *tcf, *tch, *tof, *toh, *su, *laserpower, *laserfre, *lasermaxpower,
                                    *dr_time);
    });
}

HRESULT CVorkelDll::marking_start(int16_t* pRetVal)
{
    if (!pRetVal)
        return E_POINTER;
    return JobMember([&] { *pRetVal = CScanEngine(ThreadEngineState(), m_File_no_begin).MarkingStart(); });
}

HRESULT CVorkelDll::port_Out_bit(int16_t* intBit, int16_t* intV, int16_t* pRetVal)
{
    if (!intBit || !intV || !pRetVal)
        return E_POINTER;
    return JobMember([&] { *pRetVal = CScanEngine(ThreadEngineState(), m_File_no_begin).PortOutBit(*intBit, *intV); });
}

HRESULT CVorkelDll::port_In_Bit(int16_t* intBit, int16_t* pRetVal)
{
    if (!intBit || !pRetVal)
        return E_POINTER;
    return JobMember([&] { *pRetVal = CScanEngine(ThreadEngineState(), m_File_no_begin).PortInBit(*intBit); });
}

HRESULT CVorkelDll::Marking_DA(double* V, int16_t* p, int16_t* pRetVal)
{
    if (!V || !p || !pRetVal)
        return E_POINTER;
    return JobMember([&] { *pRetVal = CScanEngine(ThreadEngineState(), m_File_no_begin).MarkingDA(*V, *p); });
}
