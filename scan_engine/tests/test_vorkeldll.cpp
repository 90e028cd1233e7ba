/*
 * Exercises the engine as a COM client sees it. Objects are made by ProgID from the class table,
 * set up on the simulated card through Marking_init_pci, and judged by the card's writes and by
 * what each call returns. Run-time errors come back as 0x800A0000 plus the VB error number, with
 * the description and the source "vorkel" left in the thread's error info; other exceptions come
 * back as E_FAIL. The tests also cover per-thread state, refusal of foreign threads, re-entry from
 * the message pump, late-bound Invoke, registration and the ear-mark members.
 */
#include "enginefixture.h"

#include "platform/com/bstr.h"
#include "platform/com/errorinfo.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/com/vorkelinterface.h"

#include <dlfcn.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// One tag's arrays as a client passes them to e_PrintEarMark: the line count, a line of 32 bytes, its numbers.
struct COneTag {
    // Default member initializers create the four arrays before this body runs, so sizes can be
    // written here: one line of 32 bytes.
    COneTag()
    {
        static_cast<uint8_t*>(sizes->pvData)[0] = 1;
        static_cast<uint8_t*>(sizes->pvData)[1] = 32;
    }
    ~COneTag()
    {
        for (SAFEARRAY* a : {sizes, image, n1, n2})
            SafeArrayDestroy(a);
    }
    SAFEARRAY* sizes = SafeArrayCreateVector(VT_UI1, 0, 2);
    SAFEARRAY* image = SafeArrayCreateVector(VT_UI1, 0, 32);
    SAFEARRAY* n1 = SafeArrayCreateVector(VT_BSTR, 0, 1);
    SAFEARRAY* n2 = SafeArrayCreateVector(VT_BSTR, 0, 1);
};

// The engine as a client reaches it: created by ProgID from the class table that the build wrote beside
// the test program.
class VorkelDllTest : public CEngineTest {
protected:
    void SetUp() override
    {
        CEngineTest::SetUp();
        CoSetProgramFolder("");  // the test program's folder
        // COM starts after the base fixture, and TearDown stops it before the base tears down.
        CoInitialize(nullptr);
    }
    void TearDown() override
    {
        CoUninitialize();
        CEngineTest::TearDown();
    }

    // Uses EXPECT rather than ASSERT because googletest's fatal assertions need a void function.
    // On failure the null pEngine is returned, and callers ASSERT on it where needed.
    static _vorkel_dll* Create(REFIID iid = IID__vorkel_dll)
    {
        CLSID clsid{};
        EXPECT_EQ(S_OK, CLSIDFromProgID(kVorkelProgId, &clsid));
        _vorkel_dll* pEngine = nullptr;
        EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&pEngine)));
        return pEngine;
    }

    // Sets the card up with output 0 at 0x80, type 3 and a four-byte port array. Only the HRESULT
    // is kept; the result is dropped and the array is destroyed.
    static HRESULT SetUpPci(_vorkel_dll* pEngine, int16_t laser_sw = 1)
    {
        int16_t out0 = 0x80, out1 = 0, card = 0, type = 3, head = 0, result = -1;
        SAFEARRAY* rs_n = SafeArrayCreateVector(VT_UI1, 0, 4);
        HRESULT hr = pEngine->Marking_init_pci(&out0, &out1, &card, &type, &head, &rs_n, &laser_sw, &result);
        SafeArrayDestroy(rs_n);
        return hr;
    }

    // Sets a template of one matrix code of `side` mm at (1, 2), read from the fixture's folder; returns the answer.
    VARIANT SetMatrixTemplate(_vorkel_dll* pEngine, const char* side) const
    {
        std::ofstream(m_Dir + "/tag.nam", std::ios::binary)
            << "1\r\nBarcode\xFF" "0\xFF\xFF" "0\xFF" "10\xFF" "10\xFF" "0\xFF" "0\xFF" "0\xFF" "0\xFF" "0.5\r\n"
               "1\r\n2\r\n" << side << "\r\n" << side << "\r\n0\r\n";
        BSTR name = BstrFromUtf8(m_Dir + "/tag.mc1");
        VARIANT answer;
        // VT_I4 is preset so a test can see e_setPrintInfo replace it, with VT_EMPTY on success.
        answer.vt = VT_I4;
        EXPECT_EQ(S_OK, pEngine->e_setPrintInfo(&name, &answer));
        SysFreeString(name);
        return answer;
    }

    // GetErrorInfo hands over the thread's pending error object and clears it, so each error is
    // read once; "(none)" means none was pending.
    static std::string TakeErrorDescription(std::string* pSource = nullptr)
    {
        IErrorInfo* pInfo = nullptr;
        if (GetErrorInfo(0, &pInfo) != S_OK)
            return "(none)";
        BSTR source = nullptr, description = nullptr;
        pInfo->GetSource(&source);
        pInfo->GetDescription(&description);
        std::string text = Utf8FromBstr(description);
        if (pSource)
            *pSource = Utf8FromBstr(source);
        SysFreeString(source);
        SysFreeString(description);
        pInfo->Release();
        return text;
    }
};

