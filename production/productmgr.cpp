/*
 * Implements the product module: the fixed product storage, its parameter page, its document
 * block, the run counters and last-product flag, and the two placement helpers. The page binds
 * each product's used flag and base point by reference, so entries of m_Products must stay where
 * they are. A document load first parses every product into temporaries and only touches live
 * state once every check has passed. A bad block or a held run guard therefore leaves the module
 * exactly as it was.
 */
#include "production/productmgr.h"

#include "core/logmgr.h"
#include "core/numbertext.h"
#include "core/propertie.h"
#include "core/propertygrid.h"
#include "core/report.h"
#include "core/tipmsg.h"
#include "motion/cameralumivex.h"
#include "motion/devicestate.h"
#include "motion/platformxyaccess.h"
#include "objects/commandstack.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "production/objcomponentmgr.h"
#include "production/programcutmgr.h"
#include "production/productionservices.h"

#include <cmath>
#include <cstdio>
#include <utility>

CProductMgr* g_pProductMgr = new CProductMgr;

namespace {

constexpr const char* kSection = "Product";
constexpr int kTagProductBegin = 21;
constexpr int kTagProductEnd = 22;

// Any nonzero device state counts as a held run guard.
bool IsRunGuardHeld() { return g_DeviceState.GetState() != 0; }

// Inclusive range: 0 and 1000 pass, 1001 and -1 fail.
bool IsValidProductCnt(int n) { return n >= 0 && n <= CProductMgr::kMaxProductCnt; }

// A read-only line that is not a parameter.
void AddShownValue(CPropertyGridProperty* pGroup, const std::string& caption, double value,
                   const std::string& description)
{
    auto* pItem = new CPropertyGridProperty(caption, value, description);
    pItem->AllowEdit(false);
    pGroup->AddSubItem(pItem);
}

}  // namespace

void CProductMgr::Init()
{
    // An out-of-range stored count, for example 1500, is replaced by 1 so the fixture always has
    // storage to bind.
    if (!CreateProducts(m_UseProductCnt)) {
        m_UseProductCnt = 1;
        CreateProducts(m_UseProductCnt);
    }
    GetProductionServices().UpdateDevicePanel();
}

CPropertyGridProperty* CProductMgr::CreatePropertyGroup()
{
    auto* pGroup = new CPropertyGridProperty("工件管理");
    CPropertieMap& map = g_DevicePropertieMap;
    // If the product-count parameter can't be added, the group is returned empty of everything
    // else: no settings, marks or product groups.
    if (!AddParam(pGroup, map, this, kSection, "m_UseProductCnt", m_UseProductCnt, "工件数量",
                  "当前夹具支持工件的数量,修改后重启软件生效", 3))
        return pGroup;
    AddParam(pGroup, map, this, kSection, "m_ProductSize_w", m_ProductSize_w, "工件宽度", "当前夹具工件的尺寸宽度mm", 3);
    AddParam(pGroup, map, this, kSection, "m_ProductSize_h", m_ProductSize_h, "工件高度", "当前夹具工件的尺寸高度mm", 3);
    AddParam(pGroup, map, this, kSection, "m_TotalWorkTimes", m_TotalWorkTimes, "总加工次数", "当前总共的加工次数", 3);
    AddParam(pGroup, map, this, kSection, "m_AngleAdjust", m_AngleAdjust, "角度微调", "产品偏移角度的微调值(弧度值)", 3);
    AddParam(pGroup, map, this, kSection, "m_MaxMarkDisDiff", m_MaxMarkDisDiff, "mark间距最大误差",
             "两个mark 点之间的实际距离和理论距离之间的最大差(单位:mm)", 3);
    auto* pFocus = new CPropertyGridProperty("焦距管理");
    AddParam(pFocus, map, this, kSection, "m_BaseFocAdjustDis", m_BaseFocAdjustDis, "基准焦距",
             "设备初始化后焦点的调整距离(单位:mm)", 3);
    AddParam(pFocus, map, this, kSection, "m_FocalAdjustCnt", m_FocalAdjustCnt, "变焦次数",
             "用于比较厚的产品,加工一次调整焦距，再次加工", 3)->AllowEdit(false);
    AddParam(pFocus, map, this, kSection, "m_FocalAdjustDis", m_FocalAdjustDis, "变焦距离",
             "对应变焦次数每次焦距调整的距离,向上为正,向下为负(单位:mm)", 3);
    pGroup->AddSubItem(pFocus);
    auto* pMarks = new CPropertyGridProperty("理论定位点");
    // These values are copied when the page is built, so the page shows the marks as they were
    // then until it is rebuilt.
    AddShownValue(pMarks, "mark1坐标X", m_TheoryMarkPt1_x, "理论mark 点1坐标X(自动)");
    AddShownValue(pMarks, "mark1坐标Y", m_TheoryMarkPt1_y, "理论mark 点1坐标Y(自动)");
    AddShownValue(pMarks, "mark2坐标X", m_TheoryMarkPt2_x, "理论mark 点2坐标X(自动)");
    AddShownValue(pMarks, "mark2坐标Y", m_TheoryMarkPt2_y, "理论mark 点2坐标Y(自动)");
    pGroup->AddSubItem(pMarks);
    // One group for each created product (m_ProductCnt), not for m_UseProductCnt.
    for (int i = 0; i < m_ProductCnt; ++i)
        AddProductGroup(pGroup, i);
    return pGroup;
}

