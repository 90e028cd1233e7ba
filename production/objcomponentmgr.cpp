/*
 * Implements the placed-workpiece manager: a module holding template components and the components
 * laid out from them or from drawing objects. It draws them over the view, saves and loads its
 * array settings and templates as tagged document values, and supplies cut data, view boxes and
 * mark areas to the flows. Nearly every member takes the recursive mutex, so members may call one
 * another while holding it. Components are rebuilt wholesale by CreateObjArray or
 * CreateObjComponent. Selection, mark, collected and viewed states live on each component and are
 * reset by the matching Clear and Reset calls before a new pass.
 */
#include "production/objcomponentmgr.h"

#include "core/logmgr.h"
#include "core/propertie.h"
#include "core/propertygrid.h"
#include "flows/commonflowmgr.h"
#include "marking/markarea.h"
#include "marking/markareamgr.h"
#include "objects/globaldrawmgr.h"
#include "objects/objbase.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "platform/system/uiservices.h"

#include <cstdio>

// The program-wide instance, created during static initialisation.
CObjComponentMgr* g_pObjComponentMgr = new CObjComponentMgr;

namespace {

constexpr const char* kSection = "ObjComponent";

// The kinds of the sixteen array values of the document block, by position.
constexpr TaggedValue::Kind kArrayValueKinds[16] = {
    TaggedValue::KIND_INT,    TaggedValue::KIND_INT,    TaggedValue::KIND_INT,    TaggedValue::KIND_INT,
    TaggedValue::KIND_DOUBLE, TaggedValue::KIND_DOUBLE, TaggedValue::KIND_FLAG,   TaggedValue::KIND_FLAG,
    TaggedValue::KIND_DOUBLE, TaggedValue::KIND_DOUBLE, TaggedValue::KIND_DOUBLE, TaggedValue::KIND_DOUBLE,
    TaggedValue::KIND_DOUBLE, TaggedValue::KIND_FLAG,   TaggedValue::KIND_DOUBLE, TaggedValue::KIND_DOUBLE,
};

// Tags of the template records written by SaveToDocument and looked up by ReadTemplates; both must
// use the same numbers.
enum ComponentTag { TAG_CENTER_X = 12, TAG_CENTER_Y = 13, TAG_WIDTH = 15, TAG_HEIGHT = 16, TAG_CIRCLE = 23 };

}  // namespace

// The base part is default-constructed rather than copied, and each object keeps its own mutex;
// CopyFrom copies the data members.
CObjComponentMgr::CObjComponentMgr(const CObjComponentMgr& other) : CModule() { CopyFrom(other); }

