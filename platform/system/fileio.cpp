#include "platform/system/fileio.h"

#include "platform/system/gbkcodec.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

std::mutex g_ProgramDirMutex;
std::string g_ProgramDir;

std::string ExecutableDir()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, n);
    return path.substr(0, path.find_last_of('/'));
}

}  // namespace

std::string GetProgramDir()
{
    std::lock_guard<std::mutex> lock(g_ProgramDirMutex);
    if (g_ProgramDir.empty())
        g_ProgramDir = ExecutableDir();
    return g_ProgramDir;
}

void SetProgramDir(const std::string& dir)
{
    std::lock_guard<std::mutex> lock(g_ProgramDirMutex);
    g_ProgramDir = dir;
}

bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    // One temporary name per write: threads that save the same file at once must not share one.
    static std::atomic<unsigned> s_WriteCount{0};
    std::string tmp = path + ".tmp" + std::to_string(getpid()) + "." + std::to_string(++s_WriteCount);
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    std::remove(tmp.c_str());
    return false;
}

void ReadTextFileLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(GbkToUtf8(line));
    }
}