void CProductMgr::AddProductGroup(CPropertyGridProperty* pGroup, int idx)
{
    CProduct& product = m_Products[idx];
    const std::string n = IntToStr(idx + 1);
    auto* pProduct = new CPropertyGridProperty("工件" + n);
    CPropertieMap& map = g_DevicePropertieMap;
    // Keys and captions use the 1-based number, so product index 0 binds "m_ProductVec_bUsed1".
    // IsSel and GetData hand out references into the product.
    AddParam(pProduct, map, this, kSection, "m_ProductVec_bUsed" + n, product.IsSel(), "使用", "工件" + n + "是否加工",
             3);
    AddParam(pProduct, map, this, kSection, "m_ProductVec_X" + n, product.GetData()->x, "基准坐标X",
             "工件中心相对于平台原点的坐标X (mm)", 3);
    AddParam(pProduct, map, this, kSection, "m_ProductVec_Y" + n, product.GetData()->y, "基准坐标Y",
             "工件中心相对于平台原点的坐标Y (mm)", 3);
    // Offset and rotation are copied values, shown read-only.
    AddShownValue(pProduct, "偏移X", product.GetOffset()->x, "工件实际的偏移位置X (mm)(自动)");
    AddShownValue(pProduct, "偏移Y", product.GetOffset()->y, "工件实际的偏移位置Y (mm)(自动)");
    AddShownValue(pProduct, "旋转角度", product.GetRotateAngleDeg(), "工件实际的旋转角度(自动)");
    pGroup->AddSubItem(pProduct);
}

void CProductMgr::WriteSettingsReport(std::ostream& os) { WriteReportHeader(os, "CProductMgr"); }

void CProductMgr::SaveToDocument(std::vector<TaggedValue>& values)
{
    // Eight tag-0 head values in the order kHeadKinds checks on load. Then, for each of the first
    // min(m_UseProductCnt, m_ProductCnt) products, a 21 marker, the product's own values and a 22
    // marker.
    values.emplace_back(0, m_TheoryMarkPt1_x);
    values.emplace_back(0, m_TheoryMarkPt1_y);
    values.emplace_back(0, m_TheoryMarkPt2_x);
    values.emplace_back(0, m_TheoryMarkPt2_y);
    values.emplace_back(0, m_BaseFocAdjustDis);
    values.emplace_back(0, m_FocalAdjustCnt);
    values.emplace_back(0, m_FocalAdjustDis);
    values.emplace_back(0, m_UseProductCnt);
    for (int i = 0; i < m_UseProductCnt && i < m_ProductCnt; ++i) {
        values.emplace_back(kTagProductBegin);
        m_Products[i].SaveToDocument(values);
        values.emplace_back(kTagProductEnd);
    }
}

