#pragma once
// Templates: 200 template slots and one default template, each an object list. The drawing is the
// default template's list; the module's document block is the whole content of a mark file.
#include "core/geometry.h"
#include "core/module.h"
#include "objects/objlist.h"

#include <vector>

class CTemplate {
public:
    CObjList m_ObjList;
    DbRect m_Frame;          // the template's outline, mm
    bool m_bCircle = false;  // the frame is drawn as a circle
};

class CTemplateMgr : public CModule {
public:
    static constexpr int kTemplateCnt = 200;

    ~CTemplateMgr() override = default;

    // Creates the slots, empties the default template and binds the container to it: a new drawing, unchanged.
    void Init() override;
    void DeclareParams(CParamDecls& decls) override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 20; }
    // The frame of the current template when it is a slot.
    void DrawOverlay(CDrawContext* pDC) override;
    void WriteSettingsReport(std::ostream& os) override;
    // Tags 4, the objects, 5 for every slot in order, then for the default template.
    void SaveToDocument(std::vector<TaggedValue>& values) override;
    // The last template block goes to the default template, the ones before it to the slots in order (blocks
    // beyond the slots are ignored); then the default template becomes current again.
    void LoadFromDocument(TaggedValueBlock& block) override;
    // The same for template lists already read, one per template block in file order (CMarkFileLoader);
    // `lists` ends empty.
    void LoadObjLists(std::vector<CObjList>& lists);

    // Current index -1 (the default template), then BindCurTemplate.
    void ResetCurTemplate();
    // Makes the current template's list the container's current list (clears the undo history).
    void BindCurTemplate();
    void ClearDefaultTemplate() { m_DefaultTemplate.m_ObjList.Clear(); }
    CTemplate& GetDefaultTemplate() { return m_DefaultTemplate; }
    std::vector<CTemplate>& GetTemplates() { return m_Templates; }
    int GetCurIdx() const { return m_CurIdx; }

    bool m_bUseObjList = false;  // stored and shown only

private:
    CTemplate& GetCurTemplate();
    // What LoadFromDocument does with the template blocks (or lists): load(list, block) fills each list.
    template <class TBlock, class FLoad>
    void LoadTemplates(std::vector<TBlock>& blocks, FLoad load);

    std::vector<CTemplate> m_Templates;
    CTemplate m_DefaultTemplate;
    int m_CurIdx = -1;
};

extern CTemplateMgr* g_pTemplateMgr;

// The records of the manager's SaveToDocument made part by part, whole objects at a time, so that a drawing of
// millions of records can be written without holding them all. The templates must not change meanwhile.
class CTemplateRecordParts {
public:
    explicit CTemplateRecordParts(CTemplateMgr& mgr);
    // Appends the next records until the list holds at least minCnt records or the last one is appended;
    // false once it is.
    bool AppendNext(std::vector<TaggedValue>& values, size_t minCnt);

private:
    std::vector<const CObjList*> m_Lists;  // the slots in order, then the default template
    size_t m_ListIdx = 0;
    size_t m_ObjIdx = 0;  // the next object of the current list
    bool m_bListOpen = false;
};
