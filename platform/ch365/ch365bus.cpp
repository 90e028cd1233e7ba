/*
 * Loads the CH365 library once per file name, binds its five entry points, and wraps each byte
 * access to device 0 in the card lock. SetPage, Write and Read each take CCh365CardLock and record
 * the calling thread in g_InLibraryCall for the length of the library call, which IsInLibraryCall
 * reads. WriteBus and ReadBus reach a bus address through AtBus, which sets the page, performs the
 * access and restores the idle page under one hold taken through Locked.
 */
#include "platform/ch365/ch365bus.h"

#include "platform/ch365/ch365registers.h"
#include "platform/ch365/latchshadows.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <map>
#include <mutex>

namespace {

// Serialises Load, which guards the map of loaded libraries.
std::mutex g_LoadMutex;

// The thread inside a byte call of the library, 0 for none: the card lock lets one thread in at a time.
std::atomic<pthread_t> g_InLibraryCall{0};

// Marks the calling thread as inside a byte call of the library while it lives; under the card lock.
class CInLibraryCall {
public:
    // Relaxed order: the value is only ever compared with the reading thread's own id.
    CInLibraryCall() { g_InLibraryCall.store(pthread_self(), std::memory_order_relaxed); }
    ~CInLibraryCall() { g_InLibraryCall.store(0, std::memory_order_relaxed); }
};

CCh365Entries Bind(void* handle)
{
    CCh365Entries lib;
    lib.m_pOpen = reinterpret_cast<PFN_CH365mOpenDevice>(dlsym(handle, "CH365mOpenDevice"));
    lib.m_pClose = reinterpret_cast<PFN_CH365mCloseDevice>(dlsym(handle, "CH365mCloseDevice"));
    lib.m_pSetPage = reinterpret_cast<PFN_CH365mSetA15_A8>(dlsym(handle, "CH365mSetA15_A8"));
    lib.m_pRead = reinterpret_cast<PFN_CH365mReadIoByte>(dlsym(handle, "CH365mReadIoByte"));
    lib.m_pWrite = reinterpret_cast<PFN_CH365mWriteIoByte>(dlsym(handle, "CH365mWriteIoByte"));
    return lib;
}

bool IsComplete(const CCh365Entries& lib)
{
    return lib.m_pOpen && lib.m_pClose && lib.m_pSetPage && lib.m_pRead && lib.m_pWrite;
}

}  // namespace

const CCh365Entries* CCh365Bus::Load(const std::string& name, bool& bFound)
{
    static std::map<std::string, CCh365Entries> s_Loaded;
    std::lock_guard<std::mutex> lock(g_LoadMutex);
    auto it = s_Loaded.find(name);
    // True on a cache hit; only a failed dlopen sets it false.
    bFound = true;
    if (it != s_Loaded.end())
        return &it->second;
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    bFound = handle != nullptr;
    if (!handle)
        return nullptr;
    const CCh365Entries lib = Bind(handle);
    // An incomplete library is closed and not cached, so a later Load of the same name tries again
    // and again answers found but null.
    if (!IsComplete(lib)) {
        dlclose(handle);
        return nullptr;
    }
    // std::map never moves its nodes, so the returned pointer stays valid for the process, and the
    // handle is kept open with it.
    return &s_Loaded.emplace(name, lib).first->second;
}

void CCh365Bus::Locked(const std::function<void()>& accesses) { CCh365LatchShadows::PagedAccess(accesses); }

bool CCh365Bus::IsInLibraryCall()
{
    const pthread_t inCall = g_InLibraryCall.load(std::memory_order_relaxed);
    // The zero test comes first because pthread_t is opaque and may only be compared through
    // pthread_equal.
    return inCall != 0 && pthread_equal(inCall, pthread_self());
}

bool CCh365Bus::SetPage(uint8_t page) const
{
    CCh365CardLock lock;
    CInLibraryCall call;
    return m_Lib.m_pSetPage(0, page) != 0;
}

bool CCh365Bus::Write(uint8_t address, uint8_t value) const
{
    CCh365CardLock lock;
    CInLibraryCall call;
    return m_Lib.m_pWrite(0, address, value) != 0;
}

bool CCh365Bus::Read(uint8_t address, uint8_t& value) const
{
    CCh365CardLock lock;
    CInLibraryCall call;
    return m_Lib.m_pRead(0, address, &value) != 0;
}

bool CCh365Bus::AtBus(uint32_t busAddress, const std::function<bool(uint8_t address)>& access) const
{
    // Addresses 0..254 are used as the I/O address without paging; 255 and above are split, so
    // 0x7BDF gives page 0x7B, address 0xDF, and 0xFF1F page 0xFF, address 0x1F.
    if (busAddress < 255)
        return access(static_cast<uint8_t>(busAddress));
    bool bOk = false;
    // One hold covers the page set, the access and the reset, so no other thread's byte lands on
    // the page set here.
    Locked([&] {
        SetPage(static_cast<uint8_t>(busAddress / 256));
        bOk = access(static_cast<uint8_t>(busAddress % 256));
        SetPage(ch365reg::kIdlePage);
    });
    return bOk;
}

bool CCh365Bus::WriteBus(uint32_t busAddress, uint8_t value) const
{
    return AtBus(busAddress, [&](uint8_t address) { return Write(address, value); });
}

bool CCh365Bus::ReadBus(uint32_t busAddress, uint8_t& value) const
{
    return AtBus(busAddress, [&](uint8_t address) { return Read(address, value); });
}
