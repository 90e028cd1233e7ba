/*
 * Turns one command line into work commands on the global list. MakeCreater scans the keyword
 * table in order and makes the creator of the first keyword found. That creator's Create reads its
 * parameters with GetPar and appends through AddCmd, which applies Par0. Motor and port names are
 * checked before their command is built. The cut and mark flows expand the mark-area manager's
 * data into many move, wait, port and mark commands, reading that data under the manager's area
 * lock.
 */
#include "flows/workcmdfactory.h"

#include "core/exceptionmsg.h"
#include "flows/commonflowmgr.h"
#include "flows/flowsservices.h"
#include "flows/workcmdmotion.h"
#include "flows/workcmdport.h"
#include "flows/workcmdwork.h"
#include "marking/laser.h"
#include "marking/markareamgr.h"
#include "motion/motor.h"
#include "motion/pciportmgr.h"
#include "motion/platformxy.h"

#include <cctype>
#include <cstdlib>
#include <functional>

namespace {

// An unknown name throws before this line's command is appended.
CMotor* FindMotor(const std::string& name)
{
    CMotor* pMotor = GetMotorByName(name);
    if (!pMotor)
        throw CExceptionMsg("电机[" + name + "]不存在");
    return pMotor;
}

void CheckPortName(const std::string& name)
{
    // A port counts as missing when there is no port manager or its lookup gives a negative
    // m_Port.
    if (!g_pPciPortMgr || g_pPciPortMgr->GetPort(name).m_Port < 0)
        throw CExceptionMsg("端口[" + name + "]不存在");
}

using CreaterMaker = std::function<std::unique_ptr<CCreaterWorkCmd>(const std::string&)>;

// Each table entry builds its creator from the whole line, which the creator keeps for GetPar.
template <class T>
CreaterMaker Maker()
{
    return [](const std::string& line) { return std::make_unique<T>(line); };
}

// The keywords in the order they are tested.
const std::vector<std::pair<const char*, CreaterMaker>>& Keywords()
{
    // Built once, on the first call, and shared by every later lookup. A line goes to the first
    // entry whose keyword occurs anywhere in it, parameter text included.
    static const std::vector<std::pair<const char*, CreaterMaker>> keywords = {
        {"CMD_MOTOR_TO_MACHINE_ORIGIN", Maker<CCreaterMotorToMachineOrigin>()},
        {"CMD_MOTOR_TO_OFFSET_POS", Maker<CCreaterMotorToOffsetPos>()},
        {"CMD_MOTOR_CHECK_LIMIT", Maker<CCreaterMotorCheckLimit>()},
        {"CMD_PCI_PORT_CHECK", Maker<CCreaterPciPortCheck>()},
        {"CMD_PCI_PORT_SWITCH", Maker<CCreaterPciPortSwitch>()},
        {"CMD_DEVICE_PAR_RESET", Maker<CCreaterDeviceParReset>()},
        {"CMD_PLATFORM_MOVE", Maker<CCreaterPlatformMove>()},
        {"CMD_CUT_FLOW", Maker<CCreaterCutFlow>()},
        {"CMD_MARK_FLOW", Maker<CCreaterMarkFlow>()},
        {"CMD_AUTO_CATCH_MARK_FLOW", Maker<CCreaterCatchMarkFlow>()},
        {"CMD_CATCH_MARK", Maker<CCreaterCatchMark>()},
        {"CMD_MSG", Maker<CCreaterMsg>()},
        {"CMD_WORK_END", Maker<CCreaterWorkEnd>()},
        {"CMD_WORK_START", Maker<CCreaterWorkStart>()},
    };
    return keywords;
}

// The first "Par<n>" not followed by a further digit.
size_t FindParName(const std::string& line, int n)
{
    const std::string name = "Par" + std::to_string(n);
    // A hit followed by a digit is skipped and the search goes on one character later. For n = 1
    // in "Par10[5] Par1[X]", the hit at Par10 is skipped and Par1 is found.
    for (size_t pos = line.find(name); pos != std::string::npos; pos = line.find(name, pos + 1)) {
        size_t end = pos + name.size();
        // A name that ends the line also counts as a match.
        if (end >= line.size() || !std::isdigit(static_cast<unsigned char>(line[end])))
            return pos;
    }
    return std::string::npos;
}

}  // namespace