namespace {

// Kinds of the eight head values, in save order: four mark coordinates, base focus, focal count
// (int), focal distance, product count (int).
constexpr TaggedValue::Kind kHeadKinds[8] = {
    TaggedValue::KIND_DOUBLE, TaggedValue::KIND_DOUBLE, TaggedValue::KIND_DOUBLE, TaggedValue::KIND_DOUBLE,
    TaggedValue::KIND_DOUBLE, TaggedValue::KIND_INT,    TaggedValue::KIND_DOUBLE, TaggedValue::KIND_INT,
};

// The product records of the block: the values between each marker 21 and its marker 22.
std::vector<TaggedValueBlock> SplitProducts(const TaggedValueBlock& block, int from)
{
    std::vector<TaggedValueBlock> records;
    const std::vector<TaggedValue>& list = block.GetValueList();
    // Values outside a 21…22 pair are skipped. A 21 inside a record is taken as part of that
    // record's values.
    for (int i = from; i <= block.GetEndIdx(); ++i) {
        if (list[i].m_Kind != TaggedValue::KIND_MARKER || list[i].m_Tag != kTagProductBegin)
            continue;
        int end = i + 1;
        while (end <= block.GetEndIdx() &&
               !(list[end].m_Kind == TaggedValue::KIND_MARKER && list[end].m_Tag == kTagProductEnd))
            ++end;
        // A 21 with no later 22 ends the scan; that unfinished record is dropped.
        if (end > block.GetEndIdx())
            break;
        records.push_back(block.SubBlock(i + 1, end - 1));
        // The loop's ++i then moves past the 22 marker.
        i = end;
    }
    return records;
}

}  // namespace

void CProductMgr::LoadFromDocument(TaggedValueBlock& block)
{
    // The head starts right after the block's begin marker.
    const int first = block.GetBeginIdx() + 1;
    bool bValid = block.HasKindsAt(first, kHeadKinds);
    const int cnt = bValid ? block.GetInt(first + 7) : 0;
    const std::vector<TaggedValueBlock> records = bValid ? SplitProducts(block, first + 8) : std::vector<TaggedValueBlock>();
    // Temporaries are sized by the stored count. Records beyond it are ignored, and products
    // without a record stay default. For example, count 3 with two records gives a default third
    // product.
    std::vector<CProduct> loaded(bValid && IsValidProductCnt(cnt) ? cnt : 0);
    bValid = bValid && IsValidProductCnt(cnt);
    // The first product record that fails to load rejects the whole document.
    for (size_t i = 0; bValid && i < records.size() && i < loaded.size(); ++i)
        bValid = loaded[i].LoadFromDocument(records[i]);
    if (!bValid) {
        GetLog().Log("CProductMgr::LoadFromDocument ---->工件数据错误", 1);
        return;
    }
    // Checked only after parsing, but before anything live is changed.
    if (IsRunGuardHeld()) {
        GetLog().Log("CProductMgr::LoadFromDocument ---->加工中,不能重建工件", 1);
        return;
    }
    // The manager's pair is stored ordered by X. The products then take their marks from their own
    // records.
    SetTheoryMarkPt(Dbxy(block.GetDouble(first), block.GetDouble(first + 1)),
                    Dbxy(block.GetDouble(first + 2), block.GetDouble(first + 3)));
    m_BaseFocAdjustDis = block.GetDouble(first + 4);
    m_FocalAdjustCnt = block.GetInt(first + 5);
    m_FocalAdjustDis = block.GetDouble(first + 6);
    m_UseProductCnt = cnt;
    // This always succeeds, because cnt passed IsValidProductCnt; it resets every entry before the
    // copies below.
    CreateProducts(cnt);
    for (size_t i = 0; i < records.size() && i < loaded.size(); ++i)
        m_Products[i] = loaded[i];
}

bool CProductMgr::CreateProducts(int n)
{
    if (!IsValidProductCnt(n)) {
        GetLog().Log("CProductMgr::CreateProducts ---->工件数量超出范围 [" + IntToStr(n) + "]", 1);
        return false;
    }
    // Every one of the kMaxProductCnt entries is reset in place, not only the first n, so bound
    // addresses stay valid.
    m_Products.fill(CProduct());
    m_ProductCnt = n;
    return true;
}

int CProductMgr::GetCurProductIdx() const
{
    const int idx = m_CurProductIdx.load();
    // The stored index may run past the count through NextProduct; it then reads as -1.
    return HasProduct(idx) ? idx : -1;
}

int CProductMgr::GetUsedProductCnt() const
{
    int cnt = 0;
    // Only the first min(m_UseProductCnt, m_ProductCnt) products are counted.
    for (int i = 0; i < m_UseProductCnt && i < m_ProductCnt; ++i)
        cnt += m_Products[i].IsUsed() ? 1 : 0;
    return cnt;
}

