// The program's window build (offscreen), in a folder of the sample machine whose ports the line's peers map,
// ended by a signal as a terminal or a session ends it: it runs its exit as the window's close does and ends.
#include "core/filemgr.h"
#include "core/tests/tempdir.h"
#include "production/tools/linepeers.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using S = std::vector<std::string>;

// How long the program may take to start and to end under the sanitizers on a loaded machine: only a hang
// reaches it.
constexpr auto kHangLimit = std::chrono::seconds(120);

// Looks at the condition every 10 ms of wall time (the program runs on the real clock) until it holds or the
// hang limit has passed.
bool WaitFor(const std::function<bool()>& cond)
{
    const auto end = std::chrono::steady_clock::now() + kHangLimit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool Has(const S& frames, const std::string& frame)
{
    return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

// The program of the folder, started with its window on the offscreen platform; its output goes to out.txt.
pid_t StartProgram(const CTempDir& dir)
{
    const std::string program = dir.File("DorviLaser");
    const std::string out = dir.File("out.txt");
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!freopen(out.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0)
            _exit(127);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The status of the process once it has ended; kills it when it has not ended within the hang limit.
int WaitForEnd(pid_t pid, bool& bEnded)
{
    int status = 0;
    bEnded = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!bEnded) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return status;
}

// SIGTERM (a session's end, kill), SIGINT (Ctrl+C in the terminal of scripts/run.sh) and SIGHUP (the terminal
// closed), each given once the program has started: the exit runs as the window's close runs it, asking
// nothing (the card's laser port closed again, the line's exit frames, the cutting laser's emission off) and
// the program ends with code 0, as after the close.
TEST(ExitSignals, TheProgramGivenATerminationSignalRunsItsExitAndEnds)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string name = std::string("SIG") + sigabbrev_np(sig);
        SCOPED_TRACE(name);
        CTempDir dir;
        fs::copy(DORVI_SAMPLE_MACHINE, dir.Path(), fs::copy_options::recursive);
        fs::copy_file(DORVI_PROGRAM, dir.File("DorviLaser"));
        fs::copy_file(fs::path(DORVI_PROGRAM).parent_path() / "ComClasses.reg", dir.File("ComClasses.reg"));
        CLinePeers peers;
        ASSERT_TRUE(peers.WriteComPorts(dir.Path()));
        peers.Start();
        const pid_t pid = StartProgram(dir);
        ASSERT_GT(pid, 0);
        // The loader is switched to monitor mode as the modules start.
        ASSERT_TRUE(WaitFor([&] { return Has(peers.FramesOf("loader"), "@00SC0252*"); }));
        ASSERT_EQ(kill(pid, sig), 0);
        bool bEnded = false;
        const int status = WaitForEnd(pid, bEnded);
        ASSERT_TRUE(bEnded) << "not ended";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // The frames of the exit reach the peers.
        EXPECT_TRUE(WaitFor([&] { return Has(peers.FramesOf("laser"), "OFF"); })) << "the emission is not off";
        EXPECT_TRUE(WaitFor([&] { return Has(peers.FramesOf("track2"), "$(KQE)#"); }));
        peers.Stop();
        EXPECT_EQ(peers.FramesOf("laser").back(), "OFF");
        EXPECT_EQ(peers.FramesOf("track1"), S{"$(KQD)#"});
        EXPECT_EQ(peers.FramesOf("track2"), S{"$(KQE)#"});
        EXPECT_TRUE(Has(peers.FramesOf("loader"), "@00WD0506000050*"));
        // The log names the signal; the card's laser port is closed after it.
        S log;
        CFileMgr().ReadFileLines(dir.File("Debug.txt"), log);
        const auto noted = std::find(log.begin(), log.end(), "Exit: signal " + name);
        ASSERT_NE(noted, log.end());
        EXPECT_NE(std::find_if(noted, log.end(),
                               [](const std::string& l) { return l.find("关闭端口[PortNum] = 7") != std::string::npos; }),
                  log.end())
            << "the card's laser port is not closed after the signal";
    }
}

}  // namespace