CObjComponentMgr& CObjComponentMgr::operator=(const CObjComponentMgr& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CObjComponentMgr::CopyFrom(const CObjComponentMgr& other)
{
    // Both mutexes are taken together, so two copies running in opposite directions cannot
    // deadlock. operator= excludes self-copy before getting here.
    std::scoped_lock lock(m_Mutex, other.m_Mutex);
    m_TemplateObjVec = other.m_TemplateObjVec;
    m_ComponentVec = other.m_ComponentVec;
    m_bShowTemplate = other.m_bShowTemplate;
    m_bEnable = other.m_bEnable;
    m_CurTemplateIdx = other.m_CurTemplateIdx;
    m_NoSelColor = other.m_NoSelColor;
    m_SelColor = other.m_SelColor;
    m_ViewObjColor = other.m_ViewObjColor;
    m_ViewedObjColor = other.m_ViewedObjColor;
    m_bDrawBindingObj = other.m_bDrawBindingObj;
    m_bDrawFillColor = other.m_bDrawFillColor;
    m_bEvenLayout = other.m_bEvenLayout;
    m_Spacing = other.m_Spacing;
    m_DefaultAngle = other.m_DefaultAngle;
    m_XPlusCnt = other.m_XPlusCnt;
    m_XMinusCnt = other.m_XMinusCnt;
    m_YPlusCnt = other.m_YPlusCnt;
    m_YMinusCnt = other.m_YMinusCnt;
    m_ArrOffset = other.m_ArrOffset;
    m_bUseRange = other.m_bUseRange;
    m_bRectRange = other.m_bRectRange;
    m_RangeCenter = other.m_RangeCenter;
    m_RangeSize = other.m_RangeSize;
    m_RangeRadius = other.m_RangeRadius;
    m_EnabledCenter = other.m_EnabledCenter;
    m_EnabledBox = other.m_EnabledBox;
    m_RealArrOffset = other.m_RealArrOffset;
    m_bShowRealObj = other.m_bShowRealObj;
}

// ---- Module

CPropertyGridProperty* CObjComponentMgr::CreatePropertyGroup()
{
    // Each setting is registered under the "ObjComponent" section with the member's name as its
    // key.
    auto* pGroup = new CPropertyGridProperty("元件");
    CPropertieMap& map = g_DrawPropertieMap;
    AddParam(pGroup, map, this, kSection, "m_bShowRealObj", m_bShowRealObj, "显示obj 实际位置", "显示obj 实际位置", 2);
    AddParam(pGroup, map, this, kSection, "m_bDrawBindingObj", m_bDrawBindingObj, "显示绑定obj",
             "是否绘制绑定layer obj 的数据", 2);
    AddColorParam(pGroup, map, this, kSection, "m_NoSelColor", m_NoSelColor, kDefaultNoSelColor, "元件颜色",
                  "未被选中的元件的颜色", 2);
    AddColorParam(pGroup, map, this, kSection, "m_SelColor", m_SelColor, kDefaultSelColor, "选中元件颜色",
                  "被选中的元件的颜色", 2);
    AddColorParam(pGroup, map, this, kSection, "m_ViewObjColor", m_ViewObjColor, kDefaultViewObjColor, "观察元件颜色",
                  "正在观察元件的颜色", 2);
    AddColorParam(pGroup, map, this, kSection, "m_ViewedObjColor", m_ViewedObjColor, kDefaultViewedObjColor,
                  "观察过的元件颜色", "已经观察过元件的颜色", 2);
    AddParam(pGroup, map, this, kSection, "m_bDrawFillColor", m_bDrawFillColor, "元件填充", "是否显示元件的填充色", 2);
    return pGroup;
}

// Any parameter change just repaints the view.
void CObjComponentMgr::OnParamChanged() { GetUiServices().RefreshView(); }

CComponentLook CObjComponentMgr::GetLook() const
{
    // A snapshot of the drawing settings handed to each component's Draw; m_ViewObjColor is not
    // part of it.
    return CComponentLook{m_NoSelColor, m_SelColor, m_ViewedObjColor, m_bDrawFillColor, m_bShowRealObj};
}

void CObjComponentMgr::DrawOverlay(CDrawContext* pDC)
{
    // Nothing is drawn while the manager is disabled or while the view shows the platform position
    // or work data. This check runs before the lock is taken.
    if (!m_bEnable || g_pGlobalDrawMgr->IsShowPlatformPos() || g_pMarkAreaMgr->IsShowWorkData())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const CComponentLook look = GetLook();
    for (const CObjComponent& component : m_ComponentVec) {
        const Dbxy pt = component.GetBasePt();
        if (component.IsMark())
            g_pGlobalDrawMgr->DrawTextAt(pDC, component.IsFirstMark() ? "Mark1" : "Mark2", pt.x, pt.y);
        if (component.IsMark3())
            g_pGlobalDrawMgr->DrawTextAt(pDC, "Mark3", pt.x, pt.y);
        component.Draw(pDC, look);
    }
    DrawLimitRange(pDC);
    if (!m_bShowTemplate)
        return;
    for (size_t j = 0; j < m_TemplateObjVec.size(); ++j) {
        // The selection flag on templates only marks the current template, so it is drawn in the
        // selected colour.
        m_TemplateObjVec[j].SetSel(static_cast<int>(j) == m_CurTemplateIdx);
        m_TemplateObjVec[j].Draw(pDC, look);
    }
}

// Draws components only, without mark labels, range or templates, and ignores the enabled and
// view-mode checks.
void CObjComponentMgr::DrawComponents(CDrawContext* pDC) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const CComponentLook look = GetLook();
    for (const CObjComponent& component : m_ComponentVec)
        component.Draw(pDC, look);
}

