/*
 * Provides the in-process server entry points. One static class factory creates vorkel_dll
 * objects, and DllCanUnloadNow reports whether any objects or server locks remain. Registration
 * writes or deletes the class, ProgID, type-library and interface keys. The library's own resolved
 * path is recorded as the server location.
 */
#include "scan_engine/vorkelserver.h"

#include "platform/com/combase.h"
#include "platform/com/guid.h"
#include "scan_engine/vorkeldll.h"

#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>

namespace {

// Net count of LockServer calls. Unloading is refused while it is not zero.
std::atomic<long> g_ServerLocks{0};

class CVorkelClassFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (!(riid == IID_IUnknown || riid == IID_IClassFactory)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    // The factory is one static object.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (pUnkOuter)
            return CLASS_E_NOAGGREGATION;
        // A failed allocation returns E_OUTOFMEMORY instead of throwing.
        auto* pObject = new (std::nothrow) CVorkelDll;
        if (!pObject)
            return E_OUTOFMEMORY;
        // The new object holds one reference and QueryInterface adds the caller's. Release then
        // drops the creator's, so an unsupported riid deletes the object right here.
        HRESULT hr = pObject->QueryInterface(riid, ppv);
        pObject->Release();
        return hr;
    }
    HRESULT LockServer(int32_t fLock) override
    {
        g_ServerLocks += fLock ? 1 : -1;
        return S_OK;
    }
};

CVorkelClassFactory g_Factory;

std::string LibraryPath()
{
    Dl_info info{};
    // Asks the loader which file contains DllRegisterServer, which is this library. If that fails,
    // registration is refused.
    if (!dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) || !info.dli_fname)
        return {};
    char resolved[PATH_MAX];
    // Falls back to the path as it was loaded when it cannot be resolved.
    return realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string(info.dli_fname);
}

const char* const kProgId = "vorkel.vorkel_dll";

}  // namespace

std::vector<std::pair<std::string, std::string>> VorkelRegistryEntries(const std::string& libraryPath)
{
    std::string clsid = "CLSID\\" + StringFromGuid(CLSID_vorkel_dll);
    std::string libid = StringFromGuid(LIBID_vorkel);
    std::string typeLib = "TypeLib\\" + libid + "\\11.1";
    // The path up to its last slash: "/opt/x/lib.so" gives "/opt/x". A path with no slash is kept
    // whole.
    std::string folder = libraryPath.substr(0, libraryPath.find_last_of('/'));
    std::vector<std::pair<std::string, std::string>> entries = {
        {typeLib, "vorkel"},
        {typeLib + "\\FLAGS", "0"},
        {typeLib + "\\HELPDIR", folder},
        {std::string(kProgId), kProgId},
        {std::string(kProgId) + "\\CLSID", StringFromGuid(CLSID_vorkel_dll)},
        {clsid, kProgId},
        {clsid + "\\InprocServer32", libraryPath},
        {clsid + "\\InprocServer32\\ThreadingModel", "Apartment"},
        {clsid + "\\ProgID", kProgId},
        {clsid + "\\TypeLib", libid},
        {clsid + "\\VERSION", "11.1"},
    };
    // Both interface ids receive identical entries.
    for (const IID& iid : {IID__vorkel_dll, IID__vorkel_dll_v0}) {
        std::string key = "Interface\\" + StringFromGuid(iid);
        entries.push_back({key, "_vorkel_dll"});
        entries.push_back({key + "\\ProxyStubClsid32", "{00020424-0000-0000-C000-000000000046}"});
        entries.push_back({key + "\\TypeLib", libid});
        entries.push_back({key + "\\TypeLib\\Version", "11.1"});
    }
    return entries;
}

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!(rclsid == CLSID_vorkel_dll))
        return CLASS_E_CLASSNOTAVAILABLE;
    // Only the vorkel_dll class is served. Any other CLSID is refused with
    // CLASS_E_CLASSNOTAVAILABLE.
    return g_Factory.QueryInterface(riid, ppv);
}

HRESULT DllCanUnloadNow() { return CVorkelDll::LiveObjects() == 0 && g_ServerLocks == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer()
{
    std::string path = LibraryPath();
    if (path.empty())
        return SELFREG_E_CLASS;
    // Stops at the first write that fails, leaving the entries already written in place.
    for (const auto& [key, value] : VorkelRegistryEntries(path))
        if (!CoRegSetValue(key, value))
            return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT DllUnregisterServer()
{
    const std::string keys[] = {std::string(kProgId), "CLSID\\" + StringFromGuid(CLSID_vorkel_dll),
                                "Interface\\" + StringFromGuid(IID__vorkel_dll),
                                "Interface\\" + StringFromGuid(IID__vorkel_dll_v0),
                                "TypeLib\\" + StringFromGuid(LIBID_vorkel)};
    // Stops at the first key that cannot be deleted.
    for (const std::string& key : keys)
        if (!CoRegDeleteKey(key))
            return SELFREG_E_CLASS;
    return S_OK;
}
