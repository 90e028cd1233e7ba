/*
 * Resolves program-relative paths and does the program's file reading and writing. Relative paths
 * written with backslashes are converted to slashes and appended to the program directory. Reading
 * covers text lines, comma-separated number tables and whole binary files; writing goes through
 * the platform's atomic file write. IsPlainFileName checks a name before GetPathInFolder joins it
 * to a folder.
 */
#include "core/filemgr.h"

#include "platform/system/fileio.h"
#include "platform/system/gbkcodec.h"
#include "platform/system/memadvise.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

std::string ToSlashes(std::string s)
{
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

}  // namespace

void CFileMgr::GetExeDir(std::string& out)
{
    out = GetProgramDir();
}

std::string CFileMgr::GetProgramFolder()
{
    std::string dir;
    GetExeDir(dir);
    // Trailing separators are stripped, so a directory made only of separators comes back empty.
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/'))
        dir.pop_back();
    return dir;
}

void CFileMgr::GetFullFilePath(std::string& out, const std::string& rel)
{
    // No separator is inserted: the result is the program directory followed directly by the
    // converted relative path.
    GetExeDir(out);
    out += ToSlashes(rel);
}

std::string CFileMgr::GetFullFilePath(const std::string& rel)
{
    std::string out;
    GetFullFilePath(out, rel);
    return out;
}

void CFileMgr::GetFullFilePathToBuf(char* out, const std::string& rel, size_t size)
{
    if (size == 0)
        return;
    std::string path = GetFullFilePath(rel);
    // The copy is cut to size - 1 bytes so the terminating NUL always fits; for example, size 5
    // and a 9-character path give 4 characters and a NUL.
    size_t n = path.size() < size - 1 ? path.size() : size - 1;
    std::memcpy(out, path.data(), n);
    out[n] = '\0';
}

bool CFileMgr::ReadFileLines(const std::string& path, std::vector<std::string>& lines)
{
    return ReadTextFileLines(path, lines);
}

void CFileMgr::ReadDoubleTable(const std::string& path, std::vector<std::vector<double>>& rows)
{
    std::vector<std::string> lines;
    // The read's result is not checked: rows come from whatever lines were read, and rows already
    // in the output are kept.
    ReadFileLines(path, lines);
    for (const std::string& line : lines) {
        std::vector<double> row;
        SplitDoubles(line, row);
        if (!row.empty())
            rows.push_back(std::move(row));
    }
}

// A line without a comma yields nothing: a single number on a line is not a row.
void CFileMgr::SplitDoubles(const std::string& line, std::vector<double>& out)
{
    size_t comma = line.find(',');
    if (comma == std::string::npos)
        return;
    // For example, "1,2.5,3" gives 1, 2.5 and 3; an empty field between two commas is passed to
    // TextToDouble as an empty string.
    out.push_back(TextToDouble(line.substr(0, comma)));
    while (true) {
        size_t next = line.find(',', comma + 1);
        if (next == std::string::npos) {
            out.push_back(TextToDouble(line.substr(comma + 1)));
            return;
        }
        out.push_back(TextToDouble(line.substr(comma + 1, next - comma - 1)));
        comma = next;
    }
}

void CFileMgr::WritePtPairs(const std::vector<Dbxy>& pts, std::ostream& os)
{
    for (const Dbxy& pt : pts)
        os << pt.x << "," << pt.y << "\n";
}

bool CFileMgr::IsFileExist(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool CFileMgr::IsDirExist(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CFileMgr::CreateDir(const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }

bool CFileMgr::IsPlainFileName(const std::string& name)
{
    const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    // Rejects empty names, ".", any "..", both kinds of separator and control bytes, so a name
    // that passes holds no path component.
    return !name.empty() && name != "." && name.find("..") == std::string::npos &&
           name.find_first_of("/\\") == std::string::npos && std::none_of(name.begin(), name.end(), isControl);
}

std::string CFileMgr::GetPathInFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty() || !IsPlainFileName(name))
        return "";
    std::string base = folder;
    // Only forward slashes are trimmed; a folder made only of slashes becomes empty, and the
    // result then starts with a single slash.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/" + name;
}

std::string CFileMgr::GetFileName(const std::string& path, bool bNoExt)
{
    // Both kinds of separator count. The extension is cut at the last dot, so a.tar.gz gives
    // a.tar, and a name such as .cfg gives an empty name.
    size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (bNoExt) {
        size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.erase(dot);
    }
    return name;
}

bool CFileMgr::ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    // A folder opens as a stream too, and its end can report an enormous size.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    // Opened with ios::ate, the stream starts at its end, so tellg gives the file size.
    std::streamoff size = in.tellg();
    if (size < 0)
        return false;
    bytes.clear();
    bytes.reserve(static_cast<size_t>(size));
    AdviseLargeBuffer(bytes.data(), static_cast<size_t>(size));
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    // Returns true only when all size bytes were read, so a file that shrank after tellg fails.
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

bool CFileMgr::WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes, EFileAccess access)
{
    // The qualified name calls the platform's free function instead of recursing into this member.
    return ::WriteFileAtomic(path, bytes, access);
}

bool CFileMgr::WriteFileAtomic(const std::string& path, const FileChunkSource& source)
{
    return ::WriteFileAtomic(path, source);
}

bool CFileMgr::WriteFileAtomic(const std::string& path, size_t headSize, const FileChunkSource& source,
                               const FileHeadSource& head)
{
    return ::WriteFileAtomic(path, headSize, source, head);
}
