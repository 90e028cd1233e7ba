/*
 * Tests of the class table, instance creation, apartment initialisation and per-thread error
 * information. Each class-table test runs in a fresh program folder from CComTestDir, which is
 * removed afterwards.
 */
#include "comtestdir.h"

#include "platform/com/bstr.h"
#include "platform/com/combase.h"
#include "platform/com/errorinfo.h"
#include "platform/com/guid.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The same class id that the ProgID test stores, so the saved text can be compared with its braced
// form.
const CLSID kClsid = {0x1E9A1166, 0xFFB3, 0x4FF7, {0xB4, 0x9F, 0xA2, 0x1A, 0xAC, 0xE8, 0xD4, 0x52}};

// Reads in binary so the CRLF line endings of the saved table are compared exactly.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ClassTable, ProgIdLeadsToClsid)
{
    CComTestDir dir;
    CLSID clsid{};
    // Before any registration, the ProgID lookup fails with CO_E_CLASSSTRING.
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(u"vorkel.vorkel_dll", &clsid));
    ASSERT_TRUE(CoRegSetValue("vorkel.vorkel_dll\\CLSID", StringFromGuid(kClsid)));
    EXPECT_EQ(S_OK, CLSIDFromProgID(u"vorkel.vorkel_dll", &clsid));
    EXPECT_TRUE(clsid == kClsid);
    // Passing the full key path in place of the ProgID does not resolve.
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(u"vorkel.vorkel_dll\\CLSID", &clsid));
    // The table is saved as one line per value, key=sz:text, ending in CRLF.
    EXPECT_EQ("vorkel.vorkel_dll\\CLSID=sz:{1E9A1166-FFB3-4FF7-B49F-A21AACE8D452}\r\n",
              ReadFile(dir.Path() + "/ComClasses.reg"));
}

TEST(ClassTable, DeleteKeyRemovesTheKeysBelow)
{
    CComTestDir dir;
    CoRegSetValue("CLSID\\{X}\\InprocServer32", "/lib/x.so");
    CoRegSetValue("CLSID\\{X}\\InprocServer32\\ThreadingModel", "Apartment");
    // {XY} shares the text prefix of {X}, so deleting {X} must match whole key segments and leave
    // it alone.
    CoRegSetValue("CLSID\\{XY}", "other");
    ASSERT_TRUE(CoRegDeleteKey("CLSID\\{X}"));
    EXPECT_EQ("", CoRegGetValue("CLSID\\{X}\\InprocServer32"));
    EXPECT_EQ("other", CoRegGetValue("CLSID\\{XY}"));
}

TEST(CoCreateInstance, FailsCleanlyWithoutApartmentClassOrLibrary)
{
    CComTestDir dir;
    // A non-null starting value shows that a failed call writes null to the out pointer.
    IUnknown* pUnk = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                                    reinterpret_cast<void**>(&pUnk)));
    EXPECT_EQ(nullptr, pUnk);
    EXPECT_EQ(S_OK, CoInitialize(nullptr));
    // A second CoInitialize on the same thread answers S_FALSE; the two CoUninitialize calls below
    // balance both.
    EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                                    reinterpret_cast<void**>(&pUnk)));
    // A registered library path that does not exist gives CO_E_DLLNOTFOUND instead of
    // REGDB_E_CLASSNOTREG.
    CoRegSetValue("CLSID\\" + StringFromGuid(kClsid) + "\\InprocServer32", dir.Path() + "/missing.so");
    EXPECT_EQ(CO_E_DLLNOTFOUND, CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                                 reinterpret_cast<void**>(&pUnk)));
    // Initialisation is per thread, so a new thread is not initialised.
    std::thread([] { EXPECT_FALSE(CoIsInitializedOnThread()); }).join();
    CoUninitialize();
    CoUninitialize();
    EXPECT_FALSE(CoIsInitializedOnThread());
}

TEST(ErrorInfo, PerThreadAndTakenOnce)
{
    SetErrorInfoText("vorkel", "Overflow", IID_IDispatch);
    std::thread([] {
        IErrorInfo* pOther = nullptr;
        // Error information set on the test thread is not visible from another thread.
        EXPECT_EQ(S_FALSE, GetErrorInfo(0, &pOther));
        EXPECT_EQ(nullptr, pOther);
    }).join();
    IErrorInfo* pInfo = nullptr;
    ASSERT_EQ(S_OK, GetErrorInfo(0, &pInfo));
    BSTR source = nullptr, description = nullptr;
    pInfo->GetSource(&source);
    pInfo->GetDescription(&description);
    GUID guid{};
    pInfo->GetGUID(&guid);
    EXPECT_EQ("vorkel", Utf8FromBstr(source));
    EXPECT_EQ("Overflow", Utf8FromBstr(description));
    EXPECT_TRUE(guid == IID_IDispatch);
    SysFreeString(source);
    SysFreeString(description);
    pInfo->Release();
    // GetErrorInfo takes the information, so a second call finds none and answers S_FALSE.
    EXPECT_EQ(S_FALSE, GetErrorInfo(0, &pInfo));
}

}  // namespace
