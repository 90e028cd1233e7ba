#pragma once
// Placed-workpiece module (drawing module, id 22): the template components and the component array built
// from them or from the drawing, the locating marks among the array's components, the overlay, the hit tests
// of the drawing's selection and the cut data that the mark areas collect.
// NOTE: the array is read and changed by the GUI thread (overlay, dialogs, panels), the command runner's
// thread (collections) and the tracks' step threads; one lock guards it, so every member may be called from
// any of them. A copy (operator=) takes both managers' locks. Lock order: the mark areas' lock before this
// one (a collection holds the areas and asks for the workpieces); nothing here calls into the mark areas
// or shows a message box while holding this lock.
#include "core/geometry.h"
#include "core/module.h"
#include "production/objcomponent.h"

#include <mutex>
#include <string>
#include <vector>

class CMarkAreaMgr;

// One row of the template list: number from 1, centre x, centre y, width, height.
using TemplateRow = std::vector<std::string>;

class CObjComponentMgr : public CModule {
public:
    // Largest component array a layout may build.
    static constexpr size_t kMaxLayoutCnt = 100000;

    CObjComponentMgr() = default;
    CObjComponentMgr(const CObjComponentMgr& other);
    CObjComponentMgr& operator=(const CObjComponentMgr& other);

    // ---- Module
    int GetModuleId() override { return 22; }
    CPropertyGridProperty* CreatePropertyGroup() override;
    void OnParamChanged() override;
    void DrawOverlay(CDrawContext* pDC) override;
    // The sixteen array values, then one record per template.
    void SaveToDocument(std::vector<TaggedValue>& values) override;
    // Reads the block into temporaries; a block that is short or holds values of the wrong kinds is logged
    // "[Error]" and changes nothing. Otherwise both lists are replaced and the array is regenerated.
    void LoadFromDocument(TaggedValueBlock& block) override;

    // ---- The array from the drawing
    // One component per drawing object of the current list (rectangle objects excluded), objects locked.
    void CreateObjComponent();
    void ClearAll();

    // ---- Selection
    // Inverts every component the box touches; true when any was touched (never while disabled).
    bool SelectObjInRect(const DbRect& rect);
    void SelectAll();
    void UnselectAll();
    void InvertSelection();
    int GetSelCnt() const;
    bool HasSelObj() const;

    // ---- Cut data for the mark areas
    void ResetObjCollectState(bool bOnlySel);
    // Appends the cut data of the components in the area (not the locating marks; with bOnlySel only the
    // selected ones), taking the points from ptBudget; false as soon as a component's data would pass it.
    bool CollectWorkData(const DbRect& area, PolylineList& list, bool bOnlySel, const CCollectPar& par,
                         size_t& ptBudget);
    bool HasObjInRect(const DbRect& area) const;
    DbRect CollectViewedRect(const DbRect& area, bool bOnlySel);
    void ClearViewedState();

    // ---- Boxes
    DbRect GetAllObjRect() const;
    void CalEnabledBox();
    DbRect GetEnabledBox() const;
    Dbxy GetEnabledCenter() const;
    bool HasObj() const;
    // A copy of the array, in array order.
    std::vector<CObjComponent> GetComponentVec() const;
    const std::vector<CObjComponent>& GetTemplateVec() const { return m_TemplateObjVec; }

    // ---- Editing
    // Moves the selected components with their objects and repaints.
    void MoveSelObj(double dx, double dy);
    // Moves every component's centre (not its object).
    void MoveAllObj(double dx, double dy);
    void SwitchSelSpecialObj();
    void LockBindObj(bool b);
    void CreateMarkAreaByObj(CMarkAreaMgr* pAreaMgr) const;
    // The centre of the first selected component, which is then unselected; false when none is selected.
    bool TakeFirstSelPt(Dbxy& pt);
    // Draws the components of the array (the mark areas' own drawing of them).
    void DrawComponents(CDrawContext* pDC) const;

    // ---- Locating marks
    // The two outermost circles become Mark1 and Mark2 (a third one Mark3); without two circles "未发现定位点!"
    // is shown, with the lock free (the caller must not hold it either: the box waits for the operator).
    void FindMarkObj();
    void SetSelObjToMark();
    void ClearMark();
    void SetSelMark(int n);
    int GetMarkCnt() const;
    // Exactly two marks: Mark1 (first-mark flag) and Mark2.
    bool GetMarkPt(Dbxy& mark1, Dbxy& mark2) const;
    bool HasTwoMarks() const;
    bool GetMark3Pt(Dbxy& mark3) const;

