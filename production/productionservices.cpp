#include "production/productionservices.h"

#include <utility>

namespace {

CProductionServices g_DefaultServices;
CProductionServices* g_pServices = nullptr;

}  // namespace

CProductionServices* SetProductionServices(CProductionServices* pServices)
{
    return std::exchange(g_pServices, pServices);
}

CProductionServices& GetProductionServices() { return g_pServices ? *g_pServices : g_DefaultServices; }
