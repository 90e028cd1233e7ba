#pragma once
// The straight load of a mark or object file into the templates: the file's records are read a part at a time
// and each object record becomes its object at once, with no list of the whole file's records and no copy of
// the file. It takes the files that saving writes: the template module's block alone, its template blocks
// holding object records only, object records of numbers, flags and markers with their object and point
// blocks nested in order, no deeper than kMaxObjNesting. Any other file is left to the record-list load
// (CTaggedFile::ReadFile, LoadValues), which gives it the same objects and reports what is wrong with it.
#include "core/taggedvalue.h"
#include "objects/objbase.h"

#include <memory>
#include <string>
#include <vector>

class CModuleMgr;
class CObjList;
class CTaggedRecordStream;

// Made on the stack for one load.
class CMarkFileLoader {
public:
    // Loads the file as LoadValues would with these managers, when the module of its block is the template
    // manager and the file is of the form above. False otherwise: nothing has changed.
    bool Load(const std::string& path, CModuleMgr& first, CModuleMgr& second);

private:
    // After a template block's open tag: its objects into `list`, up to and with its close tag.
    bool ReadTemplate(CTaggedRecordStream& stream, CObjList& list);
    // After an object record's open tag: its records up to its close tag (not kept) into m_Record.
    bool ReadObjRecord(CTaggedRecordStream& stream);

    // The records of one object record: the first m_RecordCnt; the list is reused from object to object, and
    // the records after those are left from larger ones before.
    std::vector<TaggedValue> m_Record;
    size_t m_RecordCnt = 0;
    std::vector<int> m_OpenTags;  // the object and point blocks open in it, innermost last
    std::vector<std::unique_ptr<CObjBase>> m_Objs;  // the objects of the template block read so far
};
