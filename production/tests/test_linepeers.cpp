// line_peers: its command line, what its peers do with frames they cannot use, and the built tool leaving the
// program folder's port table as it found it.
#include "production/loaderframes.h"
#include "production/tests/linefixture.h"

#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

using LinePeers = LineFixture;

// Writes bytes as the program does, on the port's own side of the loader's terminal.
void WriteAsProgram(const CPtyPair& pty, const std::string& bytes)
{
    ASSERT_EQ(write(pty.SlaveFd(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

// What the peer's answers left queued on the program's side.
std::string ReadAnswers(const CPtyPair& pty)
{
    int queued = 0;
    ioctl(pty.SlaveFd(), FIONREAD, &queued);
    std::string bytes(size_t(queued), '\0');
    if (queued > 0 && read(pty.SlaveFd(), bytes.data(), bytes.size()) != queued)
        return "";
    return bytes;
}

TEST_F(LinePeers, WriteFramesCutShortAreRecordedAndTheLoaderGoesOnAnswering)
{
    WriteAsProgram(m_Peers.LoaderPty(), "@00WD\r\n@00WD0507\r\n@00WD050700\r\n@00SC0252*\r\n");
    EXPECT_EQ(LoaderFrames(), (std::vector<std::string>{"@00WD", "@00WD0507", "@00WD050700", "@00SC0252*"}));
    EXPECT_EQ(ReadAnswers(m_Peers.LoaderPty()), "@00WD0053*\r@00WD0053*\r@00WD0053*\r@00SC0050*\r");
}

// The loader's state word is a word of the PLC's memory: a request's done bit stays set until that track's next
// request or the reset of all requests, so a poll whose answer came too late for the program is answered alike
// again. Both frames removed, a word the program does not know, is answered as each track's word in turn.
TEST_F(LinePeers, TheLoaderKeepsADoneBitUntilItsTracksNextRequest)
{
    const struct {
        std::vector<std::string> m_Frames;  // written before the read frame
        const char* m_Word;                 // of the state answer
    } steps[] = {
        {{"@00WD050800025C*", "@00WD050800005E*"}, "0008"},
        {{}, "0008"},
        {{"@00WD0510002055*"}, "0000"},
        {{"@00WD0510000057*", "@00WD050900105E*", "@00WD050900005F*"}, "0040"},
        {{}, "0080"},
        {{}, "0040"},
        {{"@00WD0507000150*", "@00WD0507000051*"}, "0084"},
        {{"@00WD0506000151*"}, "0000"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        std::string bytes;
        for (const std::string& frame : steps[i].m_Frames)
            bytes += frame + "\r\n";
        WriteAsProgram(m_Peers.LoaderPty(), bytes + "@00RD0512000151*\r\n");
        Settle();
        const std::string answers = ReadAnswers(m_Peers.LoaderPty());
        const size_t last = answers.rfind('\r', answers.size() - 2);
        EXPECT_EQ(answers.substr(last == std::string::npos ? 0 : last + 1), StateAnswer(steps[i].m_Word) + "\r")
            << "read " << i;
    }
}

TEST(LinePeersArgs, TheProgramFolderIsRequiredAndPortsAreNumbers)
{
    using S = std::vector<std::string>;
    const struct {
        S args;
        bool bOk;
    } cases[] = {
        {{}, false},
        {{"--track1", "5"}, false},
        {{"--dir"}, false},
        {{"--dir", ""}, false},
        {{"--dir", "/tmp/app", "--loader"}, false},
        {{"--dir", "/tmp/app", "--loader", "x"}, false},
        {{"--dir", "/tmp/app", "--loader", "7x"}, false},
        {{"--dir", "/tmp/app", "--laser", "0"}, false},
        {{"--dir", "/tmp/app", "--laser532", "1025"}, false},
        {{"--dir", "/tmp/app", "--bogus", "1"}, false},
        {{"--dir", "/tmp/app"}, true},
        {{"--unload-error", "--dir", "/tmp/app", "--track1", "5", "--track2", "6", "--loader", "7", "--laser", "12",
          "--laser532", "8"},
         true},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        CLinePeersArgs args;
        args.m_Dir = "kept";
        EXPECT_EQ(ParseLinePeersArgs(c.args, args), c.bOk) << joined;
        if (!c.bOk) {
            EXPECT_EQ(args.m_Dir, "kept") << joined;
        }
    }
    CLinePeersArgs defaults;
    ASSERT_TRUE(ParseLinePeersArgs({"--dir", "/tmp/app"}, defaults));
    EXPECT_EQ(defaults.m_Dir, "/tmp/app");
    EXPECT_EQ(defaults.m_Ports.m_Track1, 1);
    EXPECT_EQ(defaults.m_Ports.m_Track2, 2);
    EXPECT_EQ(defaults.m_Ports.m_Loader, 3);
    EXPECT_EQ(defaults.m_Ports.m_Laser, 11);
    EXPECT_EQ(defaults.m_Ports.m_Laser532, 4);
    EXPECT_FALSE(defaults.m_bUnloadError);
    CLinePeersArgs all;
    ASSERT_TRUE(ParseLinePeersArgs({"--unload-error", "--dir", "d", "--track1", "5", "--track2", "6", "--loader", "7",
                                    "--laser", "12", "--laser532", "8"},
                                   all));
    EXPECT_EQ((std::vector<int>{all.m_Ports.m_Track1, all.m_Ports.m_Track2, all.m_Ports.m_Loader, all.m_Ports.m_Laser,
                                all.m_Ports.m_Laser532}),
              (std::vector<int>{5, 6, 7, 12, 8}));
    EXPECT_TRUE(all.m_bUnloadError);
}

TEST_F(LinePeers, EveryPeerIsMappedInTheProgramFolderAndAMissingFolderIsRefused)
{
    std::string table;
    for (const std::string& line : m_Peers.ComPortLines())
        table += line + "\n";
    const std::vector<uint8_t> bytes = m_Dir.ReadBytes("ComPorts.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), table);
    EXPECT_EQ(table.rfind("COM1=", 0), 0u);
    for (const char* port : {"\nCOM2=", "\nCOM3=", "\nCOM11=", "\nCOM4="})
        EXPECT_NE(table.find(port), std::string::npos) << port;
    EXPECT_FALSE(m_Peers.WriteComPorts(m_Dir.File("missing")));
}

// The built tool, started on a folder: its output pipe stays open until it has ended.
class CLinePeersTool {
public:
    static constexpr int kPeerPorts = 5;  // both tracks, the loader, both laser sources

    explicit CLinePeersTool(const std::string& dir)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::string tool = DORVI_LINE_PEERS, dirOption = "--dir", folder = dir;
        char* argv[] = {tool.data(), dirOption.data(), folder.data(), nullptr};
        if (posix_spawn(&m_Pid, tool.c_str(), &actions, nullptr, argv, environ) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_pOut = fdopen(fds[0], "r");
    }
    ~CLinePeersTool()
    {
        if (m_Pid > 0 && !m_bEnded) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        if (m_pOut)
            std::fclose(m_pOut);
    }
    // Reads its output until it has printed every port it mapped, which it does once the table is written.
    bool WaitForPorts()
    {
        int ports = 0;
        char line[512];
        while (m_Pid > 0 && ports < kPeerPorts && std::fgets(line, sizeof line, m_pOut))
            ports += std::strncmp(line, "COM", 3) == 0;
        return ports == kPeerPorts;
    }
    // Sends the signal and waits for the end: the exit code, or -1 when a signal ended it.
    int EndBy(int signal)
    {
        int status = 0;
        kill(m_Pid, signal);
        m_bEnded = waitpid(m_Pid, &status, 0) == m_Pid;
        return m_bEnded && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_Pid = -1;
    FILE* m_pOut = nullptr;
    bool m_bEnded = false;
};

TEST(LinePeersTool, EndedByASignalItLeavesThePortTableAsItFoundItByteForByte)
{
    const std::optional<std::string> tables[] = {
        std::nullopt,
        std::string("COM7=/dev/ttyUSB0\n"),
        std::string("COM1=/dev/ttyS9\r\nCOM11=/dev/ttyUSB1\r\n\r\nCOM5=/dev/ttyACM0"),
    };
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const std::optional<std::string>& table : tables) {
            SCOPED_TRACE(std::string(strsignal(signal)) + ", table " + (table ? "\"" + *table + "\"" : "missing"));
            CTempDir dir;
            if (table)
                dir.WriteBytes("ComPorts.txt", std::vector<uint8_t>(table->begin(), table->end()));
            CLinePeersTool tool(dir.Path());
            ASSERT_TRUE(tool.WaitForPorts());
            const std::vector<uint8_t> mapped = dir.ReadBytes("ComPorts.txt");
            EXPECT_NE(std::string(mapped.begin(), mapped.end()).find("COM11=/dev/pts/"), std::string::npos);
            EXPECT_EQ(tool.EndBy(signal), 0);
            EXPECT_EQ(std::filesystem::exists(dir.File("ComPorts.txt")), table.has_value());
            if (table) {
                const std::vector<uint8_t> after = dir.ReadBytes("ComPorts.txt");
                EXPECT_EQ(std::string(after.begin(), after.end()), *table);
            }
        }
    }
}

TEST_F(LinePeers, TheCuttingLaserReportsItsEmissionOn)
{
    WriteAsProgram(m_Peers.LaserPty(), "ON\r\n?D\r\nC:0.546\r\n");
    Settle();
    EXPECT_EQ(m_Peers.FramesOf("laser"), (std::vector<std::string>{"ON", "?D", "C:0.546"}));
    EXPECT_EQ(ReadAnswers(m_Peers.LaserPty()), "1\r\n");
}

}  // namespace
