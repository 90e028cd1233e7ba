#pragma once
// Document files: the mark file (.mak), the object file (.obj) and the cutting program's parameter file
// (.par) are each one flat list of tagged records, read in one pass and written in one (the template block of
// mark and object files: a pass that counts the records, then one that makes and writes them in parts). On
// load the list is cut into module blocks (tags 1 and 2) and every block goes to the module whose id it carries.
// File layout: unsigned 32-bit record count, then the records back to back (TaggedValue::Write).
#include "core/taggedvalue.h"

#include <string>
#include <vector>

class CModule;
class CModuleMgr;
class CObjBase;

// The deepest nesting of object records (composites in composites) that a file may hold; the loader
// recurses once per level.
constexpr int kMaxObjNesting = 64;

// Path of the current mark file; empty means that a plain save asks for a name.
extern std::string g_CurMarkFilePath;

// Made on the stack for one operation; it keeps only why its last read failed.
class CTaggedFile {
public:
    // Writes the list as a file through a temporary file renamed over the old one. False (logged) on failure.
    bool WriteFile(const std::string& path, const std::vector<TaggedValue>& values);
    // Appends the file's records to the list. A missing, short or damaged file, or one whose objects nest
    // deeper than kMaxObjNesting, is logged and leaves the list as it was (false).
    bool ReadFile(const std::string& path, std::vector<TaggedValue>& values);
    // Reads the file and hands its module blocks out (LoadValues); false when the file was not read. A file
    // that CMarkFileLoader takes goes straight into the templates instead, with the same result.
    bool LoadFile(const std::string& path);
    // Each module block of the list goes to the first manager, or to the second when the first has no
    // module of its id; blocks that neither takes are ignored.
    void LoadValues(const std::vector<TaggedValue>& values, CModuleMgr& first, CModuleMgr& second);
    // Appends the outermost blocks between beginTag and endTag found in the block (markers excluded). With
    // a block-end index (from LoadValues) nested blocks are stepped over instead of scanned.
    void SplitBlock(const TaggedValueBlock& block, std::vector<TaggedValueBlock>& out, int beginTag, int endTag);
    // The first record of the block with this tag, or a value of kind 0 (absent).
    TaggedValue FindTag(const TaggedValueBlock& block, int tag);

    // The close question over a changed drawing, then the open dialog, load, make current. False when the
    // operator kept the drawing, cancelled, or the file was not read (the current path then stays as it was, and
    // the operator is shown why).
    bool OpenMarkFile();
    // Saves to the current path (then the success message), or asks for one.
    void SaveMarkFile();
    // Save dialog, save, make current.
    void SaveMarkFileAs();
    // SaveTemplateFile, then SetCurFilePath when it was written. A file whose name CheckProgramName refuses is
    // not written (false).
    bool SaveToPath(const std::string& path);
    // Writes the template module block as a file, the bytes SaveModuleFile would write, with the records made
    // and written a part at a time (CTemplateRecordParts): a large drawing's records are never all held at once.
    bool SaveTemplateFile(const std::string& path);
    // Writes one module block of the module as a file.
    bool SaveModuleFile(const std::string& path, CModule* pModule);
    // Writes the block of the common-flow module (id kFlowModuleId) of the device registry as a file (the
    // cutting program's parameter file); false (logged) when that module is not registered or the write failed.
    bool SaveFlowParFile(const std::string& path);
    static constexpr int kFlowModuleId = 43;
    // Sets g_CurMarkFilePath, the save point of the undo history and the document title.
    void SetCurFilePath(const std::string& path);
    // Open dialog for an object file whose objects are added to the drawing.
    void OpenObjFile();
    // Save dialog for an object file (the template module block); the current path stays.
    void SaveObjFile();

private:
    // Logs the reason a read failed and keeps it; false.
    bool RefuseRead(const std::string& reason);

    std::string m_ReadError;
};

// Tells the objects' services that the drawing file at `path` was opened through its dialog (its name without
// folder and extension names the cutting program).
void NotifyFileOpened(const std::string& path, bool bDxf);

// Whether the name (a drawing file's name without folder and extension) may name the cutting program and its
// files: true for a plain file name (CFileMgr::IsPlainFileName) or none; otherwise the error
// "程序名无效: 文件名不能含有 / \ .. 或控制字符" is shown and the result is false. An opened drawing file so named
// names no program, and no drawing is saved under such a name.
bool CheckProgramName(const std::string& name);

// Appends one module block: marker 1, (3, module id), the module's SaveToDocument, marker 2.
void WriteModuleBlock(CModule* pModule, std::vector<TaggedValue>& values);

// Makes room for at least cnt records in the list, taken once, on large pages where the system grants them:
// a list of millions of records is then filled without being moved and without a page fault every 4 KB.
void ReserveRecordList(std::vector<TaggedValue>& values, size_t cnt);

// A new, empty drawing object for a stored type code (caller owns it): 1 polyline, 2 point, 3 circle,
// 4 composite; the text codes 5, 7 and 8 come back as composites of their outlines. Null for other codes.
CObjBase* CreateObjByType(int type);

// The main frame's file commands with their rights checks (open: level 1; save and save as: level 2). Open and
// save as (and a save without a current file, which is a save as) ask first whether the drawing may be replaced
// now (the objects services) and keep it so while their dialog is open; open then repaints the view and saves
// both parameter maps, whether or not a file was opened.
void OnMarkFileOpenCmd();
// Opens the mark file named on the program's command line (no rights check, no dialog): loaded, made current,
// the view repainted. A file that is not read is logged and leaves the drawing and the current path as they were.
bool OpenMarkFileNamedAtStart(const std::string& path);
void OnMarkFileSaveCmd();
void OnMarkFileSaveAsCmd();
