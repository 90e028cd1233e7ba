#include "production/panelchecks.h"

#include "core/authoritymgr.h"
#include "core/tipmsg.h"
#include "motion/machinegate.h"
#include "production/productmgr.h"
#include "production/programcutmgr.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

bool PanelHasRight(int level) { return g_pAuthorityMgr && g_pAuthorityMgr->HasRight(level, true); }

bool ParsePanelNumber(const std::string& text, double& value)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    const size_t last = text.find_last_not_of(" \t");
    const std::string body = text.substr(first, last - first + 1);
    // Only plain decimal notation: no hexadecimal, no "inf" or "nan" words.
    if (body.find_first_not_of("+-.0123456789eE") != std::string::npos)
        return false;
    char* pEnd = nullptr;
    errno = 0;
    const double v = std::strtod(body.c_str(), &pEnd);
    if (pEnd != body.c_str() + body.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ParsePanelInt(const std::string& text, int& value)
{
    double v = 0;
    if (!ParsePanelNumber(text, v) || v != std::floor(v) || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

void PanelAdjustProductPos()
{
    if (!PanelHasRight(1) || !CMachineGate::Allow(EMachineAction::ChangeWork))
        return;
    if (!CTipMsg().AskOkCancel("调整抓取偏移位置?"))
        return;
    g_pProductMgr->AdjustProductPos();
    g_pProgramCutMgr->WriteWorkParFile();
}
