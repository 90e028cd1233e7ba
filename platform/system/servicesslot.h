#pragma once
// The one installed services object of a library that reaches up, and its defaults. A library keeps one
// slot (a function-local static, so it is ready before any static initialiser asks for it); only the
// program's composition installs into it.
#include <atomic>

template <class TServices>
class CServicesSlot {
public:
    // Not owned; nullptr restores the defaults.
    void Install(TServices* pServices) { m_pInstalled.store(pServices, std::memory_order_release); }
    TServices& Get()
    {
        TServices* pServices = m_pInstalled.load(std::memory_order_acquire);
        return pServices ? *pServices : m_Defaults;
    }

private:
    std::atomic<TServices*> m_pInstalled{nullptr};
    TServices m_Defaults;
};
