/*
 * Forwards the mark-work services and the workpiece-selection hook to the global component
 * manager, and applies a product's correction where one is given. When no product is given, a
 * point comes back unchanged, data stays unstretched, and the two data conversions are handed to
 * the base class. It also reacts to a drawing file being opened and lists the placed workpieces
 * for the measuring snap.
 */
#include "production/productionhooks.h"

#include "marking/markareamgr.h"
#include "production/objcomponentmgr.h"
#include "production/product.h"
#include "production/programcutmgr.h"
#include "production/workrecordmgr.h"

bool CProductionMarkWorkServices::HasComponent() { return g_pObjComponentMgr->HasObj(); }

bool CProductionMarkWorkServices::HasObjInRect(const DbRect& rect) { return g_pObjComponentMgr->HasObjInRect(rect); }

void CProductionMarkWorkServices::CollectWorkData(const DbRect& rect, PolylineList& data, bool bOnlySel)
{
    // A default-constructed CCollectPar is always passed, so callers through this interface choose
    // only the rectangle and whether to take just the selected objects.
    g_pObjComponentMgr->CollectWorkData(rect, data, bOnlySel, CCollectPar());
}

void CProductionMarkWorkServices::ResetObjCollectState(bool bCollected)
{
    g_pObjComponentMgr->ResetObjCollectState(bCollected);
}

DbRect CProductionMarkWorkServices::CollectViewedRect(const DbRect& rect, bool bOnlySel)
{
    return g_pObjComponentMgr->CollectViewedRect(rect, bOnlySel);
}

void CProductionMarkWorkServices::ClearViewedState() { g_pObjComponentMgr->ClearViewedState(); }

DbRect CProductionMarkWorkServices::GetAllObjRect() { return g_pObjComponentMgr->GetAllObjRect(); }

// The areas are built into the global mark-area manager rather than into one the caller passes.
void CProductionMarkWorkServices::CreateMarkAreaByObj() { g_pObjComponentMgr->CreateMarkAreaByObj(g_pMarkAreaMgr); }

void CProductionMarkWorkServices::DrawComponent(CDrawContext* pDC, const CObjComponent& component)
{
    // Every component is drawn with the component manager's single look.
    component.Draw(pDC, g_pObjComponentMgr->GetLook());
}

Dbxy CProductionMarkWorkServices::TheoryPtToRealPt(CProduct* pProduct, const Dbxy& pt)
{
    // A null product means no correction: the theoretical point is the real point.
    return pProduct ? pProduct->TheoryPtToRealPt(pt) : pt;
}

void CProductionMarkWorkServices::StretchData(CProduct* pProduct, PolylineList& data)
{
    if (pProduct)
        pProduct->StretchData(data);
}

// With a product, each point becomes its real point plus offset in place; without one, the base
// class decides.
void CProductionMarkWorkServices::TheoryDataToRealData(CProduct* pProduct, PolylineList& data, const Dbxy& offset)
{
    if (pProduct)
        pProduct->TheoryDataToRealData(data, offset);
    else
        CMarkWorkServices::TheoryDataToRealData(pProduct, data, offset);
}

// Same choice as the in-place form, but the result goes into dst and src is left untouched.
void CProductionMarkWorkServices::TheoryDataToRealData(CProduct* pProduct, const PolylineList& src,
                                                       PolylineList& dst, const Dbxy& offset)
{
    if (pProduct)
        pProduct->TheoryDataToRealData(src, dst, offset);
    else
        CMarkWorkServices::TheoryDataToRealData(pProduct, src, dst, offset);
}

void CProductionWorkpieceHook::SelectAll() { g_pObjComponentMgr->SelectAll(); }

void CProductionWorkpieceHook::UnselectAll() { g_pObjComponentMgr->UnselectAll(); }

void CProductionWorkpieceHook::InvertSelection() { g_pObjComponentMgr->InvertSelection(); }

bool CProductionWorkpieceHook::SelectObjInRect(const DbRect& rect) { return g_pObjComponentMgr->SelectObjInRect(rect); }

void OnDrawingFileOpened(const std::string& name, bool bDxf)
{
    // The program name is set for every opened file; the product type is set only for DXF files.
    g_pProgramCutMgr->SetProgramName(name);
    if (bDxf)
        g_pWorkRecordMgr->SetProductType(name);
}

void CollectCatchWorkpieces(std::vector<CCatchWorkpiece>& out)
{
    // Appends to out without clearing it, so any entries already there stay in front; the width is
    // the component size's w.
    for (const CObjComponent& component : g_pObjComponentMgr->GetComponentVec())
        out.push_back(CCatchWorkpiece{component.GetBasePt(), component.GetSize().w});
}
