/*
 * Checks CInstanceLock: its lock file lies in the temporary folder, a second holder is refused
 * while the first holds it, and destroying the holder releases it.
 */
#include "core/instancelock.h"
#include "core/tests/tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo)
{
    CTempDir dir;
    EXPECT_EQ(dir.File("Dorvi.lock"), CInstanceLock::GetLockPath());
    auto pFirst = std::make_unique<CInstanceLock>();
    ASSERT_TRUE(pFirst->Acquire());
    EXPECT_TRUE(pFirst->IsHeld());

    CInstanceLock second;
    EXPECT_FALSE(second.Acquire());
    EXPECT_FALSE(second.IsHeld());

    // Destroying the first holder releases the lock.
    pFirst.reset();
    EXPECT_TRUE(second.Acquire());
}

TEST(InstanceLock, LockHeldThroughAnotherDescriptorRefuses)
{
    CTempDir dir;
    int fd = open(dir.File("Dorvi.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // flock belongs to the open file description, so a lock through this separate open conflicts
    // even within one process.
    ASSERT_EQ(0, flock(fd, LOCK_EX | LOCK_NB));
    CInstanceLock lock;
    EXPECT_FALSE(lock.Acquire());
    close(fd);
    EXPECT_TRUE(lock.Acquire());
}

}  // namespace
