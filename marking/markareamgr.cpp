/*
 * Keeps the ordered list of mark areas behind one recursive mutex and moves it between the area
 * files, the mark-file tagged blocks, the view overlay, the dialog's list and the collection of
 * marking data. Loads build a new vector and swap it in under the lock, so a failed read keeps the
 * old list. Public methods lock even when another locked method calls them; the recursive mutex
 * lets these locks nest, and MoveAllAreaToTargetPtLocked is for callers that already hold it. Each
 * whole-list replacement resets the current index to -1.
 */
#include "marking/markareamgr.h"

#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/numbertext.h"
#include "core/tipmsg.h"
#include "editor/viewmodel.h"
#include "marking/mirror.h"
#include "marking/objboxindex.h"
#include "objects/globaldrawmgr.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/objpline.h"
#include "objects/taggedfile.h"
#include "platform/system/archive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

CMarkAreaMgr* g_pMarkAreaMgr = new CMarkAreaMgr;

namespace {

// Bytes of the shortest area record (six doubles).
constexpr size_t kMinAreaBytes = 48;
// A tagged area block needs at least the base point, the size and the track 1 offset, which is six
// values; eight values add the track 2 offset.
constexpr int kMinBlockValues = 6;
constexpr int kFullBlockValues = 8;

// Formats two doubles into a fixed 160-byte buffer; snprintf truncates longer text instead of
// writing past the buffer.
std::string Format(const char* fmt, double a, double b)
{
    char text[160];
    std::snprintf(text, sizeof text, fmt, a, b);
    return text;
}

// "%lf" without trailing zeros and without a trailing decimal point.
std::string FormatOffset(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%lf", v);
    std::string s = text;
    // Zeros are trimmed only when there is a decimal point: 1.5 prints as "1.500000" and becomes
    // "1.5"; 2.0 prints as "2.000000", becomes "2." and then "2".
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    return s;
}

// Checks the first cnt values from the block's start, so one NaN or infinite value in a used slot
// rejects the whole area.
bool IsAreaBlockFinite(const TaggedValueBlock& block, int cnt)
{
    for (int i = 0; i < cnt; ++i)
        if (!std::isfinite(block.GetDouble(block.GetBeginIdx() + i)))
            return false;
    return true;
}

}  // namespace

std::string GetOutOfMirrorRangeMsg()
{
    const DbSize range = g_pMirror->GetMirrorRange();
    // %0.0f rounds the galvo range to whole millimetres in the message.
    return Format("加工区域超出振镜范围[%0.0f][%0.0f]", range.w, range.h);
}

void CMarkAreaMgr::Init() { SaveLoadFile(false, false); }

void CMarkAreaMgr::CopyFrom(CMarkAreaMgr& other)
{
    // A self-copy has nothing to copy and returns before any lock is taken.
    if (&other == this)
        return;
    // scoped_lock takes both mutexes with deadlock avoidance, so two threads copying two managers
    // into each other cannot block each other.
    std::scoped_lock lock(m_Mutex, other.m_Mutex);
    m_AreaVec = other.m_AreaVec;
    m_CurIdx = other.m_CurIdx;
    m_bShowArea = other.m_bShowArea;
    m_bShowAreaIdx = other.m_bShowAreaIdx;
    m_bShowWorkData = other.m_bShowWorkData;
    m_CrossHalfSize = other.m_CrossHalfSize;
}

// ---- Files

std::string CMarkAreaMgr::GetAreaFilePath(bool bFixed)
{
    // Both paths are resolved by CFileMgr; bFixed selects the fixed-area file instead of the
    // working one.
    return CFileMgr().GetFullFilePath(bFixed ? "\\Parameter\\MarkArea\\FixedMarkArea.par"
                                             : "\\Parameter\\MarkArea\\MarkArea.par");
}

bool CMarkAreaMgr::SaveLoadFile(bool bSave, bool bFixed)
{
    const std::string path = GetAreaFilePath(bFixed);
    // Saving goes straight to SaveAreaFile, where Serialize takes the lock for the write.
    if (bSave)
        return SaveAreaFile(path);
    // The lock covers the existence check, the read and the centring, so another thread never sees
    // the loaded list before it is centred.
    std::lock_guard lock(m_Mutex);
    if (!CFileMgr().IsFileExist(path)) {
        GetLog().Log("标记区域文件读取失败", 1);
        return false;
    }
    if (!LoadAreaFile(path))
        return false;
    // Example: base points (0,0) and (20,10) have the centre (10,5), so every area moves by
    // (-10,-5).
    MoveAllAreaToTargetPtLocked({0.0, 0.0});
    return true;
}