// Empty or non-numeric text gives 0, and nothing throws.
int StrToInt(const std::string& text) { return std::atoi(text.c_str()); }

// Case-sensitive: "true" or "1" reads as false.
bool StrIsTrue(const std::string& text) { return text == "TRUE"; }

std::string CCreaterWorkCmd::GetPar(int n) const
{
    size_t pos = FindParName(m_CmdLine, n);
    if (pos == std::string::npos)
        return "";
    // Both searches start at the name, so the first '[' and the first ']' after it bound the
    // value. A ']' before any '[' gives empty, as does "[]".
    size_t open = m_CmdLine.find('[', pos);
    size_t close = m_CmdLine.find(']', pos);
    if (open == std::string::npos || close == std::string::npos || open > close)
        return "";
    return m_CmdLine.substr(open + 1, close - open - 1);
}

// Ownership passes to the shared pointer at once, before Par0 is applied.
void CCreaterWorkCmd::AddCmd(CWorkCmd* pCmd) { AddCmd(Sptr<CWorkCmd>(pCmd)); }

void CCreaterWorkCmd::AddCmd(const Sptr<CWorkCmd>& cmd)
{
    // A non-empty Par0 overwrites the after-delay of every command the line appends, e.g.
    // "Par0[500]" gives 500 ms. An absent Par0 leaves the command's own after-delay.
    std::string delay = GetPar(0);
    if (!delay.empty())
        cmd->SetDelayAfter(StrToInt(delay));
    GetWorkCmdList().push_back(cmd);
}

void CCreaterMotorToMachineOrigin::Create() { AddCmd(new CWorkCmdMotorToMachineOrigin(FindMotor(GetPar(1)))); }

void CCreaterMotorToOffsetPos::Create() { AddCmd(new CWorkCmdMotorToOffsetPos(FindMotor(GetPar(1)))); }

void CCreaterPciPortCheck::Create()
{
    CheckPortName(GetPar(1));
    auto* pCmd = new CWorkCmdPciPortCheck(GetPar(1), StrIsTrue(GetPar(2)));
    // Only a positive Par3 sets the timeout. An absent, zero, negative or non-numeric value leaves
    // the command's own.
    if (int timeOut = StrToInt(GetPar(3)); timeOut > 0)
        pCmd->SetTimeOut(timeOut);
    AddCmd(pCmd);
}

void CCreaterPciPortSwitch::Create()
{
    CheckPortName(GetPar(1));
    AddCmd(new CWorkCmdPciPortSwitch(GetPar(1), StrIsTrue(GetPar(2))));
}

void CCreaterDeviceParReset::Create() { AddCmd(new CWorkCmdDeviceParReset); }

void CCreaterPlatformMove::Create()
{
    const std::string target = GetPar(1);
    if (target == "TO_ORIGIN") {
        AddCmd(new CWorkCmdMovePlatformXY);
    } else if (target == "TO_WORK_PT") {
        auto* pCmd = new CWorkCmdMovePlatformXY;
        pCmd->SetMoveType(2);
        // The first point is (0, 0) and the second is the product point. Without a platform, the
        // second point is a default Dbxy.
        pCmd->SetPts({0, 0}, g_pPlatformXY ? g_pPlatformXY->GetProductPoint() : Dbxy());
        AddCmd(pCmd);
    }
}