TEST_F(VorkelDllTest, CreatedByProgIdItRunsTheSetUpOnTheCard)
{
    _vorkel_dll* pEngine = Create();
    ASSERT_NE(nullptr, pEngine);
    EXPECT_EQ(S_OK, SetUpPci(pEngine));
    // This is the exact write sequence of the set-up, in order; any added, dropped or reordered
    // write fails here.
    EXPECT_EQ("P FF FFDE=80 FFDD=80 FFDB=00 FFD7=00 FFCF=C8 FFCF=CC FFDB=00 FFD7=00 FFCF=8C FFCF=CC "
              "P 7B 7BDF=00 7BDF=03 7BDF=02 7BDF=DE 7BDF=01 7BDF=0D 7BDF=06 7BDF=DF 7BDF=05 7BDF=F9 7BDF=04 "
              "7BDF=BF 7BDF=03 7BDF=FF P FF",
              WriteText());
    EXPECT_EQ(0x03, CH365Sim_GetParameter(0));
    EXPECT_EQ(0xDE, CH365Sim_GetParameter(2));
    pEngine->Release();
}

TEST_F(VorkelDllTest, DebugIdCountsObjectsPerThread)
{
    std::vector<int32_t> ids;
    // Each thread starts COM, makes two objects and reads their DebugID. The threads are joined
    // one after the other, so ids is never written by both at once, and the count restarts at 1 on
    // the second thread.
    auto createTwo = [&] {
        CoInitialize(nullptr);
        _vorkel_dll* pFirst = Create();
        _vorkel_dll* pSecond = Create();
        int32_t id = 0;
        pFirst->get_DebugID(&id);
        ids.push_back(id);
        pSecond->get_DebugID(&id);
        ids.push_back(id);
        pSecond->Release();
        pFirst->Release();
        CoUninitialize();
    };
    std::thread(createTwo).join();
    std::thread(createTwo).join();
    EXPECT_EQ((std::vector<int32_t>{1, 2, 1, 2}), ids);
}

TEST_F(VorkelDllTest, ObjectDataAndTheLegacyInterfaceId)
{
    _vorkel_dll* pEngine = Create();
    // A nonzero garbage pointer checks that get_Name writes an empty string over it.
    BSTR name = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(S_OK, pEngine->get_Name(&name));
    EXPECT_EQ(0u, SysStringLen(name));
    SysFreeString(name);
    BSTR value = BstrFromUtf8("Job 1");
    pEngine->put_Name(value);
    SysFreeString(value);
    pEngine->get_Name(&name);
    EXPECT_EQ("Job 1", Utf8FromBstr(name));
    SysFreeString(name);
    int32_t fileNoBegin = -1;
    pEngine->get_File_no_begin(&fileNoBegin);
    EXPECT_EQ(0, fileNoBegin);

    void* pLegacy = nullptr;
    // The legacy IID returns the same object pointer with an extra reference, which is released at
    // once.
    ASSERT_EQ(S_OK, pEngine->QueryInterface(IID__vorkel_dll_v0, &pLegacy));
    EXPECT_EQ(static_cast<void*>(pEngine), pLegacy);
    static_cast<IUnknown*>(pLegacy)->Release();
    // Preset to nonzero so the test sees a refused QueryInterface clear it.
    void* pOther = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, pEngine->QueryInterface(IID_IClassFactory, &pOther));
    EXPECT_EQ(nullptr, pOther);
    // 0 from the final Release shows the test held the only reference.
    EXPECT_EQ(0u, pEngine->Release());
}