void CObjComponentMgr::SaveToDocument(std::vector<TaggedValue>& values)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // The block layout is 16 untagged array values in this exact order, which matches
    // kArrayValueKinds and the offsets in LoadFromDocument. After them comes one begin marker,
    // five tagged values and an end marker per template. Reordering here needs the same change in
    // both places.
    values.emplace_back(0, m_XPlusCnt);
    values.emplace_back(0, m_XMinusCnt);
    values.emplace_back(0, m_YPlusCnt);
    values.emplace_back(0, m_YMinusCnt);
    values.emplace_back(0, m_ArrOffset.x);
    values.emplace_back(0, m_ArrOffset.y);
    values.emplace_back(0, m_bUseRange);
    values.emplace_back(0, m_bRectRange);
    values.emplace_back(0, m_RangeCenter.x);
    values.emplace_back(0, m_RangeCenter.y);
    values.emplace_back(0, m_RangeSize.w);
    values.emplace_back(0, m_RangeSize.h);
    values.emplace_back(0, m_RangeRadius);
    values.emplace_back(0, m_bEvenLayout);
    values.emplace_back(0, m_Spacing);
    values.emplace_back(0, m_DefaultAngle);
    for (const CObjComponent& t : m_TemplateObjVec) {
        values.emplace_back(TAG_OBJ_BEGIN);
        values.emplace_back(TAG_CENTER_X, t.GetBasePt().x);
        values.emplace_back(TAG_CENTER_Y, t.GetBasePt().y);
        values.emplace_back(TAG_WIDTH, t.GetSize().w);
        values.emplace_back(TAG_HEIGHT, t.GetSize().h);
        values.emplace_back(TAG_CIRCLE, t.IsCircle());
        values.emplace_back(TAG_OBJ_END);
    }
}

namespace {

double FindDouble(const TaggedValueBlock& block, int tag)
{
    const int idx = block.FindTag(tag);
    // A missing tag reads as 0.0.
    return idx < 0 ? 0.0 : block.GetDouble(idx);
}

// The template records of the block after its array values: each between markers 6 and 7.
std::vector<CObjComponent> ReadTemplates(const TaggedValueBlock& block, int from)
{
    std::vector<CObjComponent> templates;
    const std::vector<TaggedValue>& list = block.GetValueList();
    for (int i = from; i <= block.GetEndIdx(); ++i) {
        // Only begin markers start a record; any other value between records is skipped.
        if (list[i].m_Tag != TAG_OBJ_BEGIN || list[i].m_Kind != TaggedValue::KIND_MARKER)
            continue;
        int end = i + 1;
        // The end search stops at the block's end when no end marker follows, so the last record
        // then runs to the end of the block.
        while (end <= block.GetEndIdx() && !(list[end].m_Tag == TAG_OBJ_END && list[end].m_Kind == 0))
            ++end;
        const TaggedValueBlock record = block.SubBlock(i + 1, end - 1);
        const int circleIdx = record.FindTag(TAG_CIRCLE);
        CObjComponent t(FindDouble(record, TAG_CENTER_X), FindDouble(record, TAG_CENTER_Y),
                        FindDouble(record, TAG_WIDTH), FindDouble(record, TAG_HEIGHT));
        // A record without the circle tag is loaded as circular.
        t.SetCircle(circleIdx < 0 || list[circleIdx].GetFlag());
        templates.push_back(t);
        // Resumes after the end marker; the loop's increment then moves past it.
        i = end;
    }
    return templates;
}

}  // namespace

void CObjComponentMgr::LoadFromDocument(TaggedValueBlock& block)
{
    const int first = block.GetBeginIdx() + 1;
    const std::vector<TaggedValue>& list = block.GetValueList();
    // All sixteen value kinds must match at their positions, or nothing is loaded.
    if (!block.HasKindsAt(first, kArrayValueKinds)) {
        GetLog().Log("CObjComponentMgr::LoadFromDocument ---->元件数据不完整", 1);
        return;
    }
    // The values are loaded into a copy, so a missing value or a refused layout leaves this
    // manager unchanged. The components are cleared because the array is rebuilt from the loaded
    // templates.
    CObjComponentMgr loaded(*this);
    loaded.m_XPlusCnt = block.GetInt(first);
    loaded.m_XMinusCnt = block.GetInt(first + 1);
    loaded.m_YPlusCnt = block.GetInt(first + 2);
    loaded.m_YMinusCnt = block.GetInt(first + 3);
    loaded.m_ArrOffset = Dbxy(block.GetDouble(first + 4), block.GetDouble(first + 5));
    // Flags are read from the raw value list rather than through the block's getters.
    loaded.m_bUseRange = list[first + 6].GetFlag();
    loaded.m_bRectRange = list[first + 7].GetFlag();
    loaded.m_RangeCenter = Dbxy(block.GetDouble(first + 8), block.GetDouble(first + 9));
    loaded.m_RangeSize = DbSize(block.GetDouble(first + 10), block.GetDouble(first + 11));
    loaded.m_RangeRadius = block.GetDouble(first + 12);
    loaded.m_bEvenLayout = list[first + 13].GetFlag();
    loaded.m_Spacing = block.GetDouble(first + 14);
    loaded.m_DefaultAngle = block.GetDouble(first + 15);
    loaded.m_TemplateObjVec = ReadTemplates(block, first + 16);
    loaded.m_ComponentVec.clear();
    if (!loaded.CreateObjArray())
        return;
    *this = loaded;
}

