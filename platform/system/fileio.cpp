#include "platform/system/fileio.h"

#include "platform/system/gbkcodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>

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

constexpr int kMaxTempNameAttempts = 16;

// A name nobody can guess beside `path`: another user of the folder cannot prepare it (as a link, say).
std::string TempNameFor(const std::string& path)
{
    static std::mutex s_Mutex;
    static std::mt19937_64 s_Random{std::random_device{}()};
    std::lock_guard<std::mutex> lock(s_Mutex);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".tmp%016llx", static_cast<unsigned long long>(s_Random()));
    return path + suffix;
}

// Creates a new temporary file beside `path` that no one else has opened: exclusive, never through a link,
// with `mode` less the umask. Returns its descriptor (or -1) and its name.
int CreateTempFile(const std::string& path, mode_t mode, std::string& tmp)
{
    for (int attempt = 0; attempt < kMaxTempNameAttempts; ++attempt) {
        tmp = TempNameFor(path);
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The mode of the file at path when it is a regular file.
std::optional<mode_t> ExistingMode(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return std::nullopt;
}

// Writes and syncs the whole file: after a power cut the renamed file holds these bytes, not nothing.
bool WriteSyncedFile(int fd, std::optional<mode_t> mode, const std::function<bool(int fd)>& writeBody)
{
    bool ok = (!mode || fchmod(fd, *mode) == 0) && writeBody(fd);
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

bool WriteFileAtomicBody(const std::string& path, EFileAccess access, const std::function<bool(int fd)>& writeBody)
{
    std::error_code ec;
    std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    // One temporary file per write: threads that save the same file at once must not share one.
    // An old file's mode is kept; a new one gets 0666 or 0600 less the umask.
    const std::optional<mode_t> oldMode = ExistingMode(path);
    std::string tmp;
    const int fd = CreateTempFile(path, access == EFileAccess::kPrivate ? 0600 : 0666, tmp);
    if (fd < 0)
        return false;
    if (WriteSyncedFile(fd, oldMode, writeBody) && std::rename(tmp.c_str(), path.c_str()) == 0) {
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

bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes, EFileAccess access)
{
    return WriteFileAtomicBody(path, access, [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

bool WriteFileAtomic(const std::string& path, const FileChunkSource& source)
{
    return WriteFileAtomicBody(path, EFileAccess::kShared, [&](int fd) { return WriteParts(fd, source); });
}

bool WriteFileAtomic(const std::string& path, size_t headSize, const FileChunkSource& source,
                     const FileHeadSource& head)
{
    return WriteFileAtomicBody(path, EFileAccess::kShared, [&](int fd) {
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
