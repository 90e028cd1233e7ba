#include "motion/machinegate.h"

#include "core/logmgr.h"
#include "core/tipmsg.h"
#include "motion/devicestate.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motionservices.h"
#include "platform/system/sharedclock.h"

#include <iterator>
#include <mutex>

namespace {

thread_local int t_ActingTrack = 0;

std::mutex s_AnswerMutex;  // every answer, with the working state's take that follows it

// The runs holding the working state that refuse a kind: any run, or only an operator's (not a run that a track's
// step took).
enum class EWorkGuard { AnyRun, OperatorsRun };

// The guards a kind passes, the words of its refusals, and whether a track needs the gantry claim for it.
struct CGuards {
    const char* m_pAction;
    bool m_bAutoRun, m_bUnloader;
    EWorkGuard m_Working;
    bool m_bTracks, m_bInited, m_bTrackNeedsGantry;
};

constexpr EWorkGuard kAnyRun = EWorkGuard::AnyRun;

// In the order of EMachineAction.
const CGuards kGuards[] = {
    {"初始化设备", true, true, kAnyRun, true, false, true},                  // InitDevice
    {"移动电机", true, true, kAnyRun, true, false, true},                    // MoveAxis
    {"开关激光", true, true, kAnyRun, true, false, true},                    // SwitchLaser
    {"修改加工数据", true, false, kAnyRun, true, false, true},               // ChangeWork
    {"", false, false, kAnyRun, false, false, false},                        // ChangeSettings
    {"使用相机", true, false, kAnyRun, true, false, true},                   // UseCamera
    {"移动电机", true, true, kAnyRun, true, false, false},                   // MoveTrackAxis
    {"运行轨道", false, false, EWorkGuard::OperatorsRun, false, true, false}, // RunTrack
    {"运行轨道", true, false, kAnyRun, true, true, false},                   // StepTrack
};
static_assert(std::size(kGuards) == static_cast<size_t>(EMachineAction::StepTrack) + 1);

const char* const kNotInitedMsg = "设备未初始化!";
const char* const kWorkingMsg = "error : 设备工作中";

std::string TrackText(int track) { return "轨道" + std::to_string(track); }

bool IsUnloaderOnTrack(CMotionServices& line)
{
    return line.IsCheckUnloadState() && !(g_pMotionCard && g_pMotionCard->IsUnloaderSafe());
}

bool IsRefusedByWork(const CGuards& guards)
{
    const CDeviceState& state = *GetDeviceState();
    return state.GetState() == 1 && (guards.m_Working == EWorkGuard::AnyRun || state.GetOwnerTrack() == 0);
}

CGateAnswer AskForOperator(const CGuards& guards, const std::string& refused)
{
    CMotionServices& line = GetMotionServices();
    if (guards.m_bAutoRun && line.IsAutoRun())
        return {EGateRefusal::AutoRun, "自动运行中" + refused};
    if (guards.m_bUnloader && IsUnloaderOnTrack(line))
        return {EGateRefusal::Unloader, "下料机在轨道上" + refused};
    if (IsRefusedByWork(guards))
        return {EGateRefusal::Working, kWorkingMsg};
    if (guards.m_bTracks) {
        if (const int holder = line.GetGantryHolder())
            return {EGateRefusal::Gantry, TrackText(holder) + "占用平台" + refused};
        if (const int track = line.GetWorkingTrack())
            return {EGateRefusal::TrackWorks, TrackText(track) + "执行中" + refused};
    }
    return {};
}

CGateAnswer AskForTrack(int track, const CGuards& guards, const std::string& refused)
{
    CDeviceState& state = *GetDeviceState();
    if (state.GetState() == 1 && state.GetOwnerTrack() == 0)
        return {EGateRefusal::Working, kWorkingMsg};
    if (guards.m_bTrackNeedsGantry) {
        const int holder = GetMotionServices().GetGantryHolder();
        if (holder != track)
            return {EGateRefusal::Gantry, TrackText(holder ? holder : track) + (holder ? "占用平台" : "未占用平台") + refused};
    }
    return {};
}

// The gate's lock; a thread that takes part in a shared virtual clock does not hold the clock back while it
// waits for another thread's answer.
std::unique_lock<std::mutex> LockAnswers()
{
    std::unique_lock lock(s_AnswerMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        const CClockWaitScope away;
        lock.lock();
    }
    return lock;
}

CGateAnswer Decide(EMachineAction action, EInitNeed need)
{
    CDeviceState& state = *GetDeviceState();
    // A thread that holds the working state runs a run that was admitted when it began.
    if (state.IsWorkOwner())
        return {};
    const CGuards& guards = kGuards[static_cast<size_t>(action)];
    if ((guards.m_bInited || need == EInitNeed::Inited) && !state.IsInited())
        return {EGateRefusal::NotInited, kNotInitedMsg};
    const std::string refused = std::string(",不能") + guards.m_pAction + "!";
    const int track = CMachineGate::GetActingTrack();
    return track ? AskForTrack(track, guards, refused) : AskForOperator(guards, refused);
}

// Called after the gate's lock is released.
bool Show(const CGateAnswer& answer, ERefusalShow show)
{
    if (answer.IsYes())
        return true;
    if (const int track = CMachineGate::GetActingTrack()) {
        GetLog().Log(TrackText(track) + " " + answer.m_Msg, 1);
        return false;
    }
    if (!(show == ERefusalShow::QuietInAutoRun && answer.m_Refusal == EGateRefusal::AutoRun))
        CTipMsg().ShowMsg(answer.m_Msg, answer.m_Refusal == EGateRefusal::Working);
    return false;
}

}  // namespace

CGateAnswer CMachineGate::Ask(EMachineAction action, EInitNeed need)
{
    const std::unique_lock lock = LockAnswers();
    return Decide(action, need);
}

bool CMachineGate::Allow(EMachineAction action, EInitNeed need) { return Show(Ask(action, need), ERefusalShow::All); }

bool CMachineGate::AllowQuietInAutoRun(EMachineAction action, EInitNeed need)
{
    return Show(Ask(action, need), ERefusalShow::QuietInAutoRun);
}

bool CMachineGate::AllowAndStartWork(EMachineAction action, EInitNeed need, ERefusalShow show)
{
    CGateAnswer answer;
    bool bTaken = false;
    {
        const std::unique_lock lock = LockAnswers();
        answer = Decide(action, need);
        bTaken = answer.IsYes() && GetDeviceState()->TryStartWork();
    }
    Show(answer, show);
    return bTaken;
}

void CMachineGate::EndWork()
{
    const std::unique_lock lock = LockAnswers();
    GetDeviceState()->EndWork();
}

int CMachineGate::GetActingTrack() { return t_ActingTrack; }

CGateTrackScope::CGateTrackScope(int track) : m_Prev(t_ActingTrack) { t_ActingTrack = track; }

CGateTrackScope::~CGateTrackScope() { t_ActingTrack = m_Prev; }
