#pragma once
// Motion services of a test: the line's answers (automatic run, gantry holder, working track, unloader check)
// are settable, and installed jog and command-line runners take the place of the direct runs.
#include "motion/motionservices.h"

#include <functional>
#include <string>
#include <vector>

class CFakeMotionServices : public CMotionServices {
public:
    bool IsAutoRun() override
    {
        if (m_OnAutoRunRead)
            m_OnAutoRunRead();
        return m_bAutoRun;
    }
    int GetGantryHolder() override { return m_GantryHolder; }
    int GetWorkingTrack() override
    {
        if (m_OnWorkingTrackRead)
            m_OnWorkingTrackRead();
        return m_WorkingTrack;
    }
    bool IsCheckUnloadState() override { return m_bCheckUnloadState; }
    void RunJog(const CMotorJog& jog) override
    {
        if (m_Jog)
            m_Jog(jog);
        else
            CMotionServices::RunJog(jog);
    }
    bool RunCmdLines(const std::vector<std::string>& lines, bool bSingle) override
    {
        if (!m_CmdLines)
            return CMotionServices::RunCmdLines(lines, bSingle);
        m_CmdLines(lines, bSingle);
        return !m_bCmdLinesStopped;
    }

    bool m_bAutoRun = false;
    int m_GantryHolder = 0;
    int m_WorkingTrack = 0;
    bool m_bCheckUnloadState = true;
    // Called where the operator's ask reads its first guard, the line's automatic run.
    std::function<void()> m_OnAutoRunRead;
    // Called where the operator's ask reads its last guard, the working track.
    std::function<void()> m_OnWorkingTrackRead;
    std::function<void(const CMotorJog&)> m_Jog;
    std::function<void(const std::vector<std::string>&, bool)> m_CmdLines;
    // The installed command-line runner's run was stopped or failed.
    bool m_bCmdLinesStopped = false;
};
