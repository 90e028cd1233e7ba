/*
 * Provides the per-thread initialisation count, the class-table accessors and in-process object
 * creation. CoCreateInstance requires the calling thread to be initialised and maps the CLSID to a
 * server path through the class table. It loads that library once through LoadServer and asks its
 * DllGetClassObject for a class factory, which makes the object. One mutex guards both the table
 * of loaded libraries and every read or write of the class-table file.
 */
#include "platform/com/combase.h"

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/system/fileio.h"
#include "platform/system/regsettings.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace {

// Each thread counts its own CoInitialize calls; CoUninitialize never takes it below zero.
thread_local int t_InitCount = 0;

// Held across dlopen in LoadServer too, so two threads cannot load the same path twice.
std::mutex g_TableMutex;
std::map<std::string, void*> g_LoadedServers;

// Loads the server library once; it stays loaded for the life of the process.
void* LoadServer(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_TableMutex);
    auto it = g_LoadedServers.find(path);
    if (it != g_LoadedServers.end())
        return it->second;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A failed load is not recorded, so a later call tries the path again.
    if (handle)
        g_LoadedServers[path] = handle;
    return handle;
}

}  // namespace

HRESULT CoInitialize(void*)
{
    // The first call on a thread gives S_OK and every later one S_FALSE: the count goes 0 to 1,
    // then 1 to 2, and so on.
    return t_InitCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (t_InitCount > 0)
        --t_InitCount;
}

bool CoIsInitializedOnThread() { return t_InitCount > 0; }

std::string CoGetProgramFolder() { return GetProgramDir(); }

void CoSetProgramFolder(const std::string& dir) { SetProgramDir(dir); }

std::string CoGetClassTablePath() { return CoGetProgramFolder() + "/ComClasses.reg"; }

bool CoRegSetValue(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(g_TableMutex);
    return CRegSettings(CoGetClassTablePath()).SetString(key, value);
}

std::string CoRegGetValue(const std::string& key)
{
    std::lock_guard<std::mutex> lock(g_TableMutex);
    return CRegSettings(CoGetClassTablePath()).GetString(key);
}

bool CoRegDeleteKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(g_TableMutex);
    return CRegSettings(CoGetClassTablePath()).RemoveKey(key);
}

HRESULT CLSIDFromProgID(const OLECHAR* lpszProgID, CLSID* pclsid)
{
    if (!lpszProgID || !pclsid)
        return E_INVALIDARG;
    std::string progId = Utf8FromUtf16(lpszProgID);
    // A backslash would reach into other keys and '=' would break the "<key>=" line form, so such
    // ProgIDs are refused.
    if (progId.empty() || progId.find_first_of("\\=") != std::string::npos)
        return CO_E_CLASSSTRING;
    return GuidFromString(CoRegGetValue(progId + "\\CLSID"), *pclsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, uint32_t dwClsContext, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!CoIsInitializedOnThread())
        return CO_E_NOTINITIALIZED;
    // Only in-process servers are supported; any other context is reported as not registered.
    if (!(dwClsContext & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    std::string path = CoRegGetValue("CLSID\\" + StringFromGuid(rclsid) + "\\InprocServer32");
    if (path.empty())
        return REGDB_E_CLASSNOTREG;
    void* handle = LoadServer(path);
    if (!handle)
        return CO_E_DLLNOTFOUND;
    auto getClassObject = reinterpret_cast<PFN_DllGetClassObject>(dlsym(handle, "DllGetClassObject"));
    if (!getClassObject)
        return CO_E_ERRORINDLL;
    IClassFactory* pFactory = nullptr;
    // The factory arrives holding a reference, which is dropped once CreateInstance has run,
    // whatever its result.
    HRESULT hr = getClassObject(rclsid, IID_IClassFactory, reinterpret_cast<void**>(&pFactory));
    if (FAILED(hr))
        return hr;
    hr = pFactory->CreateInstance(pUnkOuter, riid, ppv);
    pFactory->Release();
    return hr;
}
