// The program under a file-size limit (ulimit -f): a write past it fails as on a full disk and the program runs on.
#include "app/tests/programfolder.h"
#include "core/tests/tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr rlim_t kLimitBytes = 256;

// Starts the program of `dir` headless under the limit, its output thrown away, and waits for its end.
int RunHeadlessUnderTheLimit(const std::string& dir)
{
    const std::string program = dir + "/DorviLaser";
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit{kLimitBytes, kLimitBytes};
        const int null = open("/dev/null", O_WRONLY);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0)
            _exit(127);
        execl(program.c_str(), program.c_str(), "--headless", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The log outgrows the limit at once: its writes fail and the program still starts and stops as always.
TEST(FileSizeLimit, WritesPastItFailAndTheProgramRunsOn)
{
    CTempDir dir;
    CopyProgramInto(dir);
    const int status = RunHeadlessUnderTheLimit(dir.Path());
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(kLimitBytes, fs::file_size(dir.File("Debug.txt"))) << "the log was written up to the limit";
}

}  // namespace
