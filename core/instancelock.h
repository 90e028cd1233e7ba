#pragma once
// The single-instance lock "Dorvi": an exclusive flock on the file "Dorvi.lock" in the program folder, held
// for the whole run. The system drops it when the process ends, also after a crash.
#include <string>

class CInstanceLock {
public:
    CInstanceLock() = default;
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;
    ~CInstanceLock();

    // False when another instance holds the lock. A lock file that cannot be opened (read-only folder) does not
    // keep the program from running: true, with a line on stderr.
    bool Acquire();
    bool IsHeld() const { return m_Fd >= 0; }
    static std::string GetLockPath();

private:
    int m_Fd = -1;
};