// ---- The array from the drawing

void CObjComponentMgr::CreateObjComponent()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // All components are replaced by one per drawing object. Rect objects are skipped, but their
    // visibility and selection are still changed. Each component takes the centre and size of its
    // object's bounding box and is circular only for circle objects.
    m_ComponentVec.clear();
    for (const Sptr<CObjBase>& obj : GetGlobalObjContainer().GetObjVec().GetObjVec()) {
        const DbRect box = obj->GetRect();
        if (!m_bDrawBindingObj)
            obj->SetVisible(false);
        obj->SetSelected(false);
        if (obj->IsRectObj())
            continue;
        const Dbxy center = box.GetCenterPt();
        const DbSize size = box.GetSize();
        CObjComponent component(center.x, center.y, size.w, size.h);
        component.SetCircle(obj->GetType() == CObjBase::OBJ_CIRCLE);
        component.AddBindObj(obj);
        m_ComponentVec.push_back(component);
    }
    // The bound objects are locked once all are bound.
    LockBindObj(true);
}

void CObjComponentMgr::ClearAll()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Array settings, range and colours are kept; only the templates and components go.
    m_TemplateObjVec.clear();
    m_ComponentVec.clear();
}

// ---- Selection

bool CObjComponentMgr::SelectObjInRect(const DbRect& rect)
{
    // A disabled manager selects nothing; this is checked before taking the lock.
    if (!m_bEnable)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    int hitCnt = 0;
    const CObjComponent* pHit = nullptr;
    for (CObjComponent& component : m_ComponentVec) {
        // The test is box overlap, so disabled components and marks count too. Each hit toggles,
        // so a drag over selected components deselects them. Coordinates are logged only when
        // exactly one component was hit.
        if (!component.IsInRect(rect, false))
            continue;
        component.SetSel(!component.IsSel());
        pHit = &component;
        ++hitCnt;
    }
    if (hitCnt == 1) {
        char text[128];
        std::snprintf(text, sizeof text, "选择对象坐标x=[%.3f]y=[%.3f]", pHit->GetBasePt().x, pHit->GetBasePt().y);
        GetLog().Log(text, 0);
    }
    return hitCnt > 0;
}

void CObjComponentMgr::SelectAll()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (CObjComponent& component : m_ComponentVec)
        component.SetSel(true);
}

void CObjComponentMgr::UnselectAll()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (CObjComponent& component : m_ComponentVec)
        component.SetSel(false);
}

void CObjComponentMgr::InvertSelection()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (CObjComponent& component : m_ComponentVec)
        component.SetSel(!component.IsSel());
}

int CObjComponentMgr::GetSelCnt() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    int cnt = 0;
    for (const CObjComponent& component : m_ComponentVec)
        cnt += component.IsSel() ? 1 : 0;
    return cnt;
}

bool CObjComponentMgr::HasSelObj() const { return GetSelCnt() > 0; }

// ---- Cut data

void CObjComponentMgr::ResetObjCollectState(bool bOnlySel)
{
    GetLog().Log("func : CObjComponentMgr---->ResetObjCollectState", 0);
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // With bOnlySel, unselected components are marked as already collected, so CollectWorkData
    // skips them; otherwise every flag is cleared.
    for (CObjComponent& component : m_ComponentVec)
        component.SetCollected(bOnlySel && !component.IsSel());
}

bool CObjComponentMgr::CollectWorkData(const DbRect& area, PolylineList& list, bool bOnlySel, const CCollectPar& par,
                                       size_t& ptBudget)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Marks are never collected. The point budget is shared across all components. The first
    // component that would exceed it stops the walk and returns false, and data appended by
    // earlier components stays in the list.
    for (CObjComponent& component : m_ComponentVec)
        if (!component.IsMark() && (!bOnlySel || component.IsSel()) &&
            !component.CollectWorkData(area, list, par, ptBudget))
            return false;
    return true;
}

