#include "marking/markworkservices.h"

#include "core/logmgr.h"

#include <utility>

namespace {

CMarkWorkServices g_DefaultServices;
CMarkWorkServices* g_pServices = nullptr;

}  // namespace

void CMarkWorkServices::TheoryDataToRealData(CProduct* pProduct, PolylineList& data, const Dbxy& offset)
{
    for (std::vector<Dbxy>& line : data)
        for (Dbxy& pt : line)
            pt = TheoryPtToRealPt(pProduct, pt) + offset;
}

void CMarkWorkServices::TheoryDataToRealData(CProduct* pProduct, const PolylineList& src, PolylineList& dst,
                                             const Dbxy& offset)
{
    bool bSameShape = src.size() == dst.size();
    for (size_t i = 0; bSameShape && i < src.size(); ++i)
        bSameShape = src[i].size() == dst[i].size();
    if (!bSameShape) {
        GetLog().Log("SrcVec.size() != DecVec.size()", 0);
        return;
    }
    for (size_t i = 0; i < src.size(); ++i)
        for (size_t j = 0; j < src[i].size(); ++j)
            dst[i][j] = TheoryPtToRealPt(pProduct, src[i][j]) + offset;
}

CMarkWorkServices* SetMarkWorkServices(CMarkWorkServices* pServices)
{
    return std::exchange(g_pServices, pServices);
}

CMarkWorkServices& GetMarkWorkServices() { return g_pServices ? *g_pServices : g_DefaultServices; }
