#include "platform/system/fileio.h"

#include "platform/system/gbkcodec.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// A temporary file is named after its target: the target's name, ".tmp" and 16 lower-case hex digits. Its writer
// holds a lock on it (flock) from its creation until it is renamed or removed, so one that nobody holds was left
// by a save that was killed or lost its power.
const char* const kTempMark = ".tmp";
constexpr size_t kTempDigits = 16;

// A name nobody can guess beside `path`: another user of the folder cannot prepare it (as a link, say).
std::string TempNameFor(const std::string& path)
{
    static std::mutex s_Mutex;
    static std::mt19937_64 s_Random{std::random_device{}()};
    std::lock_guard<std::mutex> lock(s_Mutex);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%s%016llx", kTempMark, static_cast<unsigned long long>(s_Random()));
    return path + suffix;
}

bool IsTempNameOf(const std::string& name, const std::string& targetName)
{
    const std::string prefix = targetName + kTempMark;
    if (name.size() != prefix.size() + kTempDigits || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(name.begin() + prefix.size(), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// True when the name still leads to the open file (not removed or replaced meanwhile).
bool IsStillNamed(int fd, const std::string& path)
{
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// Removes the temporary files of `target` that no writer holds: regular files of exactly that form, never a link
// or any other file.
void RemoveStaleTempFiles(const std::filesystem::path& target)
{
    const std::string targetName = target.filename().string();
    std::error_code ec;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsTempNameOf(it->path().filename().string(), targetName))
            continue;
        const std::string tmp = it->path().string();
        const int fd = open(tmp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 && IsStillNamed(fd, tmp))
            unlink(tmp.c_str());
        close(fd);
    }
}

// Creates a new temporary file beside `path` that no one else has opened: exclusive, never through a link,
// with `mode` less the umask, and locked. Returns its descriptor (or -1) and its name.
int CreateTempFile(const std::string& path, mode_t mode, std::string& tmp)
{
    for (int attempt = 0; attempt < kMaxTempNameAttempts; ++attempt) {
        tmp = TempNameFor(path);
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return -1;
        if (fd < 0)
            continue;
        // Between its creation and the lock, another save may have taken it for a stale one and removed it. Where
        // the file system has no locks, no save removes anything, so the file is used unlocked.
        const bool bLocked = flock(fd, LOCK_EX | LOCK_NB) == 0;
        if ((bLocked || errno != EWOULDBLOCK) && IsStillNamed(fd, tmp))
            return fd;
        close(fd);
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
    RemoveStaleTempFiles(target);
    // One temporary file per write: threads that save the same file at once must not share one.
    // A private file is 0600 always; a shared one keeps an old file's mode, or gets 0666 less the umask.
    const bool bPrivate = access == EFileAccess::kPrivate;
    const std::optional<mode_t> mode = bPrivate ? std::optional<mode_t>(0600) : ExistingMode(path);
    std::string tmp;
    const int fd = CreateTempFile(path, bPrivate ? 0600 : 0666, tmp);
    if (fd < 0)
        return false;
    // A second descriptor holds the lock from the close of the written file until the rename: a finished
    // temporary file is no stale one.
    const int lockFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lockFd < 0) {
        close(fd);
        std::remove(tmp.c_str());
        return false;
    }
    const bool bDone = WriteSyncedFile(fd, mode, writeBody) && std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!bDone)
        std::remove(tmp.c_str());
    close(lockFd);
    if (bDone)
        SyncFolder(target.parent_path());
    return bDone;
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

bool ReadTextFileLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(GbkToUtf8(line));
    }
    return true;
}
