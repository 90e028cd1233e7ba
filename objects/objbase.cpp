/*
 * Implements the state and behaviour shared by drawing objects: an outline point list, a snap
 * point list, fill lines, the pen, and the selection, lock, visibility and rectangle flags.
 * Drawing, hit tests and the bounding box work on the outline, while transforms move the outline,
 * snap points and fill lines together, so a transform does not rebuild the fill. Save writes type,
 * pen and rectangle flag before the object's own data, and Load reads pen and flag back before
 * handing the block to ReadData.
 */
#include "objects/objbase.h"

#include "core/propertie.h"
#include "objects/objectsservices.h"
#include "objects/recordvalue.h"

// A new object takes the pen that is current in the objects services.
CObjBase::CObjBase() : m_PenIdx(GetObjectsServices().GetCurPenIdx()) {}

// Fill lines and the fill parameter are not among the members taken from other.
CObjBase::CObjBase(const CObjBase& other)
    : m_PtList(other.m_PtList),
      m_CatchPtList(other.m_CatchPtList),
      m_bSelected(other.m_bSelected),
      m_bLocked(other.m_bLocked),
      m_bVisible(other.m_bVisible),
      m_PenIdx(other.m_PenIdx),
      m_bRectObj(other.m_bRectObj)
{
}

void CObjBase::WriteData(std::vector<TaggedValue>& values) const
{
    m_PtList.Write(values);
}

void CObjBase::ReadData(const TaggedValueBlock& block)
{
    m_PtList.Read(block);
}

void CObjBase::Draw(CDrawContext* pDC)
{
    if (!m_bVisible)
        return;
    // Outline pen: inside-frame style, width 0, the colour of the object's pen index.
    DrawWithPen(pDC, CPen{PS_INSIDEFRAME, 0, GetObjPenColor(m_PenIdx)});
}

void CObjBase::DrawWithPen(CDrawContext* pDC, const CPen& pen)
{
    // DrawWithPen checks visibility on its own, so a direct call draws nothing for a hidden
    // object.
    if (!m_bVisible)
        return;
    m_PtList.Draw(pDC, pen);
    // Node marks are drawn only while the object is selected; fill lines use the same pen as the
    // outline.
    if (m_bSelected)
        m_PtList.DrawNodes(pDC);
    DrawFillLines(pDC, pen);
}

bool CObjBase::IsInRect(const DbRect& rect, bool bAllInside) const
{
    return m_PtList.IsInRect(rect, bAllInside);
}

CPropertyGridProperty* CObjBase::CreatSpecialProperty(CModule* pOwner)
{
    (void)pOwner;
    return nullptr;
}

void CObjBase::SetSelected(bool b)
{
    // A locked object keeps its selection state, selected or not.
    if (!m_bLocked)
        m_bSelected = b;
}

void CObjBase::Transform(const CTransformPar& par)
{
    m_PtList.Transform(par);
    m_CatchPtList.Transform(par);
    // Fill lines follow the outline through the transform instead of being regenerated.
    TransformFillLines(par);
}

void CObjBase::GetTransformCoords(std::vector<Dbxy>& coords) const
{
    // The order outline, snap points, fill lines must match SetTransformCoords, which reads the
    // coordinates back in that order and moves at past each list.
    m_PtList.AppendCoords(coords);
    m_CatchPtList.AppendCoords(coords);
    for (const CSequentialPoint& line : m_FillLines)
        line.AppendCoords(coords);
}

void CObjBase::SetTransformCoords(const std::vector<Dbxy>& coords, size_t& at)
{
    m_PtList.SetCoords(coords, at);
    m_CatchPtList.SetCoords(coords, at);
    for (CSequentialPoint& line : m_FillLines)
        line.SetCoords(coords, at);
}

DbRect CObjBase::GetRect() const
{
    return m_PtList.GetRect();
}

void CObjBase::CollectPtData(std::vector<std::vector<Dbxy>>& data) const
{
    m_PtList.CollectPtData(data);
}

void CObjBase::CollectFillData(std::vector<std::vector<Dbxy>>& data) const
{
    for (const CSequentialPoint& line : m_FillLines)
        line.CollectPtData(data);
}

void CObjBase::CreatFill(CFillPar par)
{
    // The parameter is stored even when filling is off, and old fill lines are always dropped; the
    // fill service gets the bounding box and every outline from CollectPtData.
    m_FillPar = par;
    m_FillLines.clear();
    if (!par.m_bFill)
        return;
    std::vector<std::vector<Dbxy>> outlines;
    CollectPtData(outlines);
    GetObjectsServices().CreateFill(par, GetRect(), outlines, m_FillLines);
}

void CObjBase::GetLinesInRect(std::vector<DbLine>& lines, const DbRect& rect, bool bWithSnapPts) const
{
    m_PtList.GetLinesInRect(lines, rect);
    if (bWithSnapPts)
        m_CatchPtList.GetCatchLinesInRect(lines, rect);
}

void CObjBase::Save(std::vector<TaggedValue>& values) const
{
    // Load finds pen and rectangle flag by tag; the type written here is not read back by Load.
    values.emplace_back(TAG_OBJ_TYPE, GetType());
    values.emplace_back(TAG_OBJ_PEN, m_PenIdx);
    values.emplace_back(TAG_RECT_OBJ, m_bRectObj);
    WriteData(values);
}

void CObjBase::Load(const TaggedValueBlock& block)
{
    FindRecordValue(block, TAG_OBJ_PEN, m_PenIdx);
    FindRecordValue(block, TAG_RECT_OBJ, m_bRectObj);
    ReadData(block);
}

void CObjBase::ClearPts()
{
    m_PtList.Clear();
    m_CatchPtList.Clear();
}

void CObjBase::DrawFillLines(CDrawContext* pDC, const CPen& pen) const
{
    for (const CSequentialPoint& line : m_FillLines)
        line.Draw(pDC, pen);
}

void CObjBase::TransformFillLines(const CTransformPar& par)
{
    for (CSequentialPoint& line : m_FillLines)
        line.Transform(par);
}

// Registers the member in g_DrawPropertieMap with a property type derived from its value and
// pOwner as module, so an edit of the line writes into the member.
template <class T>
void CObjBase::AddSpecialParam(CPropertyGridProperty* pGroup, CModule* pOwner, T& member,
                               const std::string& caption, const std::string& description)
{
    auto* pItem = new CPropertie;
    pItem->SetMember(&member).SetType(GetPropType(CPropValue(member))).SetModule(pOwner);
    auto* pProp = new CPropertyGridProperty(caption, CPropValue(member), description);
    pGroup->AddSubItem(pProp);
    g_DrawPropertieMap.AddPropertie(pProp, pItem);
}

// Only the int and double forms are instantiated here, so only these two can be used from other
// files.
template void CObjBase::AddSpecialParam<int>(CPropertyGridProperty*, CModule*, int&, const std::string&,
                                             const std::string&);
template void CObjBase::AddSpecialParam<double>(CPropertyGridProperty*, CModule*, double&, const std::string&,
                                                const std::string&);