TEST_F(VorkelDllTest, SlotTwentyEightIsMarkingDa)
{
    _vorkel_dll* pEngine = Create();
    ASSERT_EQ(S_OK, SetUpPci(pEngine));
    using CSlot28 = HRESULT (*)(void*, double*, int16_t*, int16_t*);
    // Calls through the raw vtable to check the binary layout. Slot 28 takes volts, channel and
    // result, and 5.0 V on channel 0 gives DAC code 16384; slot 11 returns a DebugID of at least
    // 1.
    void** vtable = *reinterpret_cast<void***>(pEngine);
    auto markingDa = reinterpret_cast<CSlot28>(vtable[28]);
    double volts = 5.0;
    int16_t channel = 0, result = -1;
    EXPECT_EQ(S_OK, markingDa(pEngine, &volts, &channel, &result));
    EXPECT_EQ(0, result);
    EXPECT_EQ(16384, CH365Sim_GetDac(0));
    using CSlot11 = HRESULT (*)(void*, int32_t*);
    int32_t id = 0;
    reinterpret_cast<CSlot11>(vtable[11])(pEngine, &id);
    EXPECT_GE(id, 1);
    pEngine->Release();
}

TEST_F(VorkelDllTest, RunTimeErrorsReachTheClientWithTheirText)
{
    _vorkel_dll* pEngine = Create();
    ASSERT_EQ(S_OK, SetUpPci(pEngine));
    double volts = 11.0;
    int16_t channel = 0, result = 77;
    // 11 V is out of range, so VB error 6 comes back as 0x800A0006 with its text and source in the
    // error info.
    EXPECT_EQ(static_cast<HRESULT>(0x800A0006), pEngine->Marking_DA(&volts, &channel, &result));
    EXPECT_EQ(77, result);  // the result is not written
    std::string source;
    EXPECT_EQ("Overflow", TakeErrorDescription(&source));
    EXPECT_EQ("vorkel", source);

    SAFEARRAY* md = SafeArrayCreateVector(VT_R8, 0, 1);
    // A one-element data array makes Marking_data raise Subscript out of range.
    EXPECT_EQ(static_cast<HRESULT>(0x800A0009), pEngine->Marking_data(&md, &result));
    EXPECT_EQ("Subscript out of range", TakeErrorDescription());
    SafeArrayDestroy(md);

    int32_t id = 0;
    // A call that succeeds leaves no error info behind.
    EXPECT_EQ(S_OK, pEngine->get_DebugID(&id));
    EXPECT_EQ("(none)", TakeErrorDescription());
    pEngine->Release();

    // With the card marked absent, set-up fails with 0x800A0000 + 68 and the port message.
    CH365Sim_SetAbsent(1);
    _vorkel_dll* pSecond = Create();
    EXPECT_EQ(static_cast<HRESULT>(0x800A0000 + 68), SetUpPci(pSecond));
    EXPECT_EQ("IO port don't use,reset computer!", TakeErrorDescription());
    pSecond->Release();
}

