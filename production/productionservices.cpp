/*
 * Holds the installed production services pointer and returns them, or a built-in default instance
 * when none is set.
 */
#include "production/productionservices.h"

#include <atomic>

namespace {

CProductionServices g_DefaultServices;
std::atomic<CProductionServices*> g_pServices{nullptr};

}  // namespace

void SetProductionServices(CProductionServices* pServices) { g_pServices = pServices; }

CProductionServices& GetProductionServices()
{
    CProductionServices* p = g_pServices.load();
    return p ? *p : g_DefaultServices;
}