void CCreaterCutFlow::Create()
{
    // The laser coordinate is read once, at build time. Without a laser it is a default Dbxy.
    const Dbxy laser = g_pLaser ? g_pLaser->GetLaserCoord() : Dbxy();
    // The line's commands are gathered in a local list under the area lock. They are appended only
    // after the lock is released, so AddCmd and its Par0 run outside the lock.
    WorkCmdList cmds;
    {
        auto lock = g_pMarkAreaMgr->LockAreas();
        for (CMarkArea& area : g_pMarkAreaMgr->GetAreaVec())
            for (const std::vector<Dbxy>& line : area.GetWorkData())
                AddCutLineCmds(cmds, line, laser, true);
    }
    for (Sptr<CWorkCmd>& cmd : cmds)
        AddCmd(cmd);
}

void CCreaterMarkFlow::AddFocusStep(CMotor* pZ, double dis)
{
    // Each step from Z at rest: the card refuses a move of a running axis.
    AddCmd(new CWorkCmdMoveMotor(pZ, dis));
    auto* pWaitZ = new CWorkCmdWaitMotorStop;
    pWaitZ->SetWaitZ(true);
    AddCmd(pWaitZ);
}

void CCreaterMarkFlow::Create()
{
    CFlowsServices& services = GetFlowsServices();
    CMotor* pZ = GetMotorByName("Z");
    const int n = services.GetFocalAdjustCnt();
    const double d = services.GetFocalAdjustDis();
    // Focus steps need both a positive count and a nonzero distance. With n = 2 and d = 0, the
    // loop below still gives three marks, all at the same Z.
    const bool bFocus = n > 0 && !IsZero(d);
    const Dbxy laser = g_pLaser ? g_pLaser->GetLaserCoord() : Dbxy();
    for (int p = 0; p < services.GetProductCnt(); ++p) {
        if (!services.IsProductSel(services.GetProduct(p)))
            continue;
        // Set before the areas are read and never restored, so the last selected product stays
        // current after the build.
        services.SetCurProductIdx(p);
        // The lock is held for one product's whole pass, including its AddCmd calls.
        auto lock = g_pMarkAreaMgr->LockAreas();
        std::vector<CMarkArea>& areas = g_pMarkAreaMgr->GetAreaVec();
        for (size_t a = 0; a < areas.size(); ++a) {
            // An area without work data gets no move, no wait and no mark.
            if (!areas[a].HasWorkData())
                continue;
            auto* pMove = new CWorkCmdMovePlatformXY;
            pMove->SetPts(areas[a].GetRealBasePt(), laser);
            AddCmd(pMove);
            // Each mark at standstill: the platform (and Z, whose steps back from the last area may still run).
            CWorkCmdWaitMotorStop* pWait = PlatformWaitCmd();
            pWait->SetWaitZ(bFocus);
            AddCmd(pWait);
            // With n = 2 and d = 0.1, each area gets: mark, step +0.1, mark, step +0.1, mark. Two
            // -0.1 steps then bring Z back to where it started.
            for (int k = 0; k <= n; ++k) {
                if (k > 0 && bFocus)
                    AddFocusStep(pZ, d);
                AddCmd(new CWorkCmdMarkArea(int(a)));
            }
            for (int k = 0; bFocus && k < n; ++k)
                AddFocusStep(pZ, -d);
        }
    }
}

void CCreaterMsg::Create() { AddCmd(new CWorkCmdMsg(GetPar(1))); }

void CCreaterWorkEnd::Create() { AddCmd(new CWorkCmdWorkEnd); }

void CCreaterWorkStart::Create() { AddCmd(new CWorkCmdWorkStart); }

std::unique_ptr<CCreaterWorkCmd> CWorkCmdFactory::MakeCreater(const std::string& line)
{
    // A "//" anywhere in the line, even after a keyword, makes the whole line a comment.
    if (line.find("//") != std::string::npos)
        return nullptr;
    for (const auto& [keyword, maker] : Keywords())
        if (line.find(keyword) != std::string::npos)
            return maker(line);
    return nullptr;
}

void CWorkCmdFactory::CreateCmd(const std::string& line)
{
    // A line without a creator is ignored. An exception from Create reaches the caller, and
    // whatever that creator already appended stays in the global list.
    if (std::unique_ptr<CCreaterWorkCmd> pCreater = MakeCreater(line))
        pCreater->Create();
}
