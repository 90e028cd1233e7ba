/*
 * Keeps 200 template slots and a default template, each an object list, and turns them into
 * mark-file records and back. Saving walks the slots, then the default template, each between tag
 * 4 and tag 5, one object at a time through CTemplateRecordParts. Loading takes the blocks in that
 * same order, so the last block is the default template. Init and every load end in
 * ResetCurTemplate, which rebinds the object container's current list.
 */
#include "objects/templatemgr.h"

#include "core/paramdecl.h"
#include "objects/commandstack.h"
#include "objects/globaldrawmgr.h"
#include "objects/objcontainer.h"
#include "objects/taggedfile.h"

#include <algorithm>
#include <cstdint>

CTemplateMgr* g_pTemplateMgr = new CTemplateMgr;

namespace {

constexpr int kFrameCircleSegments = 30;

// Records of the list's object records, about: header and frame, five per outline point.
size_t EstimateRecordCnt(const CObjList& list)
{
    size_t cnt = 2;
    for (const Sptr<CObjBase>& obj : list.GetObjVec())
        cnt += 8 + 5 * static_cast<size_t>(obj->GetPtCnt());
    return cnt;
}

}  // namespace

void CTemplateMgr::Init()
{
    m_Templates.clear();
    // Clearing first makes the resize build 200 fresh slots rather than keep the old lists.
    m_Templates.resize(kTemplateCnt);
    ClearDefaultTemplate();
    ResetCurTemplate();
    g_CommandStack.SetSavePoint();  // a new, empty drawing has nothing to save
}

void CTemplateMgr::DeclareParams(CParamDecls& decls)
{
    decls.Section("Template");
    decls.Add("m_bUseObjList", m_bUseObjList, "对象列表", "是否使用对象列表，使用后会影响刷新速度", 1).Report();
}

CPropertyGridProperty* CTemplateMgr::CreatePropertyGroup()
{
    return CreateDeclaredGroup(*this, "模板设定", g_DrawPropertieMap);
}

void CTemplateMgr::DrawOverlay(CDrawContext* pDC)
{
    // Index -1, the default template, has no frame and draws nothing.
    if (m_CurIdx < 0 || m_CurIdx >= static_cast<int>(m_Templates.size()))
        return;
    const CTemplate& tmpl = m_Templates[m_CurIdx];
    const DbRect& frame = tmpl.m_Frame;
    std::vector<std::vector<Dbxy>> outline(1);
    if (tmpl.m_bCircle) {
        Dbxy center = frame.GetCenterPt();
        // The circle's radius is half the frame's width; the frame's height is not used.
        CreateArcPoints(center.x, center.y, frame.Width() / 2.0, kFrameCircleSegments, true, 0.0, 360.0,
                        outline[0]);
    } else {
        outline[0] = {{frame.left, frame.top},
                      {frame.right, frame.top},
                      {frame.right, frame.bottom},
                      {frame.left, frame.bottom},
                      {frame.left, frame.top}};
    }
    CPen old = pDC->SelectPen(g_pGlobalDrawMgr->GetTemplatePen());
    g_pGlobalDrawMgr->DrawPolylines(pDC, outline, 0.0, 0.0);
    pDC->SelectPen(old);
}

void CTemplateMgr::WriteSettingsReport(std::ostream& os)
{
    WriteDeclaredReport(os, "CTemplateMgr", DeclaredParams(*this));
}

void CTemplateMgr::SaveToDocument(std::vector<TaggedValue>& values)
{
    // A mark file of many objects holds millions of records: grow the list once.
    size_t cnt = values.size() + EstimateRecordCnt(m_DefaultTemplate.m_ObjList);
    for (const CTemplate& tmpl : m_Templates)
        cnt += EstimateRecordCnt(tmpl.m_ObjList);
    ReserveRecordList(values, cnt);
    // SIZE_MAX never stops the walk, so this one call appends every template's records.
    CTemplateRecordParts(*this).AppendNext(values, SIZE_MAX);
}

template <class TBlock, class FLoad>
void CTemplateMgr::LoadTemplates(std::vector<TBlock>& blocks, FLoad load)
{
    if (g_pGlobalDrawMgr->IsClearBeforeLoad())
        ClearDefaultTemplate();
    if (!blocks.empty()) {
        load(m_DefaultTemplate.m_ObjList, blocks.back());
        // Three blocks load slots 0 and 1 and then the default template. Slots past the blocks
        // keep their lists, and blocks past slot 200 are skipped.
        size_t slotCnt = std::min(blocks.size() - 1, m_Templates.size());
        for (size_t i = 0; i < slotCnt; ++i)
            load(m_Templates[i].m_ObjList, blocks[i]);
    }
    ResetCurTemplate();
}

void CTemplateMgr::LoadFromDocument(TaggedValueBlock& block)
{
    std::vector<TaggedValueBlock> blocks;
    CTaggedFile().SplitBlock(block, blocks, TAG_TEMPLATE_BEGIN, TAG_TEMPLATE_END);
    LoadTemplates(blocks, [](CObjList& list, const TaggedValueBlock& listBlock) { list.LoadObjList(listBlock); });
}

void CTemplateMgr::LoadObjLists(std::vector<CObjList>& lists)
{
    LoadTemplates(lists, [](CObjList& list, CObjList& loaded) { list.TakeObjs(loaded); });
    lists.clear();
}

void CTemplateMgr::ResetCurTemplate()
{
    m_CurIdx = -1;
    BindCurTemplate();
}

void CTemplateMgr::BindCurTemplate() { GetObjContainer().SetCurObjList(&GetCurTemplate().m_ObjList); }

CTemplate& CTemplateMgr::GetCurTemplate()
{
    // Any index outside the slots, -1 included, falls back to the default template.
    if (m_CurIdx >= 0 && m_CurIdx < static_cast<int>(m_Templates.size()))
        return m_Templates[m_CurIdx];
    return m_DefaultTemplate;
}

CTemplateRecordParts::CTemplateRecordParts(CTemplateMgr& mgr)
{
    for (const CTemplate& tmpl : mgr.GetTemplates())
        m_Lists.push_back(&tmpl.m_ObjList);
    // The default template comes last, matching the load side, which gives it the last block.
    m_Lists.push_back(&mgr.GetDefaultTemplate().m_ObjList);
}

bool CTemplateRecordParts::AppendNext(std::vector<TaggedValue>& values, size_t minCnt)
{
    // Each list is tag 4, its object records, tag 5.
    for (; m_ListIdx < m_Lists.size(); ++m_ListIdx) {
        const CObjList& list = *m_Lists[m_ListIdx];
        // A call that stopped inside a list resumes with m_bListOpen set, so the begin marker is
        // not written twice.
        if (!m_bListOpen) {
            values.emplace_back(TAG_TEMPLATE_BEGIN);
            m_bListOpen = true;
        }
        while (m_ObjIdx < list.GetObjVec().size()) {
            // The check runs before each object, so an object's records are never split across
            // calls. A list can pass minCnt by one object plus its end marker, and an empty list
            // still yields its two markers.
            if (values.size() >= minCnt)
                return true;
            list.SaveObjs(values, m_ObjIdx, m_ObjIdx + 1);
            ++m_ObjIdx;
        }
        values.emplace_back(TAG_TEMPLATE_END);
        m_bListOpen = false;
        m_ObjIdx = 0;
    }
    return false;
}
