#pragma once
// What the work flows need of the production layer above them: products and their locating marks, the
// placed workpieces' selection, the product manager's focus adjustment and the conveyor track's alarm.
// app/ installs the implementation once before the modules start; until then (and in tests) the defaults
// hold: no products, no marks, no focus steps, the alarm only logged.
// NOTE: called from the GUI thread and from the thread that builds or runs a flow's commands.
#include "core/geometry.h"

class CProduct;

class CFlowsServices {
public:
    virtual ~CFlowsServices() = default;

    // ---- Products (the product manager's list, in index order).
    virtual int GetProductCnt() { return 0; }
    virtual CProduct* GetProduct(int idx) { (void)idx; return nullptr; }
    virtual bool IsProductSel(CProduct* pProduct) { (void)pProduct; return false; }
    virtual void SetCurProductIdx(int idx) { (void)idx; }
    // The last product of the fixture; a null product counts as the last.
    virtual bool IsLastProduct(CProduct* pProduct) { (void)pProduct; return true; }
    // One finished work of the product.
    virtual void AddWorkTimes(CProduct* pProduct) { (void)pProduct; }
    // Focus adjustment between marks of one area: count and distance (mm).
    virtual int GetFocalAdjustCnt() { return 0; }
    virtual double GetFocalAdjustDis() { return 0.0; }

    // ---- Locating marks.
    // The drawing's two locating marks; false when there are not exactly two.
    virtual bool GetMarkPts(Dbxy& mark1, Dbxy& mark2) { (void)mark1; (void)mark2; return false; }
    // The drawing's third mark; false when there is none.
    virtual bool GetMark3Pt(Dbxy& pt) { (void)pt; return false; }
    virtual void SetTheoryMarkPt(CProduct* p, const Dbxy& mark1, const Dbxy& mark2) { (void)p; (void)mark1; (void)mark2; }
    virtual void GetTheoryMarkPt(CProduct* p, Dbxy& mark1, Dbxy& mark2) { (void)p; (void)mark1; (void)mark2; }
    virtual bool HasRealMarkPt1(CProduct* p) { (void)p; return false; }
    virtual bool HasRealMarkPt2(CProduct* p) { (void)p; return false; }
    // The next measured mark (the second computes the correction).
    virtual void SetRealMarkPt(CProduct* p, const Dbxy& pt) { (void)p; (void)pt; }
    virtual void SetRealMarkPt3(CProduct* p, const Dbxy& pt) { (void)p; (void)pt; }
    virtual void ClearRealMarkPt(CProduct* p) { (void)p; }
    virtual void ClearOffset(CProduct* p) { (void)p; }
    virtual void SetHasMark3(CProduct* p, bool b) { (void)p; (void)b; }
    virtual void SetTheoryMark3Pt(CProduct* p, const Dbxy& pt) { (void)p; (void)pt; }

    // ---- Placed workpieces.
    // The first selected component's position in the product's real coordinates; the component is then
    // unselected. False when none is selected.
    virtual bool TakeFirstSelObjPt(CProduct* pProduct, Dbxy& pt) { (void)pProduct; (void)pt; return false; }

    // ---- Conveyor tracks.
    // Track 1's alarm (red lamp and buzzer). Default: logged as an error.
    virtual void SetTrack1Alarm(bool bOn);
};

// Not owned; nullptr restores the defaults.
void SetFlowsServices(CFlowsServices* pServices);
CFlowsServices& GetFlowsServices();
