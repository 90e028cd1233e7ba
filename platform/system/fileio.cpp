#include "platform/system/fileio.h"

#include "platform/system/gbkcodec.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes and syncs the whole file: after a power cut the renamed file holds these bytes, not nothing.
bool WriteSyncedFile(const std::string& path, const std::function<bool(int fd)>& writeBody)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = writeBody(fd);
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

bool WriteFileAtomicBody(const std::string& path, const std::function<bool(int fd)>& writeBody)
{
    std::error_code ec;
    std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    // One temporary name per write: threads that save the same file at once must not share one.
    static std::atomic<unsigned> s_WriteCount{0};
    std::string tmp = path + ".tmp" + std::to_string(getpid()) + "." + std::to_string(++s_WriteCount);
    if (WriteSyncedFile(tmp, writeBody) && std::rename(tmp.c_str(), path.c_str()) == 0) {
        SyncFolder(target.parent_path());
        return true;
    }
    std::remove(tmp.c_str());
    return false;
}

bool WriteParts(int fd, const FileChunkSource& source)
{
    std::vector<uint8_t> chunk;
    bool bMore = true;
    while (bMore) {
        chunk.clear();
        bMore = source(chunk);
        if (!WriteAll(fd, chunk.data(), chunk.size()))
            return false;
    }
    return true;
}

bool WriteHeadAtStart(int fd, size_t headSize, const FileHeadSource& head)
{
    std::vector<uint8_t> bytes(headSize);
    if (!head(bytes) || bytes.size() != headSize || lseek(fd, 0, SEEK_SET) != 0)
        return false;
    return WriteAll(fd, bytes.data(), bytes.size());
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return WriteFileAtomicBody(path, [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

bool WriteFileAtomic(const std::string& path, const FileChunkSource& source)
{
    return WriteFileAtomicBody(path, [&](int fd) { return WriteParts(fd, source); });
}

bool WriteFileAtomic(const std::string& path, size_t headSize, const FileChunkSource& source,
                     const FileHeadSource& head)
{
    return WriteFileAtomicBody(path, [&](int fd) {
        const std::vector<uint8_t> room(headSize);
        return WriteAll(fd, room.data(), room.size()) && WriteParts(fd, source) &&
               WriteHeadAtStart(fd, headSize, head);
    });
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