// No exception crosses the interface: a failure of the host or of the library reaches the client as a
// failing result with its text, and the job leaves the laser off.
TEST_F(VorkelDllTest, EveryExceptionReachesTheClientAsAFailureWithItsText)
{
    _vorkel_dll* pEngine = Create();
    ASSERT_EQ(S_OK, SetUpPci(pEngine));
    float ms = 1000, mms = 0, power = 40, frequency = 20, maxPower = 100;
    int32_t tcf = 0, tch = 0, tof = 0, toh = 0, wait = 0;
    double su = 1000.0 / 280.0;
    int16_t result = 0;
    ASSERT_EQ(S_OK, pEngine->Marking_para(&ms, &mms, &tcf, &tch, &tof, &toh, &su, &power, &frequency, &maxPower,
                                          &wait, &result));
    const struct {
        std::function<void()> m_Throw;
        const char* m_Text;
    } cases[] = {
        {[] { throw std::runtime_error("the host's message loop failed"); }, "the host's message loop failed"},
        {[] { throw std::out_of_range("index 9 of 3"); }, "index 9 of 3"},
        {[] { throw 42; }, "unexpected failure"},
    };
    SAFEARRAY* md = SafeArrayCreateVector(VT_R8, 0, 6);
    const double square[] = {2, 0, 0, 10, 0, 0};
    std::copy(std::begin(square), std::end(square), static_cast<double*>(md->pvData));
    // In each case the laser is switched on and the pump throws during Marking_data. The call must
    // return E_FAIL with the exception's text: what() for standard exceptions, or "unexpected
    // failure" for a thrown int.
    for (const auto& c : cases) {
        int16_t bit = 7, on = 0;
        // port_Out_bit on bit 7 with 0 switches the laser on, shown by bit 0x80 of 0xFFDE
        // clearing.
        ASSERT_EQ(S_OK, pEngine->port_Out_bit(&bit, &on, &result));  // the laser on
        ASSERT_EQ(0, CH365Sim_GetRegister(0xFFDE) & 0x80);
        m_Host.SetPump(c.m_Throw);
        result = 77;
        EXPECT_EQ(E_FAIL, pEngine->Marking_data(&md, &result)) << c.m_Text;
        m_Host.SetPump(nullptr);
        EXPECT_EQ(77, result);
        std::string source;
        EXPECT_EQ(c.m_Text, TakeErrorDescription(&source));
        EXPECT_EQ("vorkel", source);
        // After the failure, bit 0x80 is set again and the card is back on page 0xFF.
        EXPECT_EQ(0x80, CH365Sim_GetRegister(0xFFDE) & 0x80) << "the laser is off";
        EXPECT_EQ(0xFF, CH365Sim_GetPage());
    }
    // Once the pump stops throwing, the same object marks the six-value data and reports 1.
    EXPECT_EQ(S_OK, pEngine->Marking_data(&md, &result)) << "the engine goes on";
    EXPECT_EQ(1, result);
    SafeArrayDestroy(md);
    pEngine->Release();
}

TEST_F(VorkelDllTest, EngineStateBelongsToTheCreatingThread)
{
    _vorkel_dll* pEngine = Create();
    ASSERT_EQ(S_OK, SetUpPci(pEngine));
    HRESULT other = S_OK;
    // A second thread's object has its own state. Without its own set-up, its port_In_Bit fails
    // with 68, while the first thread's object keeps working.
    std::thread([&] {
        CoInitialize(nullptr);
        _vorkel_dll* pOther = Create();
        int16_t bit = 1, result = 0;
        other = pOther->port_In_Bit(&bit, &result);  // this thread has not set the card up
        pOther->Release();
        CoUninitialize();
    }).join();
    EXPECT_EQ(static_cast<HRESULT>(0x800A0000 + 68), other);
    int16_t bit = 1, result = -1;
    EXPECT_EQ(S_OK, pEngine->port_In_Bit(&bit, &result));
    pEngine->Release();
}

TEST_F(VorkelDllTest, CallsFromAnotherThreadAreRefused)
{
    _vorkel_dll* pEngine = Create();
    HRESULT hr = S_OK;
    std::thread([&] {
        int32_t id = 0;
        // This thread never called CoInitialize and does not own the object, so the call is
        // refused with RPC_E_WRONG_THREAD.
        hr = pEngine->get_DebugID(&id);
    }).join();
    EXPECT_EQ(RPC_E_WRONG_THREAD, hr);
    pEngine->Release();
}

TEST_F(VorkelDllTest, JobMemberEnteredFromTheMessagePumpFails)
{
    _vorkel_dll* pEngine = Create();
    HRESULT inner = S_OK;
    // The pump runs inside SetUpPci. A job member called from there fails with 0x800A0005, VB
    // error 5, while get_DebugID still succeeds.
    m_Host.SetPump([&] {
        int16_t bit = 3, value = 1, result = 0;
        inner = pEngine->port_Out_bit(&bit, &value, &result);
        int32_t id = 0;
        EXPECT_EQ(S_OK, pEngine->get_DebugID(&id));  // properties stay reachable
    });
    EXPECT_EQ(S_OK, SetUpPci(pEngine));
    m_Host.SetPump(nullptr);
    EXPECT_EQ(static_cast<HRESULT>(0x800A0005), inner);
    int16_t bit = 3, value = 1, result = -1;
    // Once the outer job has ended, port_Out_bit is accepted again.
    EXPECT_EQ(S_OK, pEngine->port_Out_bit(&bit, &value, &result));
    pEngine->Release();
}

