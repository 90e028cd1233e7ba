#pragma once
// The text of the CExceptionMsg a call throws; empty when it returns.
#include "core/exceptionmsg.h"

#include <functional>
#include <string>

inline std::string ThrownText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CExceptionMsg& e) {
        return e.GetMsg();
    }
    return {};
}
