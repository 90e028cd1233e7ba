/*
 * Keeps the installed editor services in a function-local slot, built on first use, behind both
 * accessors.
 */
#include "editor/editorservices.h"

#include "platform/system/servicesslot.h"

namespace {

CServicesSlot<CEditorServices>& Slot()
{
    static CServicesSlot<CEditorServices> slot;
    return slot;
}

}  // namespace

void SetEditorServices(CEditorServices* pServices) { Slot().Install(pServices); }

CEditorServices& GetEditorServices() { return Slot().Get(); }