bool CMarkAreaMgr::SaveAreaFile(const std::string& path)
{
    CArchive ar;
    Serialize(ar);
    if (CFileMgr().WriteFileAtomic(path, ar.Bytes()))
        return true;
    GetLog().Log("文件保存失败: " + path, 1);
    return false;
}

bool CMarkAreaMgr::LoadAreaFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!CFileMgr().ReadFileBytes(path, bytes)) {
        GetLog().Log("文件读取失败: " + path, 1);
        return false;
    }
    CArchive ar(std::move(bytes));
    if (SerializeLoad(ar))
        return true;
    GetLog().Log("区域文件不完整或已损坏,未读取: " + path, 1);
    return false;
}

void CMarkAreaMgr::Serialize(CArchive& ar)
{
    if (ar.IsLoading()) {
        // An archive opened for reading goes to SerializeLoad; callers that need to know whether
        // the load worked call SerializeLoad directly, as LoadAreaFile does.
        SerializeLoad(ar);
        return;
    }
    std::lock_guard lock(m_Mutex);
    ar.WriteInt(static_cast<int32_t>(m_AreaVec.size()));
    for (const CMarkArea& area : m_AreaVec)
        area.Store(ar);
}

bool CMarkAreaMgr::SerializeLoad(CArchive& ar)
{
    const int32_t count = ar.ReadInt();
    // Bounding the count by the remaining bytes divided by the shortest record stops a damaged
    // count from allocating a huge vector: with 100 bytes left, at most 2 areas are accepted.
    if (!ar.IsOk() || count < 0 || static_cast<size_t>(count) > ar.Remaining() / kMinAreaBytes)
        return false;
    // Areas are read into a new vector, and a failed record returns before the lock is taken, so
    // the current list and index stay as they were.
    std::vector<CMarkArea> areas(count);
    for (CMarkArea& area : areas)
        if (!area.Load(ar))
            return false;
    std::lock_guard lock(m_Mutex);
    m_AreaVec.swap(areas);
    m_CurIdx = -1;
    return true;
}

void CMarkAreaMgr::LoadFixedArea()
{
    std::lock_guard lock(m_Mutex);
    // ClearAllArea empties the list before the read, so a missing or damaged fixed file leaves no
    // areas at all; the outer lock keeps other threads from seeing the list while it is empty.
    ClearAllArea();
    SaveLoadFile(false, true);
}

// ---- Document blocks

void CMarkAreaMgr::SaveToDocument(std::vector<TaggedValue>& values)
{
    std::lock_guard lock(m_Mutex);
    for (const CMarkArea& area : m_AreaVec) {
        // Each area is framed by the begin and end tags, with its eight values between them in the
        // order LoadFromDocument reads them back.
        values.emplace_back(kAreaBegin);
        for (double v : {area.m_BasePt.x, area.m_BasePt.y, area.m_Size.w, area.m_Size.h, area.m_Track1Offset.x,
                         area.m_Track1Offset.y, area.m_Track2Offset.x, area.m_Track2Offset.y})
            values.emplace_back(0, v);
        values.emplace_back(kAreaEnd);
    }
}

