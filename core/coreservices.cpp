/*
 * Holds the installed services in a function-local static slot, so the slot exists at first use
 * whatever the order of global initialisation.
 */
#include "core/coreservices.h"

#include "core/geometry.h"
#include "platform/system/servicesslot.h"

namespace {

CServicesSlot<CCoreServices>& Slot()
{
    static CServicesSlot<CCoreServices> slot;
    return slot;
}

}  // namespace

int CCoreServices::CirclePtCnt(double radius) { return DefaultCirclePtCnt(radius); }

void SetCoreServices(CCoreServices* pServices) { Slot().Install(pServices); }

CCoreServices& GetCoreServices() { return Slot().Get(); }
