/*
 * Tests the network vision-controller camera against a scripted peer on loopback. It covers the
 * frames sent for a catch, for the light and for the screen switch, how the reply is parsed into a
 * mark, and what happens when the controller cannot be reached. CControllerPeer listens on its own
 * thread, answers zero-terminated commands from a reply table, and records each connection's bytes
 * once the client closes it. The fixture installs a virtual clock so waits inside the camera
 * advance time without sleeping, points the camera at the peer's address and gives it a fake
 * platform. Because a connection is recorded only after it closes, tests that check the sent
 * frames wait through ReceivedAfter.
 */
#include "core/tests/logcapture.h"
#include "marking/socketmgr.h"
#include "motion/camerakeyence.h"
#include "motion/tests/fakeplatform.h"
#include "platform/system/clock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

namespace {

// A vision controller on port 8500 of a loopback address of its own (127.x.y.z), so tests need no fixed free
// address. It answers each command (the bytes up to and including the zero byte) with its scripted reply and
// closes the connection when the client does.
class CControllerPeer {
public:
    CControllerPeer()
    {
        std::mt19937 rng(std::random_device{}());
        for (int attempt = 0; attempt < 50 && m_Listen < 0; attempt++) {
            // The host is in 127/8 with the low bit forced on, so the last octet is odd and never
            // 0. Each attempt binds the controller's fixed port on a fresh address. After 50
            // failures m_Listen stays −1 and the address stays empty, which the first test asserts
            // against.
            const uint32_t host = 0x7F000000u | (rng() & 0x00FFFFFEu) | 1u;
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(host);
            addr.sin_port = htons(CCameraKeyence::kPort);
            if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 4) == 0) {
                m_Listen = fd;
                char text[INET_ADDRSTRLEN];
                m_Address = inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
            } else {
                close(fd);
            }
        }
        // The server thread starts even if no bind succeeded; accept on −1 then fails at once and
        // Serve returns.
        m_Thread = std::thread([this] { Serve(); });
    }
    ~CControllerPeer()
    {
        // Shutting down the listening socket makes the blocked accept fail, so Serve returns and
        // join can finish. The socket is closed only once the thread is gone.
        shutdown(m_Listen, SHUT_RDWR);
        m_Thread.join();
        close(m_Listen);
    }
    const std::string& Address() const { return m_Address; }
    // A later call for the same command bytes replaces the earlier reply.
    void Answer(const std::string& cmd, const std::string& reply)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Replies[cmd] = reply;
    }
    // Every connection's bytes, in order.
    std::vector<std::string> Received()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Received;
    }

