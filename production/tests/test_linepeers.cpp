// line_peers: its command line and what its peers do with frames they cannot use.
#include "production/tests/linefixture.h"

#include <sys/ioctl.h>
#include <unistd.h>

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

TEST_F(LinePeers, TheCuttingLaserReportsItsEmissionOn)
{
    WriteAsProgram(m_Peers.LaserPty(), "ON\r\n?D\r\nC:0.546\r\n");
    Settle();
    EXPECT_EQ(m_Peers.FramesOf("laser"), (std::vector<std::string>{"ON", "?D", "C:0.546"}));
    EXPECT_EQ(ReadAnswers(m_Peers.LaserPty()), "1\r\n");
}

}  // namespace
