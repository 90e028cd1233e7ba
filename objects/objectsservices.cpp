/*
 * Keeps the installed objects services in one static slot, and reads pen colours through it,
 * answering black for an index outside 0 to 99 without asking the services.
 */
#include "objects/objectsservices.h"

#include "platform/system/servicesslot.h"

namespace {

constexpr int kPenCnt = 100;

CServicesSlot<CObjectsServices>& Slot()
{
    static CServicesSlot<CObjectsServices> slot;
    return slot;
}

}  // namespace

void SetObjectsServices(CObjectsServices* pServices) { Slot().Install(pServices); }

CObjectsServices& GetObjectsServices() { return Slot().Get(); }

COLORREF GetObjPenColor(int idx)
{
    if (idx < 0 || idx >= kPenCnt)
        return RGB(0, 0, 0);
    return GetObjectsServices().GetPenColor(idx);
}
