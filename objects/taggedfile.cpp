/*
 * Reads and writes drawings stored as tagged records, and holds the open and save commands that
 * use them. A load first tries CMarkFileLoader. If that fails, it reads the record file, checks
 * the object nesting, splits the records into module blocks and offers each block to the drawing
 * managers, then to the device managers. Saving streams the template manager's records in parts
 * into an atomic write and places their count at the front once it is known. g_CurMarkFilePath,
 * set by SetCurFilePath, decides whether Save must ask for a path, and that call also marks the
 * command stack's save point.
 */
#include "objects/taggedfile.h"

#include "platform/system/archive.h"
#include "core/authoritymgr.h"
#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/modulemgr.h"
#include "core/propertie.h"
#include "core/tipmsg.h"
#include "platform/system/uiservices.h"
#include "objects/commandstack.h"
#include "objects/globaldrawmgr.h"
#include "objects/markfileloader.h"
#include "objects/objcircle.h"
#include "objects/objcomposite.h"
#include "objects/objectsservices.h"
#include "objects/objpline.h"
#include "objects/objpoint.h"
#include "objects/templatemgr.h"
#include "platform/system/memadvise.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <utility>

std::string g_CurMarkFilePath;

namespace {

const char* const kMarkFileFilter = "MAK 文件(*.mak)";
const char* const kObjFileFilter = "OBJ 文件(*.obj)";

// The deepest nesting of object records (open and close tags counted as the loader pairs them).
int MaxObjNesting(const std::vector<TaggedValue>& values)
{
    // A close tag at depth 0 is ignored. For example, BEGIN BEGIN END BEGIN gives a deepest level
    // of 2.
    int depth = 0;
    int deepest = 0;
    for (const TaggedValue& value : values) {
        if (value.m_Tag == TAG_OBJ_BEGIN)
            deepest = std::max(deepest, ++depth);
        else if (value.m_Tag == TAG_OBJ_END && depth > 0)
            --depth;
    }
    return deepest;
}

bool IsIndexedPair(int beginTag, int endTag)
{
    // Only these begin/end pairs go through the block-end index in SplitBlock; any other pair is
    // split by plain counting.
    return endTag == beginTag + 1 && (beginTag == TAG_MODULE_BEGIN || beginTag == TAG_TEMPLATE_BEGIN ||
                                      beginTag == TAG_OBJ_BEGIN || beginTag == TAG_PT_BEGIN);
}

// The outermost blocks from record `from` on, counting open and close tags one by one.
void SplitFrom(const TaggedValueBlock& block, int from, std::vector<TaggedValueBlock>& out, int beginTag, int endTag)
{
    int depth = 0;
    int start = 0;
    for (int i = from; i <= block.GetEndIdx(); ++i) {
        int tag = block.GetTag(i);
        // Only the records between an outermost open tag and its close tag are kept. For example,
        // B x E B y E gives the blocks [x] and [y], and B B z E E gives one block holding B z E.
        if (tag == beginTag) {
            if (depth == 0)
                start = i + 1;
            ++depth;
        }
        if (tag == endTag) {
            if (depth == 1)
                out.push_back(block.SubBlock(start, i - 1));
            --depth;
        }
    }
}

// A save that did not reach the disk is shown to the user.
bool ReportSave(const std::string& path, bool bWritten)
{
    if (!bWritten)
        CTipMsg().ShowMsg("文件保存失败: " + path, true);
    return bWritten;
}

// Records made and written at a time when the template block is saved (about 1.5 MB of records).
constexpr size_t kPartRecords = 1 << 16;
// A value list's record count, stored before its records.
constexpr size_t kCountBytes = sizeof(uint32_t);

// The name of the drawing file at `path`: its file name without folder and extension.
std::string DrawingName(const std::string& path) { return std::filesystem::path(path).stem().string(); }

}  // namespace

