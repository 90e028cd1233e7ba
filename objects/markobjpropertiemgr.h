#pragma once
// The object-property page of the drawing-property pane: position and size of the selection, and the own
// settings of a single selected object. Edits become undoable move and stretch commands.
#include "core/geometry.h"
#include "core/module.h"
#include "core/sptr.h"
#include "objects/objbase.h"

class CMarkObjPropertieMgr : public CModule {
public:
    ~CMarkObjPropertieMgr() override = default;

    void Init() override {}
    // Group "图形属性": the four values of the selection, then the single selected object's group.
    CPropertyGridProperty* CreatePropertyGroup() override;
    // One edited value: position, else size, else the single selected object's own value. A value outside its
    // range (CObjBase::kPageCoordRange, IsPageSize, the object's own) is refused with its field named and
    // changes nothing.
    void OnParamChanged() override;
    int GetModuleId() override { return 3; }

    // Position := centre of the selection box, size := its extent ((0, 0) with nothing selected).
    void RefreshSelData();
    // Rebuilds the pane's object-property page when it is shown.
    void RefreshPane();

    Dbxy GetPos() const { return m_Pos; }
    DbSize GetSize() const { return m_Size; }
    // The object whose own group the page was last built with (empty: none).
    const Sptr<CObjBase>& GetPageObj() const { return m_PageObj; }

private:
    // True when the stored position differs from the selection's centre (the selection was moved, or the new
    // position refused).
    bool ApplyPos();
    // True when a stretch was applied or refused. An extent of 0 cannot be stretched and is refused.
    bool ApplySize();

    // True when the page's own group belongs to the object selected now (the page is not stale).
    bool IsPageObjSelected();

    Dbxy m_Pos;    // mm, centre of the selection box
    DbSize m_Size; // mm, extent of the selection box
    // NOTE: the lines of the object's own group write into its members. The page holds the object, so that a
    // drawing replaced or a history cleared under a page not yet rebuilt leaves no line on freed memory.
    Sptr<CObjBase> m_PageObj;
};

extern CMarkObjPropertieMgr* g_pMarkObjPropertieMgr;
