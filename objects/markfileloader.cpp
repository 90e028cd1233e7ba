#include "objects/markfileloader.h"

#include "core/modulemgr.h"
#include "core/taggedstream.h"
#include "objects/objcircle.h"
#include "objects/objlist.h"
#include "objects/objpline.h"
#include "objects/taggedfile.h"
#include "objects/templatemgr.h"

#include <algorithm>
#include <cstring>

namespace {

// The module LoadValues hands a block of this id to.
CModule* ModuleOfId(int id, const CModuleMgr& first, const CModuleMgr& second)
{
    CModule* pModule = first.FindModule(id);
    return pModule != nullptr ? pModule : second.FindModule(id);
}

// ---- Polyline and circle records as saving writes them, matched in the read bytes and built at once. The
// object is the one CObjList::LoadObj makes of the same records (pen, rectangle flag and the outline from the
// first records of their tags, the values after the outline); a record of any other form goes the usual way.

// The stored kind and tag of a record, as one little-endian word.
constexpr uint64_t Head(int kind, int tag)
{
    return static_cast<uint32_t>(kind) | static_cast<uint64_t>(static_cast<uint32_t>(tag)) << 32;
}

bool IsHead(const uint8_t* p, uint64_t head)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof(word));
    return word == head;
}

template <class T>
T ValueAt(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

constexpr int kMarker = TaggedValue::KIND_MARKER;
constexpr int kInt = TaggedValue::KIND_INT;
constexpr int kDouble = TaggedValue::KIND_DOUBLE;
constexpr int kFlag = TaggedValue::KIND_FLAG;

// Type, pen and rectangle flag: 8 (int), 9 (int), 64 (flag).
constexpr size_t kObjHeadBytes = 12 + 12 + 9;
constexpr uint32_t kObjHeadRecords = 3;
// A point record: 10, 12 (double), 13 (double), 14 (flag), 11.
constexpr size_t kPointBytes = 8 + 16 + 16 + 9 + 8;
constexpr uint32_t kPointRecords = 5;
// After a polyline's outline: 62 (double), 63 (double), the close tag 7.
constexpr size_t kPlineTailBytes = 16 + 16 + 8;
// After a circle's outline: 24 (double), 25 (double), 26 (int), the close tag 7.
constexpr size_t kCircleTailBytes = 16 + 16 + 12 + 8;
constexpr uint32_t kTailRecords[] = {3, 4};  // polyline, circle
// Records of up to this many bytes (about 1,100 points) are always matched whole; a larger one is when the
// stream holds it whole.
constexpr size_t kInPlaceBytes = size_t(64) << 10;

bool IsObjHead(const uint8_t* p)
{
    return IsHead(p, Head(kInt, TAG_OBJ_TYPE)) && IsHead(p + 12, Head(kInt, TAG_OBJ_PEN)) &&
           IsHead(p + 24, Head(kFlag, TAG_RECT_OBJ));
}

bool IsWrittenPoint(const uint8_t* p)
{
    return IsHead(p, Head(kMarker, TAG_PT_BEGIN)) && IsHead(p + 8, Head(kDouble, TAG_PT_X)) &&
           IsHead(p + 24, Head(kDouble, TAG_PT_Y)) && IsHead(p + 40, Head(kFlag, TAG_PT_NODE)) &&
           IsHead(p + 49, Head(kMarker, TAG_PT_END));
}

bool IsPlineTail(const uint8_t* p)
{
    return IsHead(p, Head(kDouble, TAG_CUT_OFFSET_X)) && IsHead(p + 16, Head(kDouble, TAG_CUT_OFFSET_Y)) &&
           IsHead(p + 32, Head(kMarker, TAG_OBJ_END));
}

bool IsCircleTail(const uint8_t* p)
{
    return IsHead(p, Head(kDouble, TAG_CIRCLE_RADIUS)) && IsHead(p + 16, Head(kDouble, TAG_CIRCLE_DIAMETER)) &&
           IsHead(p + 32, Head(kInt, TAG_CIRCLE_EDGE_CNT)) && IsHead(p + 44, Head(kMarker, TAG_OBJ_END));
}

// The outline of `cnt` point records from p on.
void AddWrittenPoints(CObjBase& obj, const uint8_t* p, int cnt)
{
    CSequentialPoint& pts = obj.GetPtList();
    pts.Reserve(cnt);
    for (int i = 0; i < cnt; ++i, p += kPointBytes)
        pts.AddPt(CDataPoint(ValueAt<double>(p + 16), ValueAt<double>(p + 32), p[48] != 0));
}

// After an object record's open tag: a polyline or circle record as saving writes it, whole in the stream's
// bytes, is read and its object returned (caller owns it). Null, with nothing read, for any other record.
CObjBase* ReadWrittenObj(CTaggedRecordStream& stream)
{
    size_t avail = 0;
    const uint8_t* const p = stream.Peek(kInPlaceBytes, avail);
    const uint8_t* const pEnd = p + avail;
    if (avail < kObjHeadBytes || !IsObjHead(p))
        return nullptr;
    const int type = ValueAt<int32_t>(p + 8);
    if (type != CObjBase::OBJ_PLINE && type != CObjBase::OBJ_CIRCLE)
        return nullptr;
    const uint8_t* q = p + kObjHeadBytes;
    int ptCnt = 0;
    for (; pEnd - q >= static_cast<ptrdiff_t>(kPointBytes) && IsWrittenPoint(q); q += kPointBytes)
        ++ptCnt;
    const bool bPline = type == CObjBase::OBJ_PLINE;
    const size_t tailBytes = bPline ? kPlineTailBytes : kCircleTailBytes;
    if (pEnd - q < static_cast<ptrdiff_t>(tailBytes) || !(bPline ? IsPlineTail(q) : IsCircleTail(q)))
        return nullptr;
    const uint64_t records = kObjHeadRecords + uint64_t(kPointRecords) * ptCnt + kTailRecords[bPline ? 0 : 1];
    if (records > stream.GetLeftCnt())
        return nullptr;
    CObjBase* pObj = nullptr;
    if (bPline) {
        auto* pPline = new CObjPline;
        pPline->SetCutOffset(ValueAt<double>(q + 8), ValueAt<double>(q + 24));
        pObj = pPline;
    } else {
        auto* pCircle = new CObjCircle;
        pCircle->SetStoredPar(ValueAt<double>(q + 8), ValueAt<double>(q + 24), ValueAt<int32_t>(q + 40));
        pObj = pCircle;
    }
    pObj->SetPenIdx(ValueAt<int32_t>(p + 20));
    pObj->SetRectObj(p[32] != 0);
    AddWrittenPoints(*pObj, p + kObjHeadBytes, ptCnt);
    stream.Skip(static_cast<size_t>(q + tailBytes - p), static_cast<uint32_t>(records));
    return pObj;
}

}  // namespace