TEST_F(VorkelDllTest, InvokeByDispatchIdConvertsArguments)
{
    _vorkel_dll* pEngine = Create();
    ASSERT_EQ(S_OK, SetUpPci(pEngine));
    OLECHAR name[] = u"marking_da";
    OLECHAR* names[] = {name};
    DISPID id = 0;
    // The lower-case "marking_da" resolves to DISPID 0x600300B5, so name lookup ignores case.
    ASSERT_EQ(S_OK, pEngine->GetIDsOfNames(IID_IDispatch, names, 1, 0, &id));
    EXPECT_EQ(0x600300B5, id);

    VARIANT args[2];  // last argument first
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    // args[1] is the first argument, -10 V, and args[0] is the channel, 1 as VT_I4 narrowed to the
    // channel's 16-bit type. -10 V on channel 1 gives DAC code 32769.
    args[0].vt = VT_I4;
    args[0].lVal = 1;
    args[1].vt = VT_R8;
    args[1].dblVal = -10.0;
    DISPPARAMS params{args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(S_OK, pEngine->Invoke(id, IID_IDispatch, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr));
    EXPECT_EQ(VT_I2, result.vt);
    EXPECT_EQ(32769, CH365Sim_GetDac(1));

    // 70000 does not fit in 16 bits, so Invoke returns DISP_E_OVERFLOW, and puArgErr 0 names
    // args[0], the channel.
    args[0].lVal = 70000;
    uint32_t argErr = 9;
    EXPECT_EQ(DISP_E_OVERFLOW, pEngine->Invoke(id, IID_IDispatch, 0, DISPATCH_METHOD, &params, &result, nullptr, &argErr));
    EXPECT_EQ(0u, argErr);
    args[0].lVal = 0;
    args[1].dblVal = 12.0;
    EXCEPINFO info{};
    // 12 V fails inside the member, so the error arrives in EXCEPINFO with DISP_E_EXCEPTION, and
    // the caller frees the two strings.
    EXPECT_EQ(DISP_E_EXCEPTION, pEngine->Invoke(id, IID_IDispatch, 0, DISPATCH_METHOD, &params, &result, &info, nullptr));
    EXPECT_EQ("Overflow", Utf8FromBstr(info.bstrDescription));
    EXPECT_EQ(static_cast<HRESULT>(0x800A0006), info.scode);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    params.cArgs = 1;
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, pEngine->Invoke(id, IID_IDispatch, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr));

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // A property get by DISPID needs no arguments and answers VT_I4; an unknown DISPID gives
    // DISP_E_MEMBERNOTFOUND.
    EXPECT_EQ(S_OK, pEngine->Invoke(0x680300A2, IID_IDispatch, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
    EXPECT_EQ(VT_I4, result.vt);
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, pEngine->Invoke(0x123, IID_IDispatch, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr));
    pEngine->Release();
}

TEST_F(VorkelDllTest, RegistrationWritesTheClassTable)
{
    // The library path comes from the class table the build wrote. Registration then runs with the
    // folder switched to m_Dir, where DllRegisterServer writes ComClasses.reg.
    std::string library = CoRegGetValue("CLSID\\{1E9A1166-FFB3-4FF7-B49F-A21AACE8D452}\\InprocServer32");
    ASSERT_FALSE(library.empty());
    CoSetProgramFolder(m_Dir);
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, handle);
    auto reg = reinterpret_cast<PFN_DllRegisterServer>(dlsym(handle, "DllRegisterServer"));
    auto unreg = reinterpret_cast<PFN_DllRegisterServer>(dlsym(handle, "DllUnregisterServer"));
    auto canUnload = reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(handle, "DllCanUnloadNow"));
    ASSERT_EQ(S_OK, reg());
    std::ifstream in(m_Dir + "/ComClasses.reg", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string folder = library.substr(0, library.find_last_of('/'));
    // Each line is key=sz:value ending in CRLF. The library path and its folder are the only parts
    // taken from this run.
    std::string expected =
        "CLSID\\{1E9A1166-FFB3-4FF7-B49F-A21AACE8D452}=sz:vorkel.vorkel_dll\r\n"
        "CLSID\\{1E9A1166-FFB3-4FF7-B49F-A21AACE8D452}\\InprocServer32=sz:" + library + "\r\n"
        "CLSID\\{1E9A1166-FFB3-4FF7-B49F-A21AACE8D452}\\InprocServer32\\ThreadingModel=sz:Apartment\r\n"
        "CLSID\\{1E9A1166-FFB3-4FF7-B49F-A21AACE8D452}\\ProgID=sz:vorkel.vorkel_dll\r\n"
        "CLSID\\{1E9A1166-FFB3-4FF7-B49F-A21AACE8D452}\\TypeLib=sz:{4CEFF8B1-BEA4-4732-A792-2BDAB6A4194F}\r\n"
        "CLSID\\{1E9A1166-FFB3-4FF7-B49F-A21AACE8D452}\\VERSION=sz:11.1\r\n"
        "Interface\\{3EF6ABBE-10F9-47F7-8033-A7C97D909B36}=sz:_vorkel_dll\r\n"
        "Interface\\{3EF6ABBE-10F9-47F7-8033-A7C97D909B36}\\ProxyStubClsid32=sz:{00020424-0000-0000-C000-000000000046}\r\n"
        "Interface\\{3EF6ABBE-10F9-47F7-8033-A7C97D909B36}\\TypeLib=sz:{4CEFF8B1-BEA4-4732-A792-2BDAB6A4194F}\r\n"
        "Interface\\{3EF6ABBE-10F9-47F7-8033-A7C97D909B36}\\TypeLib\\Version=sz:11.1\r\n"
        "Interface\\{7477DEA6-8053-4C3C-9112-0300C8E83C97}=sz:_vorkel_dll\r\n"
        "Interface\\{7477DEA6-8053-4C3C-9112-0300C8E83C97}\\ProxyStubClsid32=sz:{00020424-0000-0000-C000-000000000046}\r\n"
        "Interface\\{7477DEA6-8053-4C3C-9112-0300C8E83C97}\\TypeLib=sz:{4CEFF8B1-BEA4-4732-A792-2BDAB6A4194F}\r\n"
        "Interface\\{7477DEA6-8053-4C3C-9112-0300C8E83C97}\\TypeLib\\Version=sz:11.1\r\n"
        "TypeLib\\{4CEFF8B1-BEA4-4732-A792-2BDAB6A4194F}\\11.1=sz:vorkel\r\n"
        "TypeLib\\{4CEFF8B1-BEA4-4732-A792-2BDAB6A4194F}\\11.1\\FLAGS=sz:0\r\n"
        "TypeLib\\{4CEFF8B1-BEA4-4732-A792-2BDAB6A4194F}\\11.1\\HELPDIR=sz:" + folder + "\r\n"
        "vorkel.vorkel_dll=sz:vorkel.vorkel_dll\r\n"
        "vorkel.vorkel_dll\\CLSID=sz:{1E9A1166-FFB3-4FF7-B49F-A21AACE8D452}\r\n";
    EXPECT_EQ(expected, text.str());

    _vorkel_dll* pEngine = Create();
    // DllCanUnloadNow answers S_FALSE while an object lives and S_OK once it is released.
    EXPECT_EQ(S_FALSE, canUnload());
    pEngine->Release();
    EXPECT_EQ(S_OK, canUnload());
    ASSERT_EQ(S_OK, unreg());
    CLSID clsid{};
    // After unregistering, the ProgID no longer resolves.
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(kVorkelProgId, &clsid));
}