void CMarkAreaMgr::LoadFromDocument(TaggedValueBlock& block)
{
    std::vector<TaggedValueBlock> blocks;
    CTaggedFile().SplitBlock(block, blocks, kAreaBegin, kAreaEnd);
    std::vector<CMarkArea> areas;
    for (const TaggedValueBlock& b : blocks) {
        // Example: a block of seven values has cnt 7, so used is 6 and track 2 copies track 1; a
        // block of five values is skipped.
        const int cnt = b.GetEndIdx() - b.GetBeginIdx() + 1;
        const int used = cnt >= kFullBlockValues ? kFullBlockValues : kMinBlockValues;
        if (cnt < kMinBlockValues || !IsAreaBlockFinite(b, used)) {
            GetLog().Log("区域数据块不完整,已跳过", 1);
            continue;
        }
        const int i = b.GetBeginIdx();
        const DbSize size(b.GetDouble(i + 2), b.GetDouble(i + 3));
        if (!CMarkArea::IsValidSize(size)) {
            GetLog().Log("区域尺寸超出范围(" + CMarkArea::kSizeRange.GetBoundsText() + " mm),已跳过", 1);
            continue;
        }
        CMarkArea area({b.GetDouble(i), b.GetDouble(i + 1)}, size);
        area.m_Track1Offset = {b.GetDouble(i + 4), b.GetDouble(i + 5)};
        area.m_Track2Offset = used == kFullBlockValues ? Dbxy(b.GetDouble(i + 6), b.GetDouble(i + 7))
                                                       : area.m_Track1Offset;
        areas.push_back(area);
    }
    // When no block yields a valid area, the existing list is kept.
    if (areas.empty())
        return;
    std::lock_guard lock(m_Mutex);
    m_AreaVec.swap(areas);
    m_CurIdx = -1;
}

// ---- Overlay

DbRect CMarkAreaMgr::GetVisibleRect() const
{
    const CRect r = GetActiveView()->GetClientLogicRect();
    const Dbxy a = g_pGlobalDrawMgr->LogicPtToDbxy({r.left, r.top});
    const Dbxy b = g_pGlobalDrawMgr->LogicPtToDbxy({r.right, r.bottom});
    // The corners are sorted, so the box is ordered on both axes whichever way the logic-to-mm
    // conversion flips them.
    return DbRect(std::min(a.x, b.x), std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.y, b.y));
}

void CMarkAreaMgr::DrawOverlay(CDrawContext* pDC)
{
    if (!m_bShowArea)
        return;
    // The view's box is read before the area lock is taken; without an active view, a null clip is
    // passed to every area.
    std::optional<DbRect> clip;
    if (GetActiveView())
        clip = GetVisibleRect();
    std::lock_guard lock(m_Mutex);
    for (int i = 0; i < static_cast<int>(m_AreaVec.size()); ++i) {
        const CMarkArea& area = m_AreaVec[i];
        area.Draw(pDC, i == m_CurIdx, m_bShowWorkData, clip ? &*clip : nullptr);
        // The numbers shown start at 1 and are drawn at each area's base point.
        if (m_bShowAreaIdx)
            g_pGlobalDrawMgr->DrawTextAt(pDC, std::to_string(i + 1), area.m_BasePt.x, area.m_BasePt.y);
    }
}

// ---- The list

int CMarkAreaMgr::GetAreaCnt()
{
    std::lock_guard lock(m_Mutex);
    return static_cast<int>(m_AreaVec.size());
}

CMarkArea CMarkAreaMgr::GetArea(int idx)
{
    std::lock_guard lock(m_Mutex);
    return IsValidIdx(idx) ? m_AreaVec[idx] : CMarkArea();
}

void CMarkAreaMgr::SetCurIdx(int idx)
{
    std::lock_guard lock(m_Mutex);
    m_CurIdx = idx;
}

int CMarkAreaMgr::GetCurIdx()
{
    std::lock_guard lock(m_Mutex);
    // SetCurIdx stores any value, so an index beyond the list, for example 5 with three areas,
    // reads back as -1.
    return m_CurIdx < static_cast<int>(m_AreaVec.size()) ? m_CurIdx : -1;
}

void CMarkAreaMgr::SelectAreaByPt(const Dbxy& pt)
{
    std::lock_guard lock(m_Mutex);
    // When areas overlap, the first match in list order wins.
    for (int i = 0; i < static_cast<int>(m_AreaVec.size()); ++i) {
        if (m_AreaVec[i].IsPtInArea(pt)) {
            m_CurIdx = i;
            return;
        }
    }
}

bool CMarkAreaMgr::IsValidIdx(int idx)
{
    std::lock_guard lock(m_Mutex);
    return idx >= 0 && idx < static_cast<int>(m_AreaVec.size());
}

