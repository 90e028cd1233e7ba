/*
 * The rectangle tool adds a polyline rectangle at the first click, with the stored size. It
 * resizes that rectangle from the click corner as the cursor moves, or from typed values, and
 * commits it on finish. All resizing goes through RebuildRect on the last object of the tool's
 * list.
 */
#include "editor/mousetoolrect.h"

#include "objects/globaldrawmgr.h"
#include "editor/mousetoolhost.h"
#include "objects/objpline.h"

#include <cmath>

namespace {

const char* const kFirstPrompt = "_rectang 指定第一点";
const char* const kSizePrompt = "_rectang 指定矩形的[宽度][高度]";
const char* const kMoveMsg = "矩形[宽度] [高度]";

// Zero, negative, NaN and infinite sizes are rejected.
bool IsValidSize(double v) { return v > 0.0 && std::isfinite(v); }

} // namespace

CMouseToolRect::CMouseToolRect() : CMouseToolTwoPoint(kFirstPrompt, kSizePrompt) {}

void CMouseToolRect::TakeFirstPoint(const Dbxy& pt)
{
    SetDownPt(pt);
    CObjPline* pRect = new CObjPline;
    // For a new tool both sizes are still 0, so the first rectangle is degenerate until the cursor
    // moves.
    pRect->CreatRectBySize(pt.x, pt.y, m_Width, m_Height);
    pRect->SetRectObj(true);
    AddObj(pRect);
}

void CMouseToolRect::FollowCursor(CDrawContext* pDC, CPoint point)
{
    if (m_ObjList.IsEmpty())
        return;
    const Dbxy cursor = g_pGlobalDrawMgr->LogicPtToDbxy(point);
    // The size is signed: a cursor left of or below the corner gives a negative width or height.
    m_Width = cursor.x - GetDownPt().x;
    m_Height = cursor.y - GetDownPt().y;
    RedrawLastObj(pDC, [this] { RebuildRect(); });
    Host().ClearCmdMsg();
    Host().SetCmdMsg(kMoveMsg, FormatValue(m_Width), FormatValue(m_Height));
}

void CMouseToolRect::Finish()
{
    LogResult(FormatValue(m_Width), FormatValue(m_Height));
    CommitObjs();
}

bool CMouseToolRect::TakeTypedValues(const std::string& text)
{
    if (m_ObjList.IsEmpty())
        return false;
    double width = 0.0;
    double height = 0.0;
    if (ParseInputValue(text, &width, &height) != 2 || !IsValidSize(width) || !IsValidSize(height))
        return false;
    // Typed sizes keep the drag direction: a dragged width of -5 with "10,20" typed gives a width
    // of -10.
    m_Width = m_Width < 0.0 ? -width : width;
    m_Height = m_Height < 0.0 ? -height : height;
    RebuildRect();
    return true;
}

void CMouseToolRect::RebuildRect()
{
    const Dbxy down = GetDownPt();
    // The cast relies on the last object being the CObjPline added in TakeFirstPoint.
    static_cast<CObjPline*>(m_ObjList.GetLastObj())->CreatRectBySize(down.x, down.y, m_Width, m_Height);
}