TEST_F(VorkelDllTest, EarMarkMembersThroughTheInterface)
{
    _vorkel_dll* pEngine = Create();
    int16_t result = -1;
    // e_Relese and e_Initlize each report 0 in result.
    EXPECT_EQ(S_OK, pEngine->e_Relese(&result));
    EXPECT_EQ(result, 0);
    result = -1;
    EXPECT_EQ(S_OK, pEngine->e_Initlize(&result));
    EXPECT_EQ(result, 0);

    // A 16 mm matrix template, set from the fixture's folder, returns VT_EMPTY.
    EXPECT_EQ(SetMatrixTemplate(pEngine, "16").vt, VT_EMPTY);
    COneTag tag;
    size_t before = Trace().size();
    EXPECT_EQ(S_OK, pEngine->e_PrintEarMark(&tag.image, &tag.n1, &tag.n2, &tag.sizes, &result));
    EXPECT_EQ(result, 0);
    EXPECT_GT(Trace().size(), before + 100) << "the frame's steps reach the card";
    // Preset to true so the check sees e_isMarking write false once the print has returned.
    VARIANT_BOOL bMarking = VARIANT_TRUE;
    EXPECT_EQ(S_OK, pEngine->e_isMarking(&bMarking));
    EXPECT_EQ(bMarking, VARIANT_FALSE);
    static_cast<uint8_t*>(tag.sizes->pvData)[0] = 2;  // a second line the arrays do not hold
    // The line count now names a line the 32-byte image lacks, which raises Subscript out of
    // range.
    EXPECT_EQ(static_cast<HRESULT>(0x800A0009), pEngine->e_PrintEarMark(&tag.image, &tag.n1, &tag.n2, &tag.sizes, &result));
    pEngine->Release();
}

}  // namespace

