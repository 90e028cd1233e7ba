#pragma once
// TCP client module: one connection at a time (connect, send, wait, receive, close), used by the TCP vision
// controller. Receives end after 3 s without data; a closed peer raises no signal.
#include "core/module.h"

#include <cstdint>
#include <string>

class CSocketMgr : public CModule {
public:
    static constexpr int kTimeoutMs = 3000;  // receive, send and connect

    ~CSocketMgr() override;
    void Init() override;
    int GetModuleId() override { return 21; }

    // IPv4 dotted-decimal address and port; an open connection is closed first. False (logged, closed) when
    // the address is not one or the peer cannot be reached within the time-out.
    bool Connect(const std::string& address, uint16_t port);
    void Close();
    bool IsConnected() const { return m_Socket >= 0; }
    // The count sent, or -1 (socket error; also when not connected).
    int Send(const void* pBuf, int len);
    // The count received, 0 when the peer closed, -1 on an error or after the time-out without data.
    int Receive(void* pBuf, int len);

private:
    int m_Socket = -1;
};

extern CSocketMgr* g_pSocketMgr;
