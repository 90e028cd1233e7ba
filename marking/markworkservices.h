#pragma once
// What the mark areas need of the placed workpieces (components), the products, the common flows and the
// conveyor tracks, which live in higher layers. Those layers install their implementation at start-up; until
// then (and in tests) the defaults hold: no components, an identity product, zero flow offsets, track 1.
// NOTE: the installed object is called from the GUI thread and from the thread that builds a work run's
// commands; it must be safe for both.
#include "core/geometry.h"

#include <vector>

class CDrawContext;
class CObjComponent;  // a placed workpiece of the production layer; marking only passes it back to the services
class CProduct;  // a product of the production layer; marking only passes it back to the services

using PolylineList = std::vector<std::vector<Dbxy>>;

class CMarkWorkServices {
public:
    virtual ~CMarkWorkServices() = default;

    // ---- Placed workpieces (components).
    // True when the component array holds any component.
    virtual bool HasComponent() { return false; }
    // True when a component lies in the box (mm).
    virtual bool HasObjInRect(const DbRect& rect) { (void)rect; return false; }
    // Appends the polylines of the components in the box (only the selected ones with bOnlySel); a component
    // collected once is skipped until ResetObjCollectState.
    virtual void CollectWorkData(const DbRect& rect, PolylineList& data, bool bOnlySel)
    {
        (void)rect; (void)data; (void)bOnlySel;
    }
    virtual void ResetObjCollectState(bool bCollected) { (void)bCollected; }
    // Marks the components in the box as viewed and returns their box (the empty default box when none).
    virtual DbRect CollectViewedRect(const DbRect& rect, bool bOnlySel) { (void)rect; (void)bOnlySel; return {}; }
    virtual void ClearViewedState() {}
    // Box of all components other than locating marks (the empty default box when none).
    virtual DbRect GetAllObjRect() { return {}; }
    // Appends one mark area per component to the mark-area list.
    virtual void CreateMarkAreaByObj() {}
    // Draws one component as the placed-workpiece overlay draws it.
    virtual void DrawComponent(CDrawContext* pDC, const CObjComponent& component) { (void)pDC; (void)component; }

    // ---- Products (may be null: the identity).
    virtual Dbxy TheoryPtToRealPt(CProduct* pProduct, const Dbxy& pt) { (void)pProduct; return pt; }
    // Stretches the data to the measured product size.
    virtual void StretchData(CProduct* pProduct, PolylineList& data) { (void)pProduct; (void)data; }
    // In place: every point := its real point + offset.
    virtual void TheoryDataToRealData(CProduct* pProduct, PolylineList& data, const Dbxy& offset);
    // Pairwise: dst[i][j] := real point of src[i][j] + offset; lists of different shape are logged and left.
    virtual void TheoryDataToRealData(CProduct* pProduct, const PolylineList& src, PolylineList& dst,
                                      const Dbxy& offset);

    // ---- Common flows.
    virtual Dbxy GetAdjustOffset() { return {}; }  // mm
    virtual Dbxy GetOffsetWorkPt() { return {}; }  // mm
    virtual bool IsStretchDataToRealSize() { return false; }
    // While set, component collections add only the objects on the special-object pen.
    virtual void SetCollectSpecialObj(bool b) { (void)b; }

    // ---- Conveyor tracks: 1 or 2.
    virtual int GetCurTrack() { return 1; }
};

// Not owned; nullptr restores the defaults. Returns the services installed before.
CMarkWorkServices* SetMarkWorkServices(CMarkWorkServices* pServices);
CMarkWorkServices& GetMarkWorkServices();
