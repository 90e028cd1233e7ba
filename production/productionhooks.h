#pragma once
// The production layer's answers to what lower layers ask upwards: the mark areas (components and products),
// the drawing's selection (placed workpieces) and the opening of drawing files (the program's name). The
// program installs them at start-up (app/).
#include "editor/catchpointmgr.h"
#include "marking/markworkservices.h"
#include "objects/workpiecehook.h"

#include <string>
#include <vector>

class CProductionMarkWorkServices : public CMarkWorkServices {
public:
    bool HasComponent() override;
    bool HasObjInRect(const DbRect& rect) override;
    void CollectWorkData(const DbRect& rect, PolylineList& data, bool bOnlySel) override;
    void ResetObjCollectState(bool bCollected) override;
    DbRect CollectViewedRect(const DbRect& rect, bool bOnlySel) override;
    void ClearViewedState() override;
    DbRect GetAllObjRect() override;
    void CreateMarkAreaByObj() override;
    void DrawComponent(CDrawContext* pDC, const CObjComponent& component) override;

    Dbxy TheoryPtToRealPt(CProduct* pProduct, const Dbxy& pt) override;
    void StretchData(CProduct* pProduct, PolylineList& data) override;
    void TheoryDataToRealData(CProduct* pProduct, PolylineList& data, const Dbxy& offset) override;
    void TheoryDataToRealData(CProduct* pProduct, const PolylineList& src, PolylineList& dst,
                              const Dbxy& offset) override;
};

class CProductionWorkpieceHook : public CWorkpieceHook {
public:
    void SelectAll() override;
    void UnselectAll() override;
    void InvertSelection() override;
    bool SelectObjInRect(const DbRect& rect) override;
};

// A drawing file was opened through its dialog: the cutting program takes its name, and for a DXF file the
// work record its product type.
void OnDrawingFileOpened(const std::string& name, bool bDxf);

// The placed workpieces as the measuring snap sees them (base point and width), in array order.
void CollectCatchWorkpieces(std::vector<CCatchWorkpiece>& out);