bool CObjComponentMgr::HasObjInRect(const DbRect& area) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // A centre test on enabled components only, so marks never count.
    for (const CObjComponent& component : m_ComponentVec)
        if (component.IsInRect(area, true))
            return true;
    return false;
}

DbRect CObjComponentMgr::CollectViewedRect(const DbRect& area, bool bOnlySel)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    DbRect box;
    // Returns the union of the boxes of components newly seen in the area and flags them as
    // viewed. A later call over an overlapping area returns only the new ones, until
    // ClearViewedState resets the flags.
    for (CObjComponent& component : m_ComponentVec) {
        if ((bOnlySel && !component.IsSel()) || component.IsViewed() || !component.IsInRect(area, true))
            continue;
        component.SetViewed(true);
        UniteRect(box, component.GetRect());
    }
    return box;
}

void CObjComponentMgr::ClearViewedState()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (CObjComponent& component : m_ComponentVec)
        component.SetViewed(false);
}

// ---- Boxes

DbRect CObjComponentMgr::GetAllObjRect() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    DbRect box;
    // Marks are left out of the overall box.
    for (const CObjComponent& component : m_ComponentVec)
        if (!component.IsMark())
            UniteRect(box, component.GetRect());
    return box;
}

void CObjComponentMgr::CalEnabledBox()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    DbRect box;
    // Built from the centre points only, not the component boxes, and from enabled components
    // only. The result is cached until the next call, and the getters below return this cache.
    for (const CObjComponent& component : m_ComponentVec)
        if (component.IsEnable())
            ExtendRect(box, component.GetBasePt());
    m_EnabledBox = box;
    m_EnabledCenter = box.GetCenterPt();
}

DbRect CObjComponentMgr::GetEnabledBox() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_EnabledBox;
}

Dbxy CObjComponentMgr::GetEnabledCenter() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_EnabledCenter;
}

bool CObjComponentMgr::HasObj() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return !m_ComponentVec.empty();
}

std::vector<CObjComponent> CObjComponentMgr::GetComponentVec() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Returned as a copy so callers can work with it without holding the lock.
    return m_ComponentVec;
}

// ---- Editing

void CObjComponentMgr::MoveSelObj(double dx, double dy)
{
    {
        // The inner scope releases the lock before the view refresh.
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        for (CObjComponent& component : m_ComponentVec)
            if (component.IsSel())
                component.Move(dx, dy, true);
    }
    GetUiServices().RefreshView();
}

void CObjComponentMgr::MoveAllObj(double dx, double dy)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (CObjComponent& component : m_ComponentVec)
        component.Move(dx, dy, false);
}

void CObjComponentMgr::SwitchSelSpecialObj()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        for (CObjComponent& component : m_ComponentVec)
            if (component.IsSel())
                component.SwitchSpecial();
        // The nested lock is fine because the mutex is recursive. The selection is cleared after
        // switching, so a second call does not switch the same components back.
        UnselectAll();
    }
    GetUiServices().RefreshView();
}

void CObjComponentMgr::LockBindObj(bool b)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (CObjComponent& component : m_ComponentVec)
        component.LockBindObj(b);
}

// Takes the selection one at a time: it returns the first selected centre in vector order and
// deselects it. Repeated calls therefore walk through all selected components.
bool CObjComponentMgr::TakeFirstSelPt(Dbxy& pt)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (CObjComponent& component : m_ComponentVec) {
        if (component.IsSel()) {
            component.SetSel(false);
            pt = component.GetBasePt();
            return true;
        }
    }
    return false;
}

void CObjComponentMgr::CreateMarkAreaByObj(CMarkAreaMgr* pAreaMgr) const
{
    // The area list's lock is taken with this one free: a collection holds the area lock and then takes this.
    for (const CObjComponent& component : GetComponentVec())
        pAreaMgr->AddArea(CMarkArea(component.GetBasePt(), component.GetSize()));
}

// Copies the common flow's cut counts and special mode into the collection parameters at the time
// of the call.
CCollectPar GetFlowsCollectPar()
{
    const CCutPar cut = g_pCommonFlowMgr->GetCutPar();
    CCollectPar par;
    par.m_CutPassCnt = cut.m_CutCnt;
    par.m_SpecialPassCnt = cut.m_SpecialCutCnt;
    par.m_bSpecialMode = g_pCommonFlowMgr->IsSpecialMode();
    return par;
}
