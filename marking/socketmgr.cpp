/*
 * A TCP client built on POSIX sockets that holds one descriptor, which is -1 while closed. Connect
 * sets the 3 s time-outs before connecting. Any failed step closes the descriptor, so IsConnected
 * reports false afterwards.
 */
#include "marking/socketmgr.h"

#include "core/logmgr.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

CSocketMgr* g_pSocketMgr = new CSocketMgr;

namespace {

void SetTimeout(int fd, int option)
{
    timeval tv{};
    // 3000 ms gives tv_sec 3 and tv_usec 0.
    tv.tv_sec = CSocketMgr::kTimeoutMs / 1000;
    tv.tv_usec = (CSocketMgr::kTimeoutMs % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

CSocketMgr::~CSocketMgr()
{
    if (m_Socket >= 0)
        close(m_Socket);
}

// The system's sockets need no start-up; the line tells the log that the module is there.
void CSocketMgr::Init() { GetLog().Log("Socket 初始化成功", 0); }

bool CSocketMgr::Connect(const std::string& address, uint16_t port)
{
    if (IsConnected())
        Close();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // inet_pton returns 1 only for a dotted-decimal IPv4 text, so host names fail here.
    bool ok = inet_pton(AF_INET, address.c_str(), &addr.sin_addr) == 1;
    if (ok) {
        // SOCK_CLOEXEC keeps the descriptor out of processes started later.
        m_Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ok = m_Socket >= 0;
    }
    if (ok) {
        SetTimeout(m_Socket, SO_RCVTIMEO);
        // The send time-out also bounds the connect.
        SetTimeout(m_Socket, SO_SNDTIMEO);
        ok = connect(m_Socket, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    }
    if (ok) {
        GetLog().Log("Socket 连接成功", 0);
        return true;
    }
    GetLog().Log("Socket 连接失败", 1);
    // Close also runs when no socket was created; it logs and leaves m_Socket at -1.
    Close();
    return false;
}

void CSocketMgr::Close()
{
    GetLog().Log("Socket 关闭", 0);
    if (m_Socket >= 0)
        close(m_Socket);
    m_Socket = -1;
}

int CSocketMgr::Send(const void* pBuf, int len)
{
    if (!IsConnected() || len < 0)
        return -1;
    // MSG_NOSIGNAL makes a send to a closed peer return -1 instead of raising SIGPIPE.
    return static_cast<int>(send(m_Socket, pBuf, len, MSG_NOSIGNAL));
}

int CSocketMgr::Receive(void* pBuf, int len)
{
    if (!IsConnected() || len < 0)
        return -1;
    return static_cast<int>(recv(m_Socket, pBuf, len, 0));
}