void CProductMgr::UpdateProductState()
{
    GetLog().Log("CProductMgr::UpdateProductState", 0);
    // Clears every last flag first, so that at most one product ends up marked.
    for (int i = 0; i < m_ProductCnt; ++i)
        m_Products[i].SetLast(false);
    // The highest-index used product becomes the last one. With none in use, no product is last.
    for (int i = m_ProductCnt - 1; i >= 0; --i) {
        if (m_Products[i].IsUsed()) {
            m_Products[i].SetLast(true);
            return;
        }
    }
}

void CProductMgr::ClearAllRealMarkPt()
{
    for (int i = 0; i < m_ProductCnt; ++i)
        m_Products[i].ClearRealMarkPt();
}

void CProductMgr::AddWorkTimes()
{
    // The current count is an atomic that this module never saves; the total is the stored
    // parameter.
    ++m_CurWorkTimes;
    ++m_TotalWorkTimes;
}

void CProductMgr::SetTheoryMarkPt(Dbxy a, Dbxy b)
{
    // Orders the pair by X; on equal X, a stays mark 1. For example, a=(50,0) and b=(10,0) are
    // swapped, and mark 1 becomes (10,0).
    if (b.x < a.x)
        std::swap(a, b);
    m_TheoryMarkPt1_x = a.x;
    m_TheoryMarkPt1_y = a.y;
    m_TheoryMarkPt2_x = b.x;
    m_TheoryMarkPt2_y = b.y;
    for (int i = 0; i < m_UseProductCnt && i < m_ProductCnt; ++i)
        m_Products[i].SetTheoryMarkPt(a, b);
}

void CProductMgr::MoveObjToProductPt(const Dbxy& target)
{
    // With no products nothing moves and the undo stack is kept.
    if (m_ProductCnt == 0)
        return;
    CObjContainer& container = GetGlobalObjContainer();
    // Everything is selected so that the selection box covers the whole drawing; the objects stay
    // selected afterwards.
    container.GetObjVec().SelectAll();
    const DbRect box = container.GetObjVec().GetSelRect();
    // For example, a box 0..100 by 0..40 and a target of (200,50) give ref (50,20) and offset
    // (150,30).
    const Dbxy ref((box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0);
    const Dbxy offset = target - ref;
    container.MoveSelObj(offset.x, offset.y, true);
    // The components move by the same offset so they stay over the drawing.
    g_pObjComponentMgr->MoveAllObj(offset.x, offset.y);
    char text[160];
    std::snprintf(text, sizeof text, "Move Obj  [Offset_x]= %f,[Offset_y]= %f", offset.x, offset.y);
    GetLog().Log(text, 0);
    // The undo stack is emptied, so no earlier command can be undone across this move.
    g_CommandStack.ClearAll();
}

bool CProductMgr::AdjustProductPos()
{
    if (!HasProduct(0)) {
        GetLog().Log("CProductMgr::AdjustProductPos ---->没有工件", 1);
        return false;
    }
    const Dbxy cur = GetPlatformXYAccess().GetCurPos();
    // A non-finite platform position leaves the base point unchanged.
    if (!std::isfinite(cur.x) || !std::isfinite(cur.y)) {
        GetLog().Log("CProductMgr::AdjustProductPos ---->平台坐标无效", 1);
        return false;
    }
    Dbxy base = m_Products[0].GetBasePt();
    // When the platform Y is above 200, track 2's offset is added before the drawing moves.
    if (cur.y > 200.0)
        base = base + GetProductionServices().GetTrack2Offset();
    g_pProgramCutMgr->MoveObjData(base);
    Dbxy mark1;
    Dbxy mark2;
    // The mark is read after MoveObjData, so mark1 is where the drawing now sits.
    if (!g_pObjComponentMgr->GetMarkPt(mark1, mark2)) {
        CTipMsg().ShowMsg("没有指定定位点!");
        return false;
    }
    const Dbxy fov = g_pCameraLumivex->GetFovCenter();
    const Dbxy old = m_Products[0].GetBasePt();
    // Example: old (100,50), fov (2,3), mark1 (10,20), cur (30,40) give (2-10-30, 40-20+3) =
    // (-38,23), so the new base is (62,73).
    m_Products[0].SetBasePt(old + Dbxy(fov.x - mark1.x - cur.x, cur.y - mark1.y + fov.y));
    // SaveAll yields the failing item's text. True is still returned, because the base point has
    // already changed.
    if (const std::optional<std::string> failed = g_DevicePropertieMap.SaveAll())
        CTipMsg().ShowMsg("参数文件保存失败: " + *failed, true);
    else
        CTipMsg().ShowMsg("位置调整完成!");
    return true;
}
