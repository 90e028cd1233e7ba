/*
 * Tests CSocketMgr against a TCP listener on the loopback address. They cover a refused connect
 * and the retry after it, the check of address strings, one request and reply, a receive that
 * times out, and a peer that closes. CLoopbackPeer binds to port 0 so the system picks a free
 * port. Its destructor closes only the descriptors that are still open.
 */
#include "core/tests/logcapture.h"
#include "marking/socketmgr.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// A loopback listener on a free port.
class CLoopbackPeer {
public:
    CLoopbackPeer()
    {
        // Binding to port 0 lets the system choose the port; getsockname then reads the chosen
        // number back.
        m_Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_Port = ntohs(addr.sin_port);
        listen(m_Listen, 4);
    }
    ~CLoopbackPeer()
    {
        if (m_Conn >= 0)
            close(m_Conn);
        if (m_Listen >= 0)
            close(m_Listen);
    }
    uint16_t Port() const { return m_Port; }
    // Stops listening: a later connect is refused.
    void StopListening()
    {
        // With the listener closed, a connect to this port on loopback is refused.
        close(m_Listen);
        m_Listen = -1;
    }
    int Accept()
    {
        // This is called only after Connect has succeeded, so the connection is already queued and
        // accept returns it.
        m_Conn = accept(m_Listen, nullptr, nullptr);
        return m_Conn;
    }
    void CloseConnection()
    {
        // Closing the accepted end makes the manager's next receive see the end of the stream.
        close(m_Conn);
        m_Conn = -1;
    }

private:
    // -1 marks a descriptor that is not open, which is what the destructor tests for.
    int m_Listen = -1;
    int m_Conn = -1;
    uint16_t m_Port = 0;
};

TEST(SocketMgr, ARefusedConnectLogsAndLeavesTheSocketClosedForTheNextTry)
{
    CLogCapture log;
    CSocketMgr socketMgr;
    EXPECT_EQ(socketMgr.GetModuleId(), 21);
    socketMgr.Init();
    EXPECT_TRUE(log.HasLine("Socket 初始化成功"));
    uint16_t closedPort;
    {
        // The scope ends this peer, so the port number is known but nothing listens on it.
        CLoopbackPeer gone;
        closedPort = gone.Port();
        gone.StopListening();
    }
    // A refused connect leaves the socket closed, so Send and Receive give -1. The same manager
    // can still connect again afterwards.
    EXPECT_FALSE(socketMgr.Connect("127.0.0.1", closedPort));
    EXPECT_TRUE(log.HasLine("[Error]Socket 连接失败"));
    EXPECT_TRUE(log.HasLine("Socket 关闭"));
    EXPECT_FALSE(socketMgr.IsConnected());
    char buf[4];
    EXPECT_EQ(socketMgr.Send("x", 1), -1);
    EXPECT_EQ(socketMgr.Receive(buf, sizeof buf), -1);
    CLoopbackPeer peer;
    EXPECT_TRUE(socketMgr.Connect("127.0.0.1", peer.Port()));
    EXPECT_TRUE(log.HasLine("Socket 连接成功"));
}

TEST(SocketMgr, AddressesMustBeDottedDecimal)
{
    CLogCapture log;
    CSocketMgr socketMgr;
    CLoopbackPeer peer;
    // A listener is waiting, yet every one of these fails: a host name, the short form "127.1", a
    // part above 255, an empty string and a trailing space.
    for (const char* address : {"localhost", "127.1", "999.0.0.1", "", "127.0.0.1 "})
        EXPECT_FALSE(socketMgr.Connect(address, peer.Port())) << address;
}

TEST(SocketMgr, RequestAndReplyOverOneConnection)
{
    CLogCapture log;
    CSocketMgr socketMgr;
    CLoopbackPeer peer;
    ASSERT_TRUE(socketMgr.Connect("127.0.0.1", peer.Port()));
    int conn = peer.Accept();
    // Send returns the number of bytes written, and the peer reads exactly those three bytes.
    EXPECT_EQ(socketMgr.Send("T1\r", 3), 3);
    char buf[16];
    ASSERT_EQ(recv(conn, buf, sizeof buf, 0), 3);
    EXPECT_EQ(std::string(buf, 3), "T1\r");
    send(conn, "OK\r", 3, 0);
    EXPECT_EQ(socketMgr.Receive(buf, sizeof buf), 3);
    socketMgr.Close();
    EXPECT_FALSE(socketMgr.IsConnected());
}

TEST(SocketMgr, ASilentPeerEndsTheReceiveAfterItsTimeOut)
{
    CLogCapture log;
    CSocketMgr socketMgr;
    CLoopbackPeer peer;
    ASSERT_TRUE(socketMgr.Connect("127.0.0.1", peer.Port()));
    peer.Accept();
    char buf[16];
    auto start = std::chrono::steady_clock::now();
    // The peer sends nothing, so Receive waits out its timeout and returns -1. The elapsed-time
    // check allows 100 ms of slack below kTimeoutMs.
    EXPECT_EQ(socketMgr.Receive(buf, sizeof buf), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(CSocketMgr::kTimeoutMs - 100));
}

TEST(SocketMgr, AClosedPeerGivesZeroAndSendingToItRaisesNoSignal)
{
    CLogCapture log;
    CSocketMgr socketMgr;
    CLoopbackPeer peer;
    ASSERT_TRUE(socketMgr.Connect("127.0.0.1", peer.Port()));
    peer.Accept();
    peer.CloseConnection();
    char buf[16];
    // A closed peer gives 0, which marks the end of the stream; errors and timeouts give -1
    // instead.
    EXPECT_EQ(socketMgr.Receive(buf, sizeof buf), 0);
    int last = 0;
    // The first sends can still succeed before the peer's reset arrives. The loop therefore tries
    // up to 20 times, with 5 ms pauses, until a send returns -1. A SIGPIPE would end the process
    // before the final check.
    for (int i = 0; i < 20 && last >= 0; ++i) {
        last = socketMgr.Send("ping", 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(last, -1) << "the process is still here: no SIGPIPE";
}

}  // namespace