namespace {

// A print that the held Shift stopped returns as a finished one does, and leaves the stop noted on the client's
// thread, so that the client never takes it for marked; the next print starts without the note.
TEST_F(VorkelDllTest, AStoppedEarMarkPrintIsNotedForItsClient)
{
    _vorkel_dll* pEngine = Create();
    int16_t result = -1;
    ASSERT_EQ(S_OK, pEngine->e_Initlize(&result));
    SetMatrixTemplate(pEngine, "1.6");
    COneTag tag;
    // The same print runs once with Shift held and once without. Both return S_OK and 0, and only
    // TakeJobStopped tells them apart.
    for (bool bShift : {true, false}) {
        SCOPED_TRACE(bShift ? "Shift held" : "no key");
        m_Host.SetKeyDown(EHostKey::Shift, bShift);
        EXPECT_EQ(S_OK, pEngine->e_PrintEarMark(&tag.image, &tag.n1, &tag.n2, &tag.sizes, &result));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(bShift, TakeJobStopped());
    }
    pEngine->Release();
}

TEST_F(VorkelDllTest, ControllerMembersReachTheEngineThroughTheInterface)
{
    _vorkel_dll* pEngine = Create();
    ASSERT_NE(nullptr, pEngine);
    EXPECT_EQ(S_OK, pEngine->put_File_no_begin(7));
    int16_t out0 = 0, out1 = 0, card = 1, type = 2, head = 0, laser_sw = 1, result = -1;
    SAFEARRAY* rs_n = SafeArrayCreateVector(VT_UI1, 0, 5);
    static_cast<uint8_t*>(rs_n->pvData)[0] = 0x80;  // head 1 on port 0, which names no port
    // The port array names port 0 for head 1, so set-up fails with 8002 and its message.
    EXPECT_EQ(static_cast<HRESULT>(0x800A0000u + 8002u),
              pEngine->Marking_init_pci(&out0, &out1, &card, &type, &head, &rs_n, &laser_sw, &result));
    EXPECT_EQ("联接脱机端口错误，请检查,错误代码：8002端口0", TakeErrorDescription());
    SafeArrayDestroy(rs_n);
    // The 7 put before the failed set-up is gone, and the property reads 0.
    int32_t fileNoBegin = -1;
    pEngine->get_File_no_begin(&fileNoBegin);
    EXPECT_EQ(0, fileNoBegin);
    // The head stays addressed: a stop fails on its closed port; without a transfer the run is refused.
    EXPECT_EQ(static_cast<HRESULT>(0x800A0000u + 8012u), pEngine->Marking_stop(&result));
    EXPECT_EQ(static_cast<HRESULT>(0x800A0000u + 57u), pEngine->Marking_run(&result));
    EXPECT_EQ("无标刻数据，无法标刻，请先传送数据", TakeErrorDescription());
    // None of these calls wrote to the card.
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
    pEngine->Release();
}

}  // namespace
