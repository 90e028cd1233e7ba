#pragma once
// File helper made on the stack: paths below the program folder, text lines, number tables, file tests.
// Paths are UTF-8; relative paths may be written with '\' as the machine folders always were ("\Parameter\").
#include "core/geometry.h"
#include "core/numbertext.h"
#include "platform/system/fileio.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class CFileMgr {
public:
    void GetExeDir(std::string& out);
    // The program folder without a trailing separator.
    std::string GetProgramFolder();
    void GetFullFilePath(std::string& out, const std::string& rel);
    std::string GetFullFilePath(const std::string& rel);
    // Copies the full path into a caller's buffer of `size` bytes (terminator included); cuts it to fit.
    void GetFullFilePathToBuf(char* out, const std::string& rel, size_t size = 1024);

    // Text files are GBK on disk; lines come back in UTF-8 without their line ends. False when the file could
    // not be opened (the list is then unchanged).
    bool ReadFileLines(const std::string& path, std::vector<std::string>& lines);
    void ReadDoubleTable(const std::string& path, std::vector<std::vector<double>>& rows);
    void SplitDoubles(const std::string& line, std::vector<double>& out);
    void WritePtPairs(const std::vector<Dbxy>& pts, std::ostream& os);

    // True when an entry (file or folder) stands at the path as it is written: no character is a wildcard.
    bool IsFileExist(const std::string& path);
    bool IsDirExist(const std::string& path);
    bool CreateDir(const std::string& path);
    std::string GetFileName(const std::string& path, bool bNoExt);
    // True when `name` names one file in a folder as it stands: not empty, no "/", "\", ".." or control
    // character. A name from outside (a drawing's file name) must pass before a path is built from it.
    static bool IsPlainFileName(const std::string& name);
    // `folder` + "/" + `name` when the name is a plain file name, so the path stays inside the folder; empty
    // otherwise, or when the folder is empty.
    std::string GetPathInFolder(const std::string& folder, const std::string& name);

    bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);
    // Writes a temporary file beside `path` and renames it over the old one, creating missing folders;
    // on failure the old file is untouched and false is returned. A shared file keeps an old file's mode; a
    // private one is readable by its owner only (see ::WriteFileAtomic).
    bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                         EFileAccess access = EFileAccess::kShared);
    // The same, with the bytes produced part by part (see FileChunkSource).
    bool WriteFileAtomic(const std::string& path, const FileChunkSource& source);
    // The same, with the first `headSize` bytes filled once the parts are written (see FileHeadSource).
    bool WriteFileAtomic(const std::string& path, size_t headSize, const FileChunkSource& source,
                         const FileHeadSource& head);
};