void CMarkAreaMgr::AddArea()
{
    std::lock_guard lock(m_Mutex);
    // With areas but no valid current index, nothing is added; IsValidIdx locks again, which the
    // recursive mutex allows.
    if (m_AreaVec.empty())
        m_AreaVec.emplace_back();
    else if (IsValidIdx(m_CurIdx))
        m_AreaVec.push_back(m_AreaVec[m_CurIdx]);
}

void CMarkAreaMgr::AddArea(const CMarkArea& area)
{
    std::lock_guard lock(m_Mutex);
    m_AreaVec.push_back(area);
}

void CMarkAreaMgr::DelArea(int& idx)
{
    std::lock_guard lock(m_Mutex);
    if (!IsValidIdx(idx))
        return;
    m_AreaVec.erase(m_AreaVec.begin() + idx);
    // Example: deleting area 1 while area 3 is current makes the current index 2, which still
    // names the same area.
    if (m_CurIdx == idx)
        m_CurIdx = -1;
    else if (m_CurIdx > idx)
        --m_CurIdx;
    idx = -1;
}

void CMarkAreaMgr::ClearAllArea()
{
    std::lock_guard lock(m_Mutex);
    m_AreaVec.clear();
    m_CurIdx = -1;
}

void CMarkAreaMgr::GetSetArea(int idx, CMarkArea& area, bool bGet)
{
    std::lock_guard lock(m_Mutex);
    if (!IsValidIdx(idx))
        return;
    // ClearAllSel locks the same recursive mutex again.
    ClearAllSel();
    if (bGet) {
        area = m_AreaVec[idx];
        m_AreaVec[idx].m_bSel = true;
    } else {
        m_AreaVec[idx] = area;
    }
}

// Moving up from index 0, or down from the last index, gives an invalid partner, and SwapArea then
// leaves both the list and idx unchanged.
void CMarkAreaMgr::MoveAreaUpDown(int& idx, bool bUp) { SwapArea(idx, bUp ? idx - 1 : idx + 1); }

void CMarkAreaMgr::SwapArea(int& idx, int other)
{
    std::lock_guard lock(m_Mutex);
    if (!IsValidIdx(idx) || !IsValidIdx(other))
        return;
    std::swap(m_AreaVec[idx], m_AreaVec[other]);
    idx = other;
}

void CMarkAreaMgr::MoveAllArea(double d, int dir)
{
    std::lock_guard lock(m_Mutex);
    // The sign of d gives the direction; every dir other than 1 and 2 moves along y.
    const Dbxy step = (dir == 1 || dir == 2) ? Dbxy(d, 0.0) : Dbxy(0.0, d);
    for (CMarkArea& area : m_AreaVec)
        area.SetBasePt(area.m_BasePt + step);
}

void CMarkAreaMgr::MoveAllAreaToTargetPt(const Dbxy& target)
{
    std::lock_guard lock(m_Mutex);
    MoveAllAreaToTargetPtLocked(target);
}

void CMarkAreaMgr::MoveAllAreaToTargetPtLocked(const Dbxy& target)
{
    // The caller must hold m_Mutex, and GetAllAreaCenter locks it again recursively; the base
    // point and the real base point shift by the same d.
    const Dbxy d = target - GetAllAreaCenter();
    for (CMarkArea& area : m_AreaVec) {
        area.m_BasePt = area.m_BasePt + d;
        area.m_RealBasePt = area.m_RealBasePt + d;
    }
    GetLog().Log(Format("MoveAllAreaToTargetPt  [Offset_x]= %f,[Offset_y]= %f", d.x, d.y), 0);
}

Dbxy CMarkAreaMgr::GetAllAreaCenter()
{
    std::lock_guard lock(m_Mutex);
    // Only the base points enter the box, not the area sizes.
    DbRect box;
    for (const CMarkArea& area : m_AreaVec)
        ExtendRect(box, area.m_BasePt);
    return box.GetCenterPt();
}

void CMarkAreaMgr::ClearAllSel()
{
    std::lock_guard lock(m_Mutex);
    for (CMarkArea& area : m_AreaVec)
        area.m_bSel = false;
}

void CMarkAreaMgr::SelectFirstAreaOnly()
{
    std::lock_guard lock(m_Mutex);
    for (size_t i = 0; i < m_AreaVec.size(); ++i)
        m_AreaVec[i].m_bSel = i == 0;
}

// ---- Marking data

