// The program's window build (offscreen), in a folder of the sample machine whose ports the line's peers map,
// ended by a signal as a terminal or a session ends it: it runs its exit as the window's close does and ends.
#include "app/tests/programfolder.h"
#include "core/filemgr.h"
#include "core/tests/tempdir.h"
#include "production/tools/linepeers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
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

// The program of the folder, started with its window on the offscreen platform, its output going to out.txt. It
// is spawned, not forked: between a fork and the exec of a process with threads (the peers') nothing may take a
// lock that another thread held at the fork.
class CProgramProcess {
public:
    explicit CProgramProcess(const CTempDir& dir)
    {
        const std::string program = dir.File("DorviLaser");
        const std::string out = dir.File("out.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen"};
        for (char** p = environ; *p; ++p)
            if (std::strncmp(*p, "QT_QPA_PLATFORM=", 16) != 0)
                env.emplace_back(*p);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        if (posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // A program that has not ended is killed.
    ~CProgramProcess()
    {
        if (m_Pid > 0 && !m_bEnded) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    bool IsStarted() const { return m_Pid > 0; }
    bool Signal(int sig) const { return kill(m_Pid, sig) == 0; }
    // Waits for the end, at most the hang limit; the process's status, or nothing when it has not ended.
    std::optional<int> WaitForEnd()
    {
        int status = 0;
        m_bEnded = WaitFor([&] { return waitpid(m_Pid, &status, WNOHANG) == m_Pid; });
        return m_bEnded ? std::optional<int>(status) : std::nullopt;
    }

private:
    pid_t m_Pid = -1;
    bool m_bEnded = false;
};

// SIGTERM (a session's end, kill), SIGINT (Ctrl+C in the terminal of scripts/run.sh) and SIGHUP (the terminal
// closed), each given once the program has started: the exit runs as the window's close runs it, asking
// nothing (the card's laser port closed again, the line's exit frames, the cutting laser's emission off) and
// the program ends with code 0, as after the close. With peers that do not answer, the failures that the start
// and the exit show are logged and not waited for: no one is there to answer them.
TEST(ExitSignals, TheProgramGivenATerminationSignalRunsItsExitAndEnds)
{
    struct {
        int sig;
        bool bPeersAnswer;
    } cases[] = {{SIGTERM, true}, {SIGINT, true}, {SIGHUP, true}, {SIGTERM, false}};
    for (const auto& c : cases) {
        const int sig = c.sig;
        const std::string name = std::string("SIG") + sigabbrev_np(sig);
        SCOPED_TRACE(name + (c.bPeersAnswer ? "" : ", the peers silent"));
        CTempDir dir;
        MakeSampleMachineFolder(dir);
        CLinePeers peers;
        ASSERT_TRUE(peers.WriteComPorts(dir.Path()));
        peers.SetSilent(!c.bPeersAnswer);
        peers.Start();
        CProgramProcess program(dir);
        ASSERT_TRUE(program.IsStarted());
        // The loader is switched to monitor mode as the modules start.
        ASSERT_TRUE(WaitFor([&] { return Has(peers.FramesOf("loader"), "@00SC0252*"); }));
        ASSERT_TRUE(program.Signal(sig));
        const std::optional<int> status = program.WaitForEnd();
        ASSERT_TRUE(status) << "not ended";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        // The frames of the exit reach the peers.
        ASSERT_TRUE(WaitFor([&] { return Has(peers.FramesOf("laser"), "OFF"); })) << "the emission is not off";
        EXPECT_TRUE(WaitFor([&] { return Has(peers.FramesOf("track2"), "$(KQE)#"); }));
        peers.Stop();
        EXPECT_EQ(peers.FramesOf("laser").back(), "OFF");
        EXPECT_EQ(peers.FramesOf("track1"), S{"$(KQD)#"});
        EXPECT_EQ(peers.FramesOf("track2"), S{"$(KQE)#"});
        EXPECT_EQ(Has(peers.FramesOf("loader"), "@00WD0506000050*"), c.bPeersAnswer)
            << "the loader's requests are reset while its link is up";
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
