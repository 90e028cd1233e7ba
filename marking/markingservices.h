#pragma once
// What the marking layer needs of the layers above it: the placed workpieces (components), the products, the
// common flows, the conveyor tracks and the PCI I/O card (motion). The program installs its implementation
// before the modules start; until then (and in tests) the defaults hold: no components, an identity product,
// zero flow offsets, track 1, the card not open and no cut speed.
// NOTE: the installed object is called from the GUI thread and from the thread that builds a work run's
// commands; it must be safe for both.
#include "core/geometry.h"

#include <optional>
#include <vector>

class CDrawContext;
class CObjComponent;  // a placed workpiece of the production layer; marking only passes it back to the services
class CProduct;  // a product of the production layer; marking only passes it back to the services

using PolylineList = std::vector<std::vector<Dbxy>>;

class CMarkingServices {
public:
    virtual ~CMarkingServices() = default;

    // ---- Placed workpieces (components).
    // True when the component array holds any component.
    virtual bool HasComponent() { return false; }
    // True when a component lies in the box (mm).
    virtual bool HasObjInRect(const DbRect& rect) { (void)rect; return false; }
    // Appends the polylines of the components in the box (only the selected ones with bOnlySel); a component
    // collected once is skipped until ResetObjCollectState. The points appended are taken from ptBudget; false
    // when the components' data would pass it (the data is then incomplete).
    virtual bool CollectWorkData(const DbRect& rect, PolylineList& data, bool bOnlySel, size_t& ptBudget)
    {
        (void)rect; (void)data; (void)bOnlySel; (void)ptBudget;
        return true;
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

    // The cut speed (mm/s), the mark speed of every job. Without it a job ends as an error before it reaches
    // the engine.
    virtual std::optional<int> GetCutSpeed() { return std::nullopt; }

    // ---- Focus: motor Z's current coordinate (mm; false: there is no motor Z), and an absolute move of Z
    // appended to the global work-command list.
    virtual bool GetFocusZCoord(double& coord) { (void)coord; return false; }
    virtual void AddFocusZMove(double target) { (void)target; }

    // ---- Conveyor tracks: 1 or 2.
    virtual int GetCurTrack() { return 1; }
    // True when a dialog may change what a track cuts (the mark areas) now; otherwise the refusal was shown.
    // Default: yes (nothing above marking runs).
    virtual bool MayChangeWork() { return true; }

    // ---- The PCI I/O card, whose output latches a job hands to the scan engine.
    virtual bool IsPciCardInit() { return false; }
    // Latch shadow of outputs 0-7 (bFirstBank) or 8-15.
    virtual int GetPciOutPortState(bool bFirstBank) { (void)bFirstBank; return 0; }
};

// Not owned; nullptr restores the defaults.
void SetMarkingServices(CMarkingServices* pServices);
CMarkingServices& GetMarkingServices();