bool CMarkFileLoader::Load(const std::string& path, CModuleMgr& first, CModuleMgr& second)
{
    CTaggedRecordStream stream(path);
    TaggedValue value;
    if (!stream.IsOpen() || !stream.Next(value) || value.m_Tag != TAG_MODULE_BEGIN)
        return false;
    if (!stream.Next(value) || value.m_Tag != TAG_MODULE_ID || value.m_Kind != TaggedValue::KIND_INT ||
        ModuleOfId(value.m_Int, first, second) != g_pTemplateMgr)
        return false;
    std::vector<CObjList> lists;
    while (stream.Next(value) && value.m_Tag == TAG_TEMPLATE_BEGIN)
        if (!ReadTemplate(stream, lists.emplace_back()))
            return false;
    if (value.m_Tag != TAG_MODULE_END || !stream.IsAtEnd())
        return false;
    g_pTemplateMgr->LoadObjLists(lists);
    return true;
}

bool CMarkFileLoader::ReadTemplate(CTaggedRecordStream& stream, CObjList& list)
{
    m_Objs.clear();
    TaggedValue value;
    while (stream.Next(value)) {
        if (value.m_Tag == TAG_TEMPLATE_END) {
            // Into the list in one go: a list grown object by object copies its entries again and again.
            list.GetObjVec().reserve(list.GetObjVec().size() + m_Objs.size());
            for (std::unique_ptr<CObjBase>& pObj : m_Objs)
                list.AddNewObj(pObj.release());
            return true;
        }
        if (value.m_Tag != TAG_OBJ_BEGIN)
            return false;
        CObjBase* pObj = ReadWrittenObj(stream);
        if (pObj == nullptr) {
            if (!ReadObjRecord(stream))
                return false;
            pObj = CObjList::LoadObj(TaggedValueBlock(&m_Record, 0, static_cast<int>(m_RecordCnt) - 1));
        }
        if (pObj != nullptr)
            m_Objs.emplace_back(pObj);
    }
    return false;
}

bool CMarkFileLoader::ReadObjRecord(CTaggedRecordStream& stream)
{
    m_RecordCnt = 0;
    m_OpenTags.assign(1, TAG_OBJ_BEGIN);
    int objDepth = 1;
    for (;;) {
        if (m_RecordCnt == m_Record.size())
            m_Record.resize(std::max<size_t>(2 * m_RecordCnt, 256));
        TaggedValue& value = m_Record[m_RecordCnt];
        if (!stream.Next(value))
            return false;
        switch (value.m_Tag) {
        case TAG_MODULE_BEGIN:
        case TAG_MODULE_END:
        case TAG_MODULE_ID:
        case TAG_TEMPLATE_BEGIN:
        case TAG_TEMPLATE_END: return false;  // never inside an object record as saving writes it
        case TAG_OBJ_BEGIN:
        case TAG_PT_BEGIN:
            if (m_OpenTags.back() == TAG_PT_BEGIN)  // a point block holds no block
                return false;
            if (value.m_Tag == TAG_OBJ_BEGIN && ++objDepth > kMaxObjNesting)
                return false;
            m_OpenTags.push_back(value.m_Tag);
            break;
        case TAG_OBJ_END:
        case TAG_PT_END:
            if (m_OpenTags.back() != value.m_Tag - 1)
                return false;
            m_OpenTags.pop_back();
            if (m_OpenTags.empty())
                return true;
            objDepth -= value.m_Tag == TAG_OBJ_END ? 1 : 0;
            break;
        default: break;
        }
        ++m_RecordCnt;
    }
}