private:
    void Serve()
    {
        while (true) {
            const int conn = accept(m_Listen, nullptr, nullptr);
            if (conn < 0)
                return;
            std::string bytes;
            char c;
            // Bytes are read one at a time so a command ends exactly at its zero byte, however
            // recv would otherwise batch the data.
            while (recv(conn, &c, 1, 0) == 1) {
                bytes += c;
                if (c != '\0')
                    continue;
                std::string reply;
                {
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    // The key is every byte this connection has sent so far, not only the last
                    // command, so a scripted reply matches only a connection's first command.
                    // operator[] adds an empty entry for unknown bytes, and an empty reply sends
                    // nothing.
                    reply = m_Replies[bytes];
                }
                if (!reply.empty())
                    send(conn, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            // recv returns 0 once the client closes, and only then is the connection's byte string
            // recorded.
            close(conn);
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Received.push_back(bytes);
        }
    }

    int m_Listen = -1;
    std::string m_Address;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::map<std::string, std::string> m_Replies;
    std::vector<std::string> m_Received;
};

class KeyenceTest : public ::testing::Test {
protected:
    KeyenceTest()
    {
        SetClock(&m_Clock);
        // Members are built before the constructor body, so the peer's address is known here.
        m_Camera.m_IPAddrStr = m_Peer.Address();
        m_Camera.SetPlatform(&m_Platform);
    }
    ~KeyenceTest() override { SetClock(nullptr); }
    // The connections seen so far once `count` have closed (bounded wait).
    std::vector<std::string> ReceivedAfter(size_t count)
    {
        // Polls up to 500 times at 5 ms of real time, about 2.5 s, and returns whatever arrived
        // even if `count` was never reached.
        for (int i = 0; i < 500 && m_Peer.Received().size() < count; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return m_Peer.Received();
    }

    CLogCapture m_Log;
    CVirtualClock m_Clock;
    CControllerPeer m_Peer;
    CFakePlatform m_Platform;
    CCameraKeyence m_Camera;
};

// The catch command frame exactly as the camera must send it, zero byte included; it doubles as
// the reply-table key.
const std::string kTrigger = {0x54, 0x31, 0x0D, 0x00};

TEST_F(KeyenceTest, TriggerFrameAndFoundMark)
{
    ASSERT_FALSE(m_Peer.Address().empty());
    m_Peer.Answer(kTrigger, "T1,12.5,7.25\r");
    Dbxy pt;
    ASSERT_TRUE(m_Camera.Catch(pt));
    EXPECT_EQ(pt, Dbxy(12.5, 7.25));
    // The catch waits 500 ms on the virtual clock, and only one connection, carrying only the
    // trigger, reaches the peer.
    EXPECT_EQ(m_Clock.NowMs(), 500);
    EXPECT_EQ(ReceivedAfter(1), std::vector<std::string>{kTrigger});
}

TEST_F(KeyenceTest, CatchMarkPtConvertsTheControllersPixels)
{
    m_Camera.m_Size = {100, 100};
    m_Camera.m_Coord = {10, 20};
    m_Peer.Answer(kTrigger, "T1,12.5,7.25");
    Dbxy pt;
    ASSERT_TRUE(m_Camera.CatchMarkPt(pt));
    // The expected point is m_Coord moved by the reply's numbers, with x added and y subtracted:
    // 10 + 12.5 = 22.5 and 20 − 7.25 = 12.75.
    EXPECT_EQ(pt, Dbxy(22.5, 12.75));
}

TEST(KeyenceReply, ParseTable)
{
    struct Case {
        const char* reply;
        bool bOk;
        Dbxy pt;
    } cases[] = {
        {"T1,12.5,7.25", true, {12.5, 7.25}},
        {"X1,3,4", true, {3, 4}},
        {"T9,3mm,-4.5xx,8", true, {3, -4.5}},
        {"T1,0,0", true, {0, 0}},
        {"T1 12.5 7.25", false, {}},
        {"A2,3,4", false, {}},
        {"T1,5", false, {}},
        {"T1,,4", false, {}},
        {"T1,nan,4", false, {}},
        {"T1,inf,4", false, {}},
        {"T1,0x10,4", true, {0, 4}},
        {",1,2", true, {1, 2}},
        {"AB,1,2", false, {}},
    };
    // The leading field is a header judged on its own. After it, the next two comma-separated
    // fields are read as leading numbers: trailing text and extra fields are ignored ("3mm" gives
    // 3, "0x10" stops at 0). Empty, NaN, infinite or missing numbers and space separators fail. On
    // failure the point must stay at (−1, −1).
    for (const Case& c : cases) {
        Dbxy pt(-1, -1);
        EXPECT_EQ(CCameraKeyence::ParseCatchReply(c.reply, pt), c.bOk) << c.reply;
        EXPECT_EQ(pt, c.bOk ? c.pt : Dbxy(-1, -1)) << c.reply;
    }
}

TEST_F(KeyenceTest, NotFoundReplies)
{
    // "T1,0,0" parses, but a mark at the origin still counts as not found. A short reply, a
    // non-numeric reply and silence all fail without touching the point.
    for (const char* reply : {"T1,0,0", "T1,5", "NG", ""}) {
        m_Peer.Answer(kTrigger, reply);
        Dbxy pt(1, 1);
        EXPECT_FALSE(m_Camera.CatchMarkPt(pt)) << reply;
        EXPECT_EQ(pt, Dbxy(1, 1));
    }
}

TEST_F(KeyenceTest, LightAndScreenFrames)
{
    // Only the screen-1 frame gets an answer, yet all four calls return true, so none of them
    // depends on a reply.
    m_Peer.Answer(std::string("VW,0,1\r") + '\0', "VW\r");
    EXPECT_TRUE(m_Camera.LightOn());
    EXPECT_TRUE(m_Camera.LightOff());
    EXPECT_TRUE(m_Camera.ChangeCCDScreen(1));
    EXPECT_TRUE(m_Camera.ChangeCCDScreen(2));
    const std::vector<std::string> expected = {std::string("CLV,2,100\r") + '\0', std::string("CLV,2,0\r") + '\0',
                                               std::string("VW,0,1\r") + '\0', std::string("VW,0,2\r") + '\0'};
    // Each call opens its own connection, so four connections arrive in call order, each holding
    // one zero-terminated frame.
    EXPECT_EQ(ReceivedAfter(4), expected);
    EXPECT_TRUE(m_Log.HasLine("ChangeCCDScreen id = 1"));
    EXPECT_TRUE(m_Log.HasLine("ChangeCCDScreen reply = VW\r"));
    EXPECT_TRUE(m_Log.HasLine("ChangeCCDScreen id = 2"));
}

// A reply longer than the buffer ends at the bytes received, never past them.
TEST_F(KeyenceTest, LongReplyIsCutAtTheBuffer)
{
    // The peer sends 150 bytes, and the logged reply holds only the first 100.
    m_Peer.Answer(std::string("VW,0,2\r") + '\0', std::string(150, 'V'));
    EXPECT_TRUE(m_Camera.ChangeCCDScreen(2));
    EXPECT_TRUE(m_Log.HasLine("ChangeCCDScreen reply = " + std::string(100, 'V')));
}

TEST_F(KeyenceTest, UnreachableController)
{
    m_Camera.m_IPAddrStr = "not an address";
    Dbxy pt(1, 1);
    EXPECT_FALSE(m_Camera.Catch(pt));
    EXPECT_FALSE(m_Camera.LightOn());
    EXPECT_FALSE(m_Camera.LightOff());
    EXPECT_FALSE(m_Camera.ChangeCCDScreen(1));
    EXPECT_EQ(pt, Dbxy(1, 1));
    // Every call fails on connecting, and the clock has not moved, so the catch's 500 ms wait
    // comes only after a connection.
    EXPECT_EQ(m_Clock.NowMs(), 0);
}

TEST_F(KeyenceTest, CoordIsTheTopLeftFieldCentreAndReportFollowsTheBase)
{
    m_Camera.m_Coord = {10, 20};
    m_Camera.m_Size = {4, 6};
    m_Camera.m_bLeftTop = false;
    // GetCoord is the field centre measured from the top-left corner whatever m_bLeftTop says: (10
    // + 4/2, 20 − 6/2) = (12, 17).
    EXPECT_EQ(m_Camera.GetCoord(), Dbxy(12, 17));
    std::ostringstream os;
    // The report keeps the base Camera section and appends its own section with the controller
    // address.
    m_Camera.WriteSettingsReport(os);
    EXPECT_NE(os.str().find("[模块] [Camera]"), std::string::npos);
    EXPECT_NE(os.str().find("[模块] [CCameraKeyence]------------------------------------------------\r\n"
                            "[CCD 主机IP 地址][m_IPAddrStr] = " +
                            m_Peer.Address() + "\r\n"),
              std::string::npos);
}

}  // namespace
