#include "objects/markobjpropertiemgr.h"

#include "core/propertie.h"
#include "platform/system/uiservices.h"
#include "objects/commands.h"
#include "objects/commandstack.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"

CMarkObjPropertieMgr* g_pMarkObjPropertieMgr = new CMarkObjPropertieMgr;

namespace {

constexpr int kObjPropertyPage = 0;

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
    AddValueItem(pBase, this, m_Pos.x, "x 坐标", "选择对象的x 方向坐标值(单位:mm)");
    AddValueItem(pBase, this, m_Pos.y, "y 坐标", "选择对象的y 方向坐标值(单位:mm)");
    AddValueItem(pBase, this, m_Size.w, "x 尺寸", "选择对象的宽度值(单位:mm)");
    AddValueItem(pBase, this, m_Size.h, "y 尺寸", "选择对象的高度值(单位:mm)");
    pGroup->AddSubItem(pBase);
    CObjList& drawing = GetObjContainer().GetObjVec();
    m_PageObj = drawing.GetSelCount() == 1 ? drawing.GetFirstSelObj() : Sptr<CObjBase>();
    if (CPropertyGridProperty* pSpecial = GetObjContainer().CreatSpecialProperty(this))
        pGroup->AddSubItem(pSpecial);
    return pGroup;
}

void CMarkObjPropertieMgr::OnParamChanged()
{
    if (!ApplyPos() && !ApplySize() && IsPageObjSelected()) {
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
    if (IsEqual(m_Pos.x, center.x) && IsEqual(m_Pos.y, center.y))
        return false;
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
    auto prepare = [&](int axis, double oldSize, double newSize) {
        if (newSize <= 0.0 || IsEqual(newSize, oldSize))
            return;
        par.m_Axis = axis;
        par.m_OldSize = oldSize;
        par.m_NewSize = newSize;
        par.m_SizeDiff = newSize - oldSize;
        bPrepared = true;
    };
    prepare(0, extent.w, m_Size.w);
    prepare(1, extent.h, m_Size.h);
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
