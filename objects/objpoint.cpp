/*
 * Keeps a point object as two tiny corner nodes, and reads, writes, draws and reports it through
 * the centre of their box.
 */
#include "objects/objpoint.h"

#include "objects/globaldrawmgr.h"
#include "objects/recordvalue.h"

namespace {

constexpr double kCornerOffset = 0.01;  // mm from the position to each stored corner, on both axes
constexpr double kCrossScale = 0.8;     // of the marker size

} // namespace

void CObjPoint::WriteData(std::vector<TaggedValue>& values) const
{
    const Dbxy pt = GetCenterPt();
    values.emplace_back(TAG_PT_X, pt.x);
    values.emplace_back(TAG_PT_Y, pt.y);
}

void CObjPoint::ReadData(const TaggedValueBlock& block)
{
    double x = 0.0;
    double y = 0.0;
    FindRecordValue(block, TAG_PT_X, x);
    FindRecordValue(block, TAG_PT_Y, y);
    // A tag that is absent leaves 0 on that axis.
    SetPt(x, y);
}

void CObjPoint::DrawWithPen(CDrawContext* pDC, const CPen& pen)
{
    const Dbxy pt = GetCenterPt();
    // The cross size follows the global marker size, not the point's own box.
    DrawDiagonalCross(pDC, pen, DbRect::InitByCenter(pt.x, pt.y, kCrossScale * g_pGlobalDrawMgr->GetMarkerSize()));
}

void CObjPoint::CollectPtData(std::vector<std::vector<Dbxy>>& data) const
{
    data.push_back({GetCenterPt()});
}

void CObjPoint::SetPt(double x, double y)
{
    // Example: for (5, 3) the corners are (4.99, 3.01) and (5.01, 2.99), whose box centre is (5,
    // 3) again.
    AddPt(CDataPoint(x - kCornerOffset, y + kCornerOffset));
    AddPt(CDataPoint(x + kCornerOffset, y - kCornerOffset));
}
