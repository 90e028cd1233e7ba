/*
 * Turns one command into the short word the flow tests compare, trying each known command kind in
 * turn by dynamic_cast and reading back its fields. Moves read Move(from>to); port switches read
 * On or Off with the port name, '!' when not skipped on a stop and '+ms' for a delay after. Mark
 * commands read Mark with the area index and 's' for selection only; motor commands read Z, Wait,
 * Speed, Home or Offset with their motor names. Any other kind falls back to the type's
 * implementation-defined name.
 */
#include "flows/tests/flowstest.h"

#include "motion/motor.h"

#include <cstdio>

std::string FlowsTest::Describe(CWorkCmd* pCmd)
{
    if (auto* p = dynamic_cast<CWorkCmdMovePlatformXY*>(pCmd)) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "Move(%g,%g>%g,%g)", p->GetMovePt().x, p->GetMovePt().y, p->GetTargetPt().x,
                      p->GetTargetPt().y);
        return buf;
    }
    if (auto* p = dynamic_cast<CWorkCmdPciPortSwitch*>(pCmd))
        return std::string(p->IsOpen() ? "On " : "Off ") + p->GetPortName() + (p->IsSkipOnStop() ? "" : "!") +
               (p->GetDelayAfter() ? "+" + std::to_string(p->GetDelayAfter()) : "");
    if (auto* p = dynamic_cast<CWorkCmdMarkArea*>(pCmd))
        return "Mark" + std::to_string(p->GetAreaIdx()) + (p->IsOnlySel() ? "s" : "");
    if (auto* p = dynamic_cast<CWorkCmdMoveMotor*>(pCmd)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Z%s%g", p->IsRelative() ? "+=" : "=", p->GetMoveDis());
        return buf;
    }
    if (auto* p = dynamic_cast<CWorkCmdWaitMotorStop*>(pCmd))
        return "Wait" + p->GetMotorNames();
    if (auto* p = dynamic_cast<CWorkCmdSetMotorSpeed*>(pCmd))
        return "Speed" + std::to_string(p->GetSpeedIdx()) + p->GetMotorNames();
    if (auto* p = dynamic_cast<CWorkCmdMotorToMachineOrigin*>(pCmd))
        return "Home" + (p->GetMotor() ? p->GetMotor()->GetName() : std::string("?"));
    if (auto* p = dynamic_cast<CWorkCmdMotorToOffsetPos*>(pCmd))
        return "Offset" + (p->GetMotor() ? p->GetMotor()->GetName() : std::string("?"));
    if (dynamic_cast<CWorkCmdResetAllMotorErr*>(pCmd))
        return "ResetErr";
    if (dynamic_cast<CWorkCmdDeviceParReset*>(pCmd))
        return "ParReset";
    if (dynamic_cast<CWorkCmdWorkStart*>(pCmd))
        return "Start";
    if (dynamic_cast<CWorkCmdWorkEnd*>(pCmd))
        return "End";
    if (dynamic_cast<CWorkCmdCameraCatch*>(pCmd))
        return "Catch";
    if (auto* p = dynamic_cast<CWorkCmdMsg*>(pCmd))
        return "Msg " + p->GetMsg();
    if (auto* p = dynamic_cast<CWorkCmdPciPortCheck*>(pCmd))
        return "Check " + p->GetPortName() + (p->IsExpectOn() ? " on " : " off ") + std::to_string(p->GetTimeOut());
    return typeid(*pCmd).name();
}
