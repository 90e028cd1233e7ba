// What the line's PLCs send reaches the log as one plain line each: the loader's answer up to its frame's end,
// a track PLC's frame with its control bytes escaped.
#include "production/tests/linefixture.h"

#include <sys/ioctl.h>

#include <chrono>
#include <thread>

namespace {

using PeerBytesInLog = LineFixture;

TEST_F(PeerBytesInLog, TheLoaderAnswerIsLoggedUpToItsFrameEnd)
{
    ASSERT_TRUE(Program().m_LoadComm.OpenBySetting(3, "115200,e,7,2"));
    m_Peers.SetSilent(true);
    const std::string answer = std::string("@00SC0050*\r\n\x01\xFF@00RD", 18) + "\n";
    std::thread loader = StartClockThread([&] {
        GetClock().SleepMs(20);
        const CPtyPair& pty = m_Peers.LoaderPty();
        pty.WriteMaster(answer);
        int queued = 0;
        for (int i = 0; i < 10000 && queued < int(answer.size()); ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            ioctl(pty.SlaveFd(), FIONREAD, &queued);
        }
    });
    EXPECT_TRUE(Program().OpenPlcCtrl());
    {
        CClockWaitScope away;
        loader.join();
    }
    EXPECT_TRUE(m_Log.HasLine("OpenPlcCtrl Suc Rev = @00SC0050*"));
}

TEST_F(PeerBytesInLog, ATrackFrameIsLoggedWithItsControlBytesEscaped)
{
    const std::string bytes("\x02$(KQ3\r\nD1\x00)#", 14);
    g_Track1.ReadPlcMsg(bytes.data(), int(bytes.size()));
    EXPECT_TRUE(m_Log.HasLine("ReadPlcMsg--->\\x02$(KQ3\\r\\nD1\\x00)#"));
    for (const std::string& line : m_Log.Lines())
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
}

}  // namespace
