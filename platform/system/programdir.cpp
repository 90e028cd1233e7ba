/*
 * Finds the folder of the running executable on first use and caches it under a mutex.
 * SetProgramDir replaces it; an empty value makes the next query look it up again.
 */
#include "platform/system/fileio.h"

#include <unistd.h>

#include <mutex>

namespace {

std::mutex g_ProgramDirMutex;
std::string g_ProgramDir;

std::string ExecutableDir()
{
    char buf[4096];
    // readlink does not terminate the text, so exactly n bytes are taken; on failure "." is used.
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