    // ---- Templates
    void AddTemplateObj();
    void DelTemplateObj(int& idx);
    // bGet: the template into *pComponent; otherwise the other way. Invalid indices do nothing.
    void CopyTemplateObj(int idx, CObjComponent* pComponent, bool bGet);
    std::vector<TemplateRow> GetTemplateRows() const;
    bool IsValidTemplateIdx(int idx) const;
    void SetCurTemplateIdx(int idx) { m_CurTemplateIdx = idx; }
    int GetCurTemplateIdx() const { return m_CurTemplateIdx; }
    void SetShowTemplate(bool b) { m_bShowTemplate = b; }
    bool IsShowTemplate() const { return m_bShowTemplate; }
    void SetEnable(bool b) { m_bEnable = b; }
    bool IsEnable() const { return m_bEnable; }
    double GetDefaultAngle() const { return m_DefaultAngle; }  // radians
    bool IsEvenLayout() const { return m_bEvenLayout; }

    // ---- Arrays
    // Regenerates the array from the templates. A layout that would exceed kMaxLayoutCnt components, or an
    // even layout whose pitch (width + spacing) is not positive, is refused with an "[Error]" line and the
    // array is kept as it was; false then.
    bool CreateObjArray();
    bool IsInLimitRange(const Dbxy& center, const DbSize& size) const;
    void DrawLimitRange(CDrawContext* pDC) const;
    CComponentLook GetLook() const;

    // Array settings (the array dialog and documents change them).
    bool m_bEvenLayout = false;
    double m_Spacing = 0.5;       // mm
    double m_DefaultAngle = 0.0;  // radians
    int m_XPlusCnt = 35;
    int m_XMinusCnt = 0;
    int m_YPlusCnt = 3;
    int m_YMinusCnt = 0;
    Dbxy m_ArrOffset{5.0, 4.2};  // mm
    bool m_bUseRange = false;
    bool m_bRectRange = false;
    Dbxy m_RangeCenter;          // mm
    DbSize m_RangeSize{50.0, 50.0};  // mm
    double m_RangeRadius = 150.0;    // mm

    // The colour parameters' defaults, also what their page lines' "默认" gives.
    static constexpr COLORREF kDefaultNoSelColor = 0x00FF00;
    static constexpr COLORREF kDefaultSelColor = 0x0000FF;
    static constexpr COLORREF kDefaultViewObjColor = 0x00FFFF;
    static constexpr COLORREF kDefaultViewedObjColor = 0x00FF00;

    // Parameters (section "ObjComponent").
    COLORREF m_NoSelColor = kDefaultNoSelColor;
    COLORREF m_SelColor = kDefaultSelColor;
    COLORREF m_ViewObjColor = kDefaultViewObjColor;
    COLORREF m_ViewedObjColor = kDefaultViewedObjColor;
    bool m_bDrawBindingObj = true;
    bool m_bDrawFillColor = false;
    bool m_bShowRealObj = false;

private:
    void CopyFrom(const CObjComponentMgr& other);
    bool CreateGridArray(std::vector<CObjComponent>& out) const;
    bool CreateEvenArray(std::vector<CObjComponent>& out) const;
    bool CreateEvenLine(const Dbxy& start, const CObjComponent& t, std::vector<CObjComponent>& out) const;
    // FindMarkObj under the lock; false when there are not two circles.
    bool ChooseMarks();
    void SetMarks(int left, int right, int third, size_t circleCnt, const std::vector<size_t>& circles);

    mutable std::recursive_mutex m_Mutex;
    std::vector<CObjComponent> m_TemplateObjVec;
    std::vector<CObjComponent> m_ComponentVec;
    bool m_bShowTemplate = false;
    bool m_bEnable = true;
    int m_CurTemplateIdx = -1;
    Dbxy m_EnabledCenter;
    DbRect m_EnabledBox;
    Dbxy m_RealArrOffset{5.0, 4.2};  // mm, fixed
};

extern CObjComponentMgr* g_pObjComponentMgr;

// The collection settings of the common flows as they stand: the cut passes, the special-object passes and
// whether the mark area is collecting its second list.
CCollectPar GetFlowsCollectPar();
