#pragma once
// Command lines: "CmdName[CMD_PLATFORM_MOVE] Par1[TO_WORK_PT]". The first of the fourteen keywords (in the
// table's order) found anywhere in the line picks the creator; a line holding "//" is a comment. Parameter
// n is the text between the brackets after "Par<n>" (Par1 is not Par10); Par0, when given, is the
// after-delay (ms) of every command the line builds; a parameter is true only when it is "TRUE". Values
// that modules give (motors, laser coordinate, product point, areas, products) are read when the line is
// built. A creator throws CExceptionMsg for a line it cannot build (an unknown motor or port name).
#include "flows/workcmd.h"

#include <memory>
#include <string>

class CCreaterWorkCmd {
public:
    explicit CCreaterWorkCmd(std::string line) : m_CmdLine(std::move(line)) {}
    virtual ~CCreaterWorkCmd() = default;
    // Appends the line's commands to the global list; the base builds nothing.
    virtual void Create() {}
    // The value of parameter n; empty when absent or malformed.
    std::string GetPar(int n) const;
    // Applies Par0 and appends the command to the global list.
    void AddCmd(CWorkCmd* pCmd);
    void AddCmd(const Sptr<CWorkCmd>& cmd);

protected:
    std::string m_CmdLine;
};

class CCreaterMotorToMachineOrigin : public CCreaterWorkCmd {
public:
    using CCreaterWorkCmd::CCreaterWorkCmd;
    void Create() override;
};

class CCreaterMotorToOffsetPos : public CCreaterWorkCmd {
public:
    using CCreaterWorkCmd::CCreaterWorkCmd;
    void Create() override;
};

// Recognised; builds nothing.
class CCreaterMotorCheckLimit : public CCreaterWorkCmd {
public:
    using CCreaterWorkCmd::CCreaterWorkCmd;
};

class CCreaterPciPortCheck : public CCreaterWorkCmd {
public:
    using CCreaterWorkCmd::CCreaterWorkCmd;
    void Create() override;
};

class CCreaterPciPortSwitch : public CCreaterWorkCmd {
public:
    using CCreaterWorkCmd::CCreaterWorkCmd;
    void Create() override;
};

class CCreaterDeviceParReset : public CCreaterWorkCmd {
public:
    using CCreaterWorkCmd::CCreaterWorkCmd;
    void Create() override;
};

// Par1 "TO_ORIGIN": the platform to its origin; "TO_WORK_PT": the product point to (0, 0)'s place, move
// type 2; anything else builds nothing.
class CCreaterPlatformMove : public CCreaterWorkCmd {
public:
    using CCreaterWorkCmd::CCreaterWorkCmd;
    void Create() override;
};

// Every point of every polyline of every area under the laser, the standstill awaited after each move;
// "激光" on after each polyline's first point and off, never skipped, after its last.
class CCreaterCutFlow : public CCreaterWorkCmd {
public:
    using CCreaterWorkCmd::CCreaterWorkCmd;
    void Create() override;
};

// Each selected product: for each area with data its real base point under the laser, then n + 1 marks
// with Z steps of the product manager's focus adjustment between them and back after. Every mark follows a
// wait for standstill: of the platform (and Z with focus steps) after the move, of Z after each step.
class CCreaterMarkFlow : public CCreaterWorkCmd {
public:
    using CCreaterWorkCmd::CCreaterWorkCmd;
    void Create() override;

private:
    // A relative Z move of `dis` mm and the wait for Z after it.
    void AddFocusStep(CMotor* pZ, double dis);
};

// Recognised; builds nothing.
class CCreaterCatchMarkFlow : public CCreaterWorkCmd {
public:
    using CCreaterWorkCmd::CCreaterWorkCmd;
};

// Recognised; builds nothing.
class CCreaterCatchMark : public CCreaterWorkCmd {
public:
    using CCreaterWorkCmd::CCreaterWorkCmd;
};

class CCreaterMsg : public CCreaterWorkCmd {
public:
    using CCreaterWorkCmd::CCreaterWorkCmd;
    void Create() override;
};

class CCreaterWorkEnd : public CCreaterWorkCmd {
public:
    using CCreaterWorkCmd::CCreaterWorkCmd;
    void Create() override;
};

class CCreaterWorkStart : public CCreaterWorkCmd {
public:
    using CCreaterWorkCmd::CCreaterWorkCmd;
    void Create() override;
};

class CWorkCmdFactory {
public:
    // Builds the line's commands into the global list (nothing for a comment or an unknown keyword).
    void CreateCmd(const std::string& line);
    // The creator of the line's keyword, or null.
    static std::unique_ptr<CCreaterWorkCmd> MakeCreater(const std::string& line);
};

// Helpers of the lines: atoi of the text, and "TRUE".
int StrToInt(const std::string& text);
bool StrIsTrue(const std::string& text);
