#include "objects/markobjpropertiemgr.h"

#include "core/propertie.h"
#include "core/tipmsg.h"
#include "platform/system/uiservices.h"
#include "objects/commands.h"
#include "objects/commandstack.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"

CMarkObjPropertieMgr* g_pMarkObjPropertieMgr = new CMarkObjPropertieMgr;

namespace {

constexpr int kObjPropertyPage = 0;
const char* const kPosXCaption = "x 坐标";
const char* const kPosYCaption = "y 坐标";
const char* const kWidthCaption = "x 尺寸";
const char* const kHeightCaption = "y 尺寸";

// A double line bound to a member of the module, kept in no parameter file. Entered in the drawing map so
// that an edit reaches the member and the module; not while the map collects the parameters to save.
void AddValueItem(CPropertyGridProperty* pGroup, CModule* pModule, double& member, const std::string& caption,
                  const std::string& description)
{
    auto* pProp = new CPropertyGridProperty(caption, CPropValue(member), description);
    pGroup->AddSubItem(pProp);
    if (g_DrawPropertieMap.IsCollectMode())
        return;
    auto* pItem = new CPropertie;
    pItem->SetMember(&member).SetType(PROP_DOUBLE).SetModule(pModule);
    g_DrawPropertieMap.AddPropertie(pProp, pItem);
}

}  // namespace

void CMarkObjPropertieMgr::RefreshSelData()
{
    DbRect box = GetObjContainer().GetSelRect();
    m_Pos = box.GetCenterPt();
    m_Size = box.GetSize();
}

CPropertyGridProperty* CMarkObjPropertieMgr::CreatePropertyGroup()
{
    RefreshSelData();
    auto* pGroup = new CPropertyGridProperty("图形属性");
    auto* pBase = new CPropertyGridProperty("基本属性");
    AddValueItem(pBase, this, m_Pos.x, kPosXCaption, "选择对象的x 方向坐标值(单位:mm)");
    AddValueItem(pBase, this, m_Pos.y, kPosYCaption, "选择对象的y 方向坐标值(单位:mm)");
    AddValueItem(pBase, this, m_Size.w, kWidthCaption, "选择对象的宽度值(单位:mm)");
    AddValueItem(pBase, this, m_Size.h, kHeightCaption, "选择对象的高度值(单位:mm)");
    pGroup->AddSubItem(pBase);
    CObjList& drawing = GetObjContainer().GetObjVec();
    m_PageObj = drawing.GetSelCount() == 1 ? drawing.GetFirstSelObj() : Sptr<CObjBase>();
    if (CPropertyGridProperty* pSpecial = GetObjContainer().CreatSpecialProperty(this))
        pGroup->AddSubItem(pSpecial);
    return pGroup;
}

void CMarkObjPropertieMgr::OnParamChanged()
{
    // A stale page's own lines still write into the object they were built for: its values are checked too.
    const bool bOwnValuesOk = m_PageObj.IsNull() || m_PageObj->CheckSpecialProperty();
    if (!ApplyPos() && !ApplySize() && bOwnValuesOk && IsPageObjSelected()) {
        // Circles record their edit as a command; other objects' own values are kept without one.
        g_CommandStack.MarkChanged();
        GetObjContainer().OnSpecialPropertyChanged();
    }
    RefreshPane();
    GetUiServices().RefreshView();
}

bool CMarkObjPropertieMgr::IsPageObjSelected()
{
    CObjList& drawing = GetObjContainer().GetObjVec();
    return !m_PageObj.IsNull() && drawing.GetSelCount() == 1 && drawing.GetFirstSelObj() == m_PageObj;
}

void CMarkObjPropertieMgr::RefreshPane() { GetUiServices().UpdateDrawParPageIfCur(kObjPropertyPage); }

bool CMarkObjPropertieMgr::ApplyPos()
{
    Dbxy center = GetObjContainer().GetSelRect().GetCenterPt();
    const bool bChangedX = !IsEqual(m_Pos.x, center.x);
    const bool bChangedY = !IsEqual(m_Pos.y, center.y);
    if (!bChangedX && !bChangedY)
        return false;
    if (bChangedX && !CObjBase::kPageCoordRange.Contains(m_Pos.x))
        ShowInvalidParMsg(kPosXCaption);
    else if (bChangedY && !CObjBase::kPageCoordRange.Contains(m_Pos.y))
        ShowInvalidParMsg(kPosYCaption);
    else
        GetObjContainer().MoveSelObj(m_Pos.x - center.x, m_Pos.y - center.y);
    return true;
}

bool CMarkObjPropertieMgr::ApplySize()
{
    DbRect box = GetObjContainer().GetSelRect();
    DbSize extent = box.GetSize();
    CTransformPar par;
    par.m_Type = CTransformPar::STRETCH;
    par.m_BasePt = box.GetCenterPt();
    bool bPrepared = false;
    bool bRefused = false;
    auto prepare = [&](int axis, double oldSize, double newSize, const char* caption) {
        if (bRefused || IsEqual(newSize, oldSize))
            return;
        if (!CObjBase::IsPageSize(newSize)) {
            ShowInvalidParMsg(caption);
            bRefused = true;
            return;
        }
        par.m_Axis = axis;
        par.m_OldSize = oldSize;
        par.m_NewSize = newSize;
        par.m_SizeDiff = newSize - oldSize;
        bPrepared = true;
    };
    prepare(0, extent.w, m_Size.w, kWidthCaption);
    prepare(1, extent.h, m_Size.h, kHeightCaption);
    if (bRefused)
        return true;
    if (!bPrepared)
        return false;
    // A flat extent cannot be stretched (the stretch divides by it): the edit is refused.
    if (IsZero(par.m_OldSize) || !GetObjContainer().HasSelObj())
        return true;
    Sptr<CCommandBase> cmd(new CCommandStretch);
    cmd->SetTransformPar(par);
    if (g_CommandStack.AddCommand(cmd))
        cmd->Execute();
    return true;
}