bool CTaggedFile::WriteFile(const std::string& path, const std::vector<TaggedValue>& values)
{
    // Written in parts of about 1 MB: a file of millions of records needs no buffer of its own size.
    constexpr size_t kChunkBytes = 1 << 20;
    size_t next = 0;
    // The callback fills one chunk of about 1 MB with the records from index next on. It returns
    // true while records remain, so the writer keeps asking for more.
    return ReportSave(path, CFileMgr().WriteFileAtomic(path, [&](std::vector<uint8_t>& chunk) {
        next = AppendTaggedValues(values, next, chunk, kChunkBytes);
        return next < values.size();
    }));
}

bool CTaggedFile::ReadFile(const std::string& path, std::vector<TaggedValue>& values)
{
    std::vector<uint8_t> bytes;
    if (!CFileMgr().ReadFileBytes(path, bytes))
        return RefuseRead("文件读取失败: " + path);
    CArchive ar(std::move(bytes));
    // The parse goes into a separate list, so a file that fails any check leaves the caller's
    // values unchanged.
    std::vector<TaggedValue> read;
    const bool bOk = ReadTaggedValues(ar, read);
    if (!bOk)
        return RefuseRead("文件读取失败: 文件不完整 " + path);
    if (MaxObjNesting(read) > kMaxObjNesting)
        return RefuseRead("文件读取失败: 对象嵌套超过" + std::to_string(kMaxObjNesting) + "层 " + path);
    // An empty target takes the parsed list by swap and does not copy it. Otherwise the records
    // are moved onto the end of what is already there.
    if (values.empty())
        values.swap(read);
    else
        values.insert(values.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    return true;
}

bool CTaggedFile::RefuseRead(const std::string& reason)
{
    GetLog().Log(reason, 1);
    // The reason is kept so that OpenMarkFile can show it to the user after LoadFile fails.
    m_ReadError = reason;
    return false;
}

bool CTaggedFile::LoadFile(const std::string& path)
{
    // The other loader gets the first try. The tagged records are parsed only when it cannot load
    // the file.
    if (CMarkFileLoader().Load(path, g_ModuleDrawMgr, g_ModuleDeviceMgr))
        return true;
    std::vector<TaggedValue> values;
    if (!ReadFile(path, values))
        return false;
    LoadValues(values, g_ModuleDrawMgr, g_ModuleDeviceMgr);
    return true;
}

void CTaggedFile::LoadValues(const std::vector<TaggedValue>& values, CModuleMgr& first, CModuleMgr& second)
{
    if (values.empty())
        return;
    // The block ends are indexed once for the whole list, so SplitBlock can step over nested
    // blocks instead of scanning them.
    const std::vector<int> blockEnds = IndexBlockEnds(values);
    std::vector<TaggedValueBlock> blocks;
    SplitBlock(TaggedValueBlock(&values, 0, static_cast<int>(values.size()) - 1, &blockEnds), blocks,
               TAG_MODULE_BEGIN, TAG_MODULE_END);
    // A block the drawing managers decline is offered to the device managers.
    for (TaggedValueBlock& block : blocks)
        if (!first.LoadModuleBlock(block))
            second.LoadModuleBlock(block);
}

void CTaggedFile::SplitBlock(const TaggedValueBlock& block, std::vector<TaggedValueBlock>& out, int beginTag,
                             int endTag)
{
    if (!block.HasBlockEnds() || !IsIndexedPair(beginTag, endTag)) {
        SplitFrom(block, block.GetBeginIdx(), out, beginTag, endTag);
        return;
    }
    // Each outermost block is stepped over through the index, so nested blocks are not scanned here.
    for (int i = block.GetBeginIdx(); i <= block.GetEndIdx(); ++i) {
        int tag = block.GetTag(i);
        if (tag == endTag) {  // a stray close tag: the rest is paired as the plain count pairs it
            SplitFrom(block, i, out, beginTag, endTag);
            return;
        }
        if (tag != beginTag)
            continue;
        // The index gives the matching close tag directly.
        int close = block.GetBlockEnd(i);
        if (close < 0 || close > block.GetEndIdx())  // never closed inside the block: nothing after it is outermost
            return;
        out.push_back(block.SubBlock(i + 1, close - 1));
        i = close;
    }
}

TaggedValue CTaggedFile::FindTag(const TaggedValueBlock& block, int tag)
{
    int idx = block.FindTag(tag);
    return idx < 0 ? TaggedValue() : block.GetValue(idx);
}

bool CTaggedFile::OpenMarkFile()
{
    if (!GetUiServices().ConfirmCloseDrawing())
        return false;
    std::string path = "MarkFile";
    // The path starts as a default value that the picker uses and replaces.
    if (!GetUiServices().GetOpenFilePath(kMarkFileFilter, path))
        return false;
    // Nothing about the current file changes when the load fails; the stored read error is shown
    // instead.
    if (!LoadFile(path)) {
        GetUiServices().ShowErrorMsg(m_ReadError);
        return false;
    }
    SetCurFilePath(path);
    NotifyFileOpened(path, false);
    return true;
}

void CTaggedFile::SaveMarkFile()
{
    // A drawing that was never saved has no path, so Save falls back to Save As.
    if (g_CurMarkFilePath.empty()) {
        SaveMarkFileAs();
        return;
    }
    if (SaveToPath(g_CurMarkFilePath))
        CTipMsg().ShowMsg(g_CurMarkFilePath + "   保存成功!");
}

void CTaggedFile::SaveMarkFileAs()
{
    std::string path = "MarkFile";
    if (GetUiServices().GetSaveFilePath(kMarkFileFilter, "mak", path))
        SaveToPath(path);
}

bool CTaggedFile::SaveToPath(const std::string& path)
{
    // The name is checked before anything is written. The current path changes only when the file
    // was written.
    if (!CheckProgramName(DrawingName(path)) || !SaveTemplateFile(path))
        return false;
    SetCurFilePath(path);
    return true;
}

bool CTaggedFile::SaveTemplateFile(const std::string& path)
{
    std::vector<TaggedValue> part;
    CTemplateRecordParts parts(*g_pTemplateMgr);
    size_t count = 0;
    auto writeRecords = [&](std::vector<uint8_t>& chunk) {
        part.clear();
        // The first part opens the module block with the template manager's id, and the part after
        // which no more follow closes it.
        if (count == 0) {
            part.emplace_back(TAG_MODULE_BEGIN);
            part.emplace_back(TAG_MODULE_ID, g_pTemplateMgr->GetModuleId());
        }
        const bool bMore = parts.AppendNext(part, kPartRecords);
        if (!bMore)
            part.emplace_back(TAG_MODULE_END);
        // Each part is encoded without a chunk limit and with no count of its own. The running
        // count covers every record, including the open and close tags.
        AppendTaggedRecords(part, 0, chunk, SIZE_MAX);
        count += part.size();
        return bMore;
    };
    // The count is known once every record is written; past 32 bits it cannot be stored and the save fails.
    auto writeCount = [&](std::vector<uint8_t>& head) {
        if (count > UINT32_MAX)
            return false;
        head.clear();
        AppendTaggedCount(head, static_cast<uint32_t>(count));
        return true;
    };
    return ReportSave(path, CFileMgr().WriteFileAtomic(path, kCountBytes, writeRecords, writeCount));
}

bool CTaggedFile::SaveModuleFile(const std::string& path, CModule* pModule)
{
    std::vector<TaggedValue> values;
    WriteModuleBlock(pModule, values);
    return WriteFile(path, values);
}

bool CTaggedFile::SaveFlowParFile(const std::string& path)
{
    // Only the first device module with the flow id is saved.
    for (CModule* pModule : g_ModuleDeviceMgr.GetModules())
        if (pModule->GetModuleId() == kFlowModuleId)
            return SaveModuleFile(path, pModule);
    GetLog().Log("SaveFlowParFile : no flow module", 1);
    return false;
}

void CTaggedFile::SetCurFilePath(const std::string& path)
{
    g_CurMarkFilePath = path;
    // The save point marks the drawing on the command stack as matching the file.
    g_CommandStack.SetSavePoint();
    GetUiServices().SetDocTitle(path);
}

void CTaggedFile::OpenObjFile()
{
    std::string path = "ObjFile";
    if (!GetUiServices().GetOpenFilePath(kObjFileFilter, path))
        return;
    // Clearing is switched off only for this load, so the loaded objects are added to the current
    // drawing. The current file path stays as it was.
    g_pGlobalDrawMgr->SetClearBeforeLoad(false);
    LoadFile(path);
    GetUiServices().RefreshView();
    g_pGlobalDrawMgr->SetClearBeforeLoad(true);
}

void CTaggedFile::SaveObjFile()
{
    std::string path = "ObjFile";
    if (GetUiServices().GetSaveFilePath(kObjFileFilter, "obj", path))
        SaveTemplateFile(path);
}

void NotifyFileOpened(const std::string& path, bool bDxf)
{
    GetObjectsServices().OnDrawingFileOpened(DrawingName(path), bDxf);
}

bool CheckProgramName(const std::string& name)
{
    // An empty name is accepted; any other name must be a plain file name.
    if (name.empty() || CFileMgr::IsPlainFileName(name))
        return true;
    CTipMsg().ShowMsg("程序名无效: 文件名不能含有 / \\ .. 或控制字符", true);
    return false;
}

void WriteModuleBlock(CModule* pModule, std::vector<TaggedValue>& values)
{
    // This has the same shape as the module blocks that LoadValues splits: begin, id, the module's
    // records, then end.
    values.emplace_back(TAG_MODULE_BEGIN);
    values.emplace_back(TAG_MODULE_ID, pModule->GetModuleId());
    pModule->SaveToDocument(values);
    values.emplace_back(TAG_MODULE_END);
}

void ReserveRecordList(std::vector<TaggedValue>& values, size_t cnt)
{
    // The list only ever grows. The advice covers just the new unused room past the current
    // records.
    if (values.capacity() >= cnt)
        return;
    values.reserve(cnt);
    AdviseLargeBuffer(values.data() + values.size(), (values.capacity() - values.size()) * sizeof(TaggedValue));
}

CObjBase* CreateObjByType(int type)
{
    switch (type) {
    case 1: return new CObjPline;
    case 2: return new CObjPoint;
    case 3: return new CObjCircle;
    // Text, string, barcode and character objects are stored as the outlines of their children; they come
    // back as plain composites so that a saved drawing never loses them.
    case 4:
    case 5:
    case 7:
    case 8: return new CObjComposite;
    default: return nullptr;
    }
}

void OnMarkFileOpenCmd()
{
    // The open command needs right 1. The view is refreshed and both property maps are saved even
    // when the dialog is cancelled.
    if (!g_pAuthorityMgr->HasRight(1, true))
        return;
    GetObjectsServices().RunWorkChange([] {
        CTaggedFile().OpenMarkFile();
        GetUiServices().RefreshView();
        g_DrawPropertieMap.SaveAll();
        g_DevicePropertieMap.SaveAll();
    });
}

bool OpenMarkFileNamedAtStart(const std::string& path)
{
    // A start-up load asks nothing and shows no dialog. A failure is only logged.
    CTaggedFile file;
    if (!file.LoadFile(path)) {
        GetLog().Log("Func : OpenMarkFile ---->Mark File Named At Start Not Read! " + path, 1);
        return false;
    }
    file.SetCurFilePath(path);
    GetUiServices().RefreshView();
    return true;
}

void OnMarkFileSaveCmd()
{
    // Save As checks right 2 on its own, so only saving to the known path checks it here.
    if (g_CurMarkFilePath.empty())
        OnMarkFileSaveAsCmd();
    else if (g_pAuthorityMgr->HasRight(2, true))
        CTaggedFile().SaveMarkFile();
}

void OnMarkFileSaveAsCmd()
{
    if (g_pAuthorityMgr->HasRight(2, true))
        GetObjectsServices().RunWorkChange([] { CTaggedFile().SaveMarkFileAs(); });
}
