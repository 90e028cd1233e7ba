/*
 * Keeps the installed marking services in one function-local slot and supplies the two default
 * theory-to-real conversions, each of which maps points through TheoryPtToRealPt and adds the
 * offset.
 */
#include "marking/markingservices.h"

#include "platform/system/servicesslot.h"

#include "core/logmgr.h"

namespace {

CServicesSlot<CMarkingServices>& Slot()
{
    // The function-local static is built on its first use, so installing and getting do not depend
    // on the order of static initialisation.
    static CServicesSlot<CMarkingServices> slot;
    return slot;
}

}  // namespace

void CMarkingServices::TheoryDataToRealData(CProduct* pProduct, PolylineList& data, const Dbxy& offset)
{
    for (std::vector<Dbxy>& line : data)
        for (Dbxy& pt : line)
            pt = TheoryPtToRealPt(pProduct, pt) + offset;
}

void CMarkingServices::TheoryDataToRealData(CProduct* pProduct, const PolylineList& src, PolylineList& dst,
                                            const Dbxy& offset)
{
    bool bSameShape = src.size() == dst.size();
    for (size_t i = 0; bSameShape && i < src.size(); ++i)
        bSameShape = src[i].size() == dst[i].size();
    // The shape is checked before anything is written, so a mismatch leaves dst wholly unchanged.
    if (!bSameShape) {
        GetLog().Log("SrcVec.size() != DecVec.size()", 0);
        return;
    }
    for (size_t i = 0; i < src.size(); ++i)
        for (size_t j = 0; j < src[i].size(); ++j)
            dst[i][j] = TheoryPtToRealPt(pProduct, src[i][j]) + offset;
}

void SetMarkingServices(CMarkingServices* pServices) { Slot().Install(pServices); }

CMarkingServices& GetMarkingServices() { return Slot().Get(); }
