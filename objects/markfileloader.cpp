#include "objects/markfileloader.h"

#include "core/modulemgr.h"
#include "core/taggedstream.h"
#include "objects/objlist.h"
#include "objects/taggedfile.h"
#include "objects/templatemgr.h"

#include <algorithm>

namespace {

// The module LoadValues hands a block of this id to.
CModule* ModuleOfId(int id, const CModuleMgr& first, const CModuleMgr& second)
{
    CModule* pModule = first.FindModule(id);
    return pModule != nullptr ? pModule : second.FindModule(id);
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
    TaggedValue value;
    while (stream.Next(value)) {
        if (value.m_Tag == TAG_TEMPLATE_END)
            return true;
        if (value.m_Tag != TAG_OBJ_BEGIN || !ReadObjRecord(stream))
            return false;
        const TaggedValueBlock record(&m_Record, 0, static_cast<int>(m_RecordCnt) - 1);
        if (CObjBase* pObj = CObjList::LoadObj(record))
            list.AddNewObj(pObj);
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
