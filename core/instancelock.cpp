/*
 * Holds an exclusive non-blocking flock on the lock file for the object's lifetime; only the
 * destructor closes the descriptor.
 */
#include "core/instancelock.h"

#include "core/filemgr.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CInstanceLock::~CInstanceLock()
{
    if (m_Fd >= 0)
        close(m_Fd);
}

std::string CInstanceLock::GetLockPath() { return CFileMgr().GetFullFilePath("\\Dorvi.lock"); }

bool CInstanceLock::Acquire()
{
    if (m_Fd >= 0)
        return true;
    const std::string path = GetLockPath();
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "[Error]Dorvi.lock: %s\n", std::strerror(errno));
        return true;
    }
    // With LOCK_NB, a lock held elsewhere fails at once instead of waiting, and this descriptor is
    // dropped.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    m_Fd = fd;
    return true;
}
