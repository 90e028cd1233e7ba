#pragma once
// The exception that carries one message text out of an operation that cannot go on.
#include <string>

class CExceptionMsg {
public:
    CExceptionMsg() = default;
    explicit CExceptionMsg(std::string msg) : m_Msg(std::move(msg)) {}
    void SetErrMsg(const std::string& msg) { m_Msg = msg; }
    std::string GetMsg() const { return m_Msg; }

private:
    std::string m_Msg;
};