void CMarkAreaMgr::CollectWorkData(bool bSel, CProduct* pProduct)
{
    GetLog().Log("func : CMarkAreaMgr---->CollectWorkData", 0);
    // The collect state is reset first, so each component goes to the first area in list order
    // that collects it and never to two areas.
    GetMarkingServices().ResetObjCollectState(false);
    std::lock_guard lock(m_Mutex);
    // The drawing objects are indexed once, and only when there is no component to collect from.
    std::optional<CObjBoxIndex> index;
    if (bSel && !GetMarkingServices().HasComponent())
        index.emplace(GetObjContainer().GetObjVec().GetObjVec());
    // One point budget is shared by all areas, so kMaxCollectPtCnt bounds the whole collection,
    // not each area on its own.
    size_t ptBudget = kMaxCollectPtCnt;
    for (CMarkArea& area : m_AreaVec) {
        if (!area.CollectWorkData(bSel, pProduct, index ? &*index : nullptr, &ptBudget)) {
            // Part of a work is no work: no area keeps data to mark.
            for (CMarkArea& other : m_AreaVec)
                other.ClearWorkData();
            return;
        }
    }
}

bool CMarkAreaMgr::HasWorkData()
{
    std::lock_guard lock(m_Mutex);
    for (const CMarkArea& area : m_AreaVec)
        if (area.HasWorkData())
            return true;
    GetLog().Log("没有加工数据", 1);
    return false;
}

void CMarkAreaMgr::CollectSrcWorkData()
{
    GetLog().Log("func : CMarkAreaMgr---->CollectSrcWorkData", 0);
    std::lock_guard lock(m_Mutex);
    size_t ptBudget = kMaxCollectPtCnt;
    for (CMarkArea& area : m_AreaVec) {
        if (!area.CollectSrcWorkData(ptBudget)) {
            for (CMarkArea& other : m_AreaVec)
                other.ClearSrcWorkData();
            return;
        }
    }
}

void CMarkAreaMgr::ClearSrcWorkData()
{
    GetLog().Log("func : CMarkAreaMgr---->ClearSrcWorkData", 0);
    std::lock_guard lock(m_Mutex);
    for (CMarkArea& area : m_AreaVec)
        area.ClearSrcWorkData();
}

void CMarkAreaMgr::CalRealBasePt(CProduct* pProduct)
{
    GetLog().Log("func : CMarkAreaMgr---->CalRealBasePt", 0);
    std::lock_guard lock(m_Mutex);
    for (CMarkArea& area : m_AreaVec)
        area.CalRealBasePt(pProduct);
}

bool CMarkAreaMgr::CheckDataConsistency()
{
    std::lock_guard lock(m_Mutex);
    // The reference is the first polyline of the first area that holds work data.
    const std::vector<Dbxy>* pRef = nullptr;
    for (const CMarkArea& area : m_AreaVec) {
        if (area.HasWorkData()) {
            pRef = &area.GetWorkData().front();
            break;
        }
    }
    // When no area has data, or the reference polyline is empty, the data counts as inconsistent.
    if (!pRef || pRef->empty())
        return false;
    // Every polyline must have the reference's point count and equal the reference moved by one
    // shift, within 0.04 mm on each axis. Example: reference (0,0),(1,0) and line (5,5),(6,5.03)
    // give the shifts (5,5) and (5,5.03), which differ by 0.03 and pass; a second point of
    // (6,5.05) fails.
    constexpr double kTol = 0.04;  // mm
    for (const CMarkArea& area : m_AreaVec) {
        if (!area.HasWorkData())
            continue;
        for (const std::vector<Dbxy>& line : area.GetWorkData()) {
            if (line.size() != pRef->size())
                return false;
            const Dbxy shift0 = line[0] - (*pRef)[0];
            for (size_t j = 1; j < line.size(); ++j) {
                const Dbxy shift = line[j] - (*pRef)[j];
                if (std::fabs(shift.x - shift0.x) > kTol || std::fabs(shift.y - shift0.y) > kTol)
                    return false;
            }
        }
    }
    return true;
}

