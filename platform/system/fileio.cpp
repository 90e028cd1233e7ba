#include "platform/system/fileio.h"

#include "platform/system/gbkcodec.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

namespace {

bool WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes and syncs the whole file: after a power cut the renamed file holds these bytes, not nothing.
bool WriteSyncedFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, bytes);
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    return ok;
}

// Makes the rename itself durable.
void SyncFolder(const std::filesystem::path& folder)
{
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    // One temporary name per write: threads that save the same file at once must not share one.
    static std::atomic<unsigned> s_WriteCount{0};
    std::string tmp = path + ".tmp" + std::to_string(getpid()) + "." + std::to_string(++s_WriteCount);
    if (WriteSyncedFile(tmp, bytes) && std::rename(tmp.c_str(), path.c_str()) == 0) {
        SyncFolder(target.parent_path());
        return true;
    }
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