void CMarkAreaMgr::AdjustMarkAreaByObj()
{
    GetLog().Log("func : Adjust MarkArea By Obj", 0);
    std::lock_guard lock(m_Mutex);
    // The fixed areas replace the list and are centred on (0,0) before each area adjusts itself;
    // the log then gives the largest width or height.
    LoadFixedArea();
    double maxSize = 0.0;
    for (CMarkArea& area : m_AreaVec) {
        area.AdjustByObj();
        maxSize = std::max({maxSize, area.m_Size.w, area.m_Size.h});
    }
    char text[64];
    std::snprintf(text, sizeof text, "[MaxAreaSize] = [%.3f]", maxSize);
    GetLog().Log(text, 0);
}

// ---- Creation

bool CMarkAreaMgr::CreateArrayArea(int cols, int rows)
{
    // The product is formed in long long, so a large cols times rows cannot overflow int before it
    // is compared with the limit.
    if (cols < 1 || rows < 1 || static_cast<long long>(cols) * rows > kMaxArrayCells) {
        CTipMsg().ShowMsg("阵列数量错误!");
        return false;
    }
    CMarkingServices& services = GetMarkingServices();
    if (!services.HasComponent()) {
        CTipMsg().ShowMsg("没有图形对象!");
        return false;
    }
    const DbRect box = services.GetAllObjRect();
    // One millimetre is added on each side of the box before dividing: a 98 x 58 mm box in 4
    // columns and 3 rows gives 25 x 20 mm cells.
    const double cw = (box.Width() + 2.0) / cols;
    const double ch = (box.Height() + 2.0) / rows;
    const DbSize range = g_pMirror->GetMirrorRange();
    if (range.w < cw || range.h < ch) {
        CTipMsg().ShowMsg(GetOutOfMirrorRangeMsg());
        return false;
    }
    // Every check runs before the lock is taken, so any refusal leaves the list as it was.
    std::lock_guard lock(m_Mutex);
    m_AreaVec.clear();
    m_CurIdx = -1;
    for (int i = 0; i < cols; ++i) {
        for (int j = 0; j < rows; ++j) {
            // Even columns take the rows in rising order and odd columns in falling order, so the
            // order snakes: with three rows, column 0 gives k 0,1,2 and column 1 gives 2,1,0.
            const int k = i % 2 == 0 ? j : rows - 1 - j;
            // Columns step toward negative x and rows toward negative y; the centring below then
            // puts the centre of the base points' box on (0,0).
            m_AreaVec.emplace_back(Dbxy(-i * cw, -k * ch), DbSize(cw, ch));
        }
    }
    MoveAllAreaToTargetPtLocked({0.0, 0.0});
    return true;
}

void CMarkAreaMgr::UpdateAllAreaSize()
{
    std::lock_guard lock(m_Mutex);
    for (CMarkArea& area : m_AreaVec)
        area.SetSizeToMirrorRange();
}

void CMarkAreaMgr::CreateCrossAtAreaCenter()
{
    std::lock_guard lock(m_Mutex);
    CObjContainer& container = GetGlobalObjContainer();
    // Every object in the global container is deleted first, so the crosses replace the drawing.
    container.DelAllObj();
    const double l = m_CrossHalfSize;
    for (const CMarkArea& area : m_AreaVec) {
        const Dbxy c = area.m_BasePt;
        auto* pCross = new CObjPline;
        // The four points lie m_CrossHalfSize from the base point: first at -x and +x, then at +y
        // and -y.
        for (const Dbxy& pt : {Dbxy(c.x - l, c.y), Dbxy(c.x + l, c.y), Dbxy(c.x, c.y + l), Dbxy(c.x, c.y - l)})
            pCross->AddPt(CDataPoint(pt, true));
        container.AddNewObj(pCross);
    }
}

void CMarkAreaMgr::FillAreaList(std::vector<CAreaListRow>& rows)
{
    std::lock_guard lock(m_Mutex);
    // Rows are appended to whatever the caller passes in; numbers start at 1 and the offsets go
    // through FormatOffset.
    for (size_t i = 0; i < m_AreaVec.size(); ++i) {
        const CMarkArea& area = m_AreaVec[i];
        rows.push_back({std::to_string(i + 1), FormatOffset(area.m_Track1Offset.x),
                        FormatOffset(area.m_Track1Offset.y), FormatOffset(area.m_Track2Offset.x),
                        FormatOffset(area.m_Track2Offset.y)});
    }
}
