/*
 * Drives a multi-axis motion card through a shared library that is opened with dlopen at run time,
 * and maps the X, X2, Y and Z motors onto card axes by configured index. Init probes a serial
 * port, loads the library, opens the device and its axes, loads the card's config file, builds an
 * XY group, turns the servos on and starts a polling thread. Most methods reach an axis through
 * AxisOf, which yields null until that start succeeds. The poll thread refreshes per-motor stop
 * flags and settles homing watches. It races with moves, which bump a per-axis start count under
 * m_FlagMutex so that a stale read never marks a fresh move stopped. Moves convert millimetres to
 * pulses using each motor's pulse distance and direction sign, and record a target and a deadline
 * that waiters read back.
 */
#include "motion/motioncard_pci1245.h"

#include "core/authoritymgr.h"
#include "core/exceptionmsg.h"
#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/propertie.h"
#include "core/tipmsg.h"
#include "marking/commportclass.h"
#include "motion/axiswait.h"
#include "motion/motor.h"
#include "motion/platformxy.h"
#include "platform/advmot/trapezoid.h"
#include "platform/system/clock.h"
#include "platform/system/sharedclock.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Global instance built during static initialization; it touches no hardware until Init is called.
MotionCard_PCI1245* g_pMotionCard = new MotionCard_PCI1245;

namespace {

// Section key under which every property in CreatePropertyGroup is stored.
const char* const kSection = "MotionCard_PCI1245";
// Fallback poll period that GetCheckDelay returns when the configured delay is below 1 ms.
constexpr int kDefaultCheckDelay = 20;      // ms
// A card homing that is still busy 120000 ms (two minutes) after it starts is stopped and marked
// failed by EvaluateHoming.
constexpr int64_t kCardHomingTimeoutMs = 120000;
constexpr int64_t kHomingMarginMs = 10000;  // beyond the travel time of a limit homing
constexpr int64_t kMoveMarginMs = 10000;    // beyond the travel time of a move
constexpr uint16_t kHomeMode = 6;

// Name passed to dlopen; SetAdvmotLibraryName only takes effect on an Init that finds no library
// loaded yet.
std::string g_LibraryName = "libADVMOT.so";

// Formats one double into a 128-byte buffer; snprintf truncates longer output instead of
// overflowing.
std::string Format(const char* format, double v)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Takes long long so that int arguments widen to match the %lld in every caller's format.
std::string FormatInt(const char* format, long long v)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Resolves a symbol with dlsym and casts it to the function-pointer type of fn; returns false when
// the symbol is absent, and fn is then null.
template <class F>
bool Take(void* handle, const char* name, F& fn)
{
    fn = reinterpret_cast<F>(dlsym(handle, name));
    return fn != nullptr;
}

}  // namespace

void SetAdvmotLibraryName(const std::string& name) { g_LibraryName = name; }

// RTLD_NOW resolves the library's undefined symbols before dlopen returns, and RTLD_LOCAL keeps
// them out of the global namespace. The && chain stops at the first missing entry point, so
// loading is all or nothing.
bool CAdvmotLib::Load(const std::string& name)
{
    void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return false;
    bool bOk = Take(h, "Acm_GetAvailableDevs", GetAvailableDevs) && Take(h, "Acm_DevOpen", DevOpen) &&
               Take(h, "Acm_GetU32Property", GetU32Property) && Take(h, "Acm_SetF64Property", SetF64Property) &&
               Take(h, "Acm_AxOpen", AxOpen) && Take(h, "Acm_DevLoadConfig", DevLoadConfig) &&
               Take(h, "Acm_GpAddAxis", GpAddAxis) && Take(h, "Acm_GpGetState", GpGetState) &&
               Take(h, "Acm_AxSetSvOn", AxSetSvOn) && Take(h, "Acm_AxGetState", AxGetState) &&
               Take(h, "Acm_AxSetCmdPosition", AxSetCmdPosition) &&
               Take(h, "Acm_AxGetCmdPosition", AxGetCmdPosition) &&
               Take(h, "Acm_AxSetActualPosition", AxSetActualPosition) &&
               Take(h, "Acm_AxGetActualPosition", AxGetActualPosition) && Take(h, "Acm_AxMoveAbs", AxMoveAbs) &&
               Take(h, "Acm_AxHome", AxHome) && Take(h, "Acm_AxStopDec", AxStopDec) &&
               Take(h, "Acm_AxResetError", AxResetError) && Take(h, "Acm_AxDiGetBit", AxDiGetBit);
    // Assigning a default object clears every pointer already taken, so no partial table survives;
    // m_pHandle stays null and the next Init tries again.
    if (!bOk) {
        *this = CAdvmotLib{};
        return false;
    }
    m_pHandle = h;  // the library stays loaded until the process ends
    return true;
}

MotionCard_PCI1245::MotionCard_PCI1245() = default;

// Joins the poll thread so that it never runs against a destroyed object.
MotionCard_PCI1245::~MotionCard_PCI1245() { StopPolling(); }

// The format must hold exactly one conversion for the code (%x or %u); the message is logged at
// level 1.
void MotionCard_PCI1245::LogCode(const char* format, uint32_t code)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, format, code);
    GetLog().Log(buf, 1);
}

// The order of steps matters: axis indices, then library, then device, then indices check, then
// m_bStarted, then group and servo, then polling. Any failure returns early, which leaves the card
// unstarted.
void MotionCard_PCI1245::Init()
{
    if (!m_bUsed)
        return;
    // The card is opened only when ProbeSerialPort succeeds for port 1 at 9600.
    if (!ProbeSerialPort(1, 9600)) {
        GetLog().Log("MotionCard_PCI1245: COM 1 not available, the card is not opened", 1);
        return;
    }
    // Each motor learns its card axis index even if the library or the card later fails to open.
    if (g_pMotorX)
        g_pMotorX->SetAsixIdx(m_MotorXAsixIdx);
    if (g_pMotorX2)
        g_pMotorX2->SetAsixIdx(m_MotorX2AsixIdx);
    if (g_pMotorY)
        g_pMotorY->SetAsixIdx(m_MotorYAsixIdx);
    if (g_pMotorZ)
        g_pMotorZ->SetAsixIdx(m_MotorZAsixIdx);
    // The library is loaded once; later Init calls reuse the handle.
    if (!m_Lib.m_pHandle && !m_Lib.Load(g_LibraryName)) {
        GetLog().Log("MotionCard_PCI1245: " + g_LibraryName + " not loaded", 1);
        return;
    }
    // Short-circuit order: device list, device and axes open, index check. Any failure leaves
    // m_bStarted false, so AxisOf returns null everywhere.
    if (!InitMotionCard() || !OpenCard() || !CheckAxisNumbers())
        return;
    // Only a warning; GetCheckDelay substitutes the 20 ms default on every read.
    if (m_CheckDelay < 1)
        GetLog().Log("m_CheckDelay < 1 ms, 20 ms is used", 1);
    // Must be set before the calls below, because AddAsixToGroup (via AxisOf), SetCurGpIdx and
    // SetSvOn all return early while it is false.
    m_bStarted = true;
    LoadConfigFile();
    // Only X and Y join the interpolation group; X2 does not.
    AddAsixToGroup(&m_Group, m_MotorXAsixIdx);
    AddAsixToGroup(&m_Group, m_MotorYAsixIdx);
    // Selects X as the current X motor and seeds the platform position from the card's command
    // positions.
    SetCurGpIdx(0);
    SetSvOn(true);
    // Cleared before the thread starts, so a flag left by an earlier StopPolling does not end the
    // new loop at once.
    m_bPollStop = false;
    // Each pass sleeps first and then polls. The delay is re-read every pass, so a property change
    // takes effect on the next pass.
    m_PollThread = StartClockThread([this] {
        while (!m_bPollStop && !g_bAppExit) {
            GetClock().SleepMs(GetCheckDelay());
            PollOnce();
        }
    });
}

// Asks for up to 100 device entries in m_DevList. A nonzero code or an empty list fails.
bool MotionCard_PCI1245::InitMotionCard()
{
    uint32_t count = 0;
    uint32_t code = m_Lib.GetAvailableDevs(m_DevList, 100, &count);
    if (code != 0 || count == 0) {
        GetLog().Log("[Error]---->Acm_GetAvailableDevs");
        return false;
    }
    // Only the first device found is used.
    m_DeviceNum = m_DevList[0].m_DeviceNum;
    GetLog().Log("Fuc---->InitMotionCard 1245L Success");
    return true;
}

bool MotionCard_PCI1245::OpenCard()
{
    // Any nonzero return from the library is an error code; the if-initializer keeps code scoped
    // to the failure branch.
    if (uint32_t code = m_Lib.DevOpen(m_DeviceNum, &m_Device)) {
        LogCode("Open Device Failed With Error Code:%x", code);
        return false;
    }
    if (uint32_t code = m_Lib.GetU32Property(m_Device, ACM_FT_DEV_AXES_COUNT, &m_AxisCnt)) {
        LogCode("Get Device Axes Number Failed With Error Code: %x", code);
        return false;
    }
    // Limits the loop below to between 1 and 32 axes.
    if (m_AxisCnt < 1 || m_AxisCnt > 32) {
        LogCode("Device Axes Number Out Of Range: %u", m_AxisCnt);
        return false;
    }
    for (uint32_t i = 0; i < m_AxisCnt; ++i) {
        if (uint32_t code = m_Lib.AxOpen(m_Device, uint16_t(i), &m_Axes[i])) {
            LogCode("Open Axis Failed With Error Code: %x", code);
            return false;
        }
        // Every axis starts with its command position at zero; the return code of this call is
        // ignored.
        m_Lib.AxSetCmdPosition(m_Axes[i], 0.0);
    }
    GetLog().Log("Fuc---->OpenCard 1245L Success");
    return true;
}

// All four configured indices must lie in 0..3 and below the card's axis count. Example: on a
// 2-axis card, a Z index of 2 fails the whole Init.
bool MotionCard_PCI1245::CheckAxisNumbers()
{
    for (int idx : {m_MotorXAsixIdx, m_MotorX2AsixIdx, m_MotorYAsixIdx, m_MotorZAsixIdx})
        if (!IsInRange(idx, 0, 3) || uint32_t(idx) >= m_AxisCnt) {
            GetLog().Log("[Error]---->invalid Asix Idx");
            return false;
        }
    return true;
}

void MotionCard_PCI1245::LoadConfigFile()
{
    // A failed config load is only logged; Init continues with whatever configuration the card
    // already holds.
    std::string path = CFileMgr().GetFullFilePath("\\Parameter\\MotionCard_PCI1245\\PCI_1245.cfg");
    if (uint32_t code = m_Lib.DevLoadConfig(m_Device, path.c_str()))
        LogCode("Load Config Failed With Error Code: %x", code);
    else
        GetLog().Log("Fuc---->LoadConfigFile 1245 Success");
}

// Passes the group handle by address to GpAddAxis. Returns false when the axis is not open or when
// the library returns a code.
bool MotionCard_PCI1245::AddAsixToGroup(AcmHandle* pGroup, int axis)
{
    AcmHandle h = AxisOf(axis);
    if (!h)
        return false;
    if (uint32_t code = m_Lib.GpAddAxis(pGroup, h)) {
        LogCode("Add Axis To Group Failed With Error Code: %x", code);
        return false;
    }
    GetLog().Log(FormatInt("AddAsixToGroup [Asix index] = [%lld]", axis));
    return true;
}

// Servos are switched off while m_bStarted still lets AxisOf yield handles, and then polling
// stops.
void MotionCard_PCI1245::OnExit()
{
    if (m_bAutoCloseSevon)
        SetSvOn(false);
    StopPolling();
}

// The loop checks the flag once per pass, so the join can wait up to one check delay plus one
// PollOnce.
void MotionCard_PCI1245::StopPolling()
{
    m_bPollStop = true;
    JoinOnClock(m_PollThread);
}

// The single gate for axis access: null before start, for indices outside 0..3, or for indices at
// or beyond the card's axis count.
AcmHandle MotionCard_PCI1245::AxisOf(int axis) const
{
    if (!m_bStarted || !IsInRange(axis, 0, 3) || uint32_t(axis) >= m_AxisCnt)
        return nullptr;
    return m_Axes[axis];
}

// A null motor yields a null handle.
AcmHandle MotionCard_PCI1245::AxisOf(const CMotor* pMotor) const
{
    return pMotor ? AxisOf(pMotor->GetAsixIdx()) : nullptr;
}

// The pulse distance divides every mm-to-pulse conversion, so zero or negative values are rejected
// and logged with the motor's name. pMotor must be non-null; callers check AxisOf first.
bool MotionCard_PCI1245::CheckPulseDis(const CMotor* pMotor) const
{
    if (pMotor->GetOnePulseDis() > 0)
        return true;
    GetLog().Log("电机" + pMotor->GetName() + " m_OnePulseDis <= 0", 1);
    return false;
}

// Example: a configured value of 0 gives 20 ms.
int MotionCard_PCI1245::GetCheckDelay() const { return m_CheckDelay >= 1 ? m_CheckDelay : kDefaultCheckDelay; }

// For each motor: take the axis start count under the lock, read the card state without the lock,
// then store the stop flag only if the count has not changed. Example: the count 5 is read, the
// card then reports READY from before a new move, and MarkAxisStarted raises the count to 6 and
// clears the flag; 6 differs from 5, so the stale true is dropped.
void MotionCard_PCI1245::PollOnce()
{
    const int axes[4] = {m_MotorXAsixIdx, m_MotorX2AsixIdx, m_MotorYAsixIdx, m_MotorZAsixIdx};
    std::atomic<bool>* flags[4] = {&m_bStopX, &m_bStopX2, &m_bStopY, &m_bStopZ};
    // An axis that is not read keeps the MOVING default, which EvaluateHoming treats as busy.
    uint16_t states[4] = {ACM_STA_MOVING, ACM_STA_MOVING, ACM_STA_MOVING, ACM_STA_MOVING};
    for (int k = 0; k < 4; ++k) {
        AcmHandle h = AxisOf(axes[k]);
        uint32_t starts = 0;
        if (h) {
            // Only the count is read under the lock, so a slow card read does not block
            // MarkAxisStarted.
            std::lock_guard lock(m_FlagMutex);
            starts = m_AxisStarts[axes[k]];
        }
        // With no handle, bStop is false and is stored regardless of counts, so IsMotorStop
        // reports an unopened axis of a known motor as not stopped.
        bool bStop = h && !IsAxisBusy(h, &states[k]);
        std::lock_guard lock(m_FlagMutex);
        if (!h || starts == m_AxisStarts[axes[k]])
            flags[k]->store(bStop);
    }
    // Homing is evaluated after all flags are updated, using the state read in this same pass.
    for (int k = 0; k < 4; ++k)
        if (IsInRange(axes[k], 0, 3) && m_HomingMotor[axes[k]].load())
            EvaluateHoming(axes[k], states[k]);
}

// Does nothing while the axis is busy and the deadline has not passed. Otherwise it claims the
// watch and settles it: a busy axis past its deadline is decelerated and logged as timed out, then
// the state is compared with the expected homed state. With the READY and ERROR_STOP states passed
// in this file, a timed-out busy axis always ends Failed.
void MotionCard_PCI1245::EvaluateHoming(int axis, uint16_t state)
{
    CMotor* pMotor = m_HomingMotor[axis].load();
    if (!pMotor)
        return;
    bool bBusy = state == ACM_STA_HOMING || state == ACM_STA_MOVING;
    if (bBusy && GetClock().NowMs() <= m_HomingDeadline[axis].load())
        return;
    // The homing's caller may end the watch at the same time (a stop): whoever takes the motor decides.
    if (!m_HomingMotor[axis].compare_exchange_strong(pMotor, nullptr))
        return;
    // Clearing the deadline removes it from GetMoveDeadline's result.
    m_HomingDeadline[axis] = 0;
    if (bBusy) {
        m_Lib.AxStopDec(m_Axes[axis]);
        GetLog().Log(pMotor->GetName() + " homing timed out", 1);
    }
    bool bHomed = state == m_HomedState[axis].load();
    pMotor->SetHomingState(bHomed ? EHomingState::Homed : EHomingState::Failed);
    if (!bHomed)
        GetLog().Log(pMotor->GetName() + "电机找原点失败!", 1);
}

// The motor pointer is published last because PollOnce tests it first; the expected state and the
// deadline must already be in place when the poller sees the motor. The caller must pass a motor
// whose index is 0..3, which the callers here ensure through AxisOf.
void MotionCard_PCI1245::WatchHoming(CMotor* pMotor, uint16_t homedState, int64_t deadline)
{
    const int axis = pMotor->GetAsixIdx();
    m_HomedState[axis] = homedState;
    m_HomingDeadline[axis] = deadline;
    m_HomingMotor[axis] = pMotor;
}

// Succeeds only if this motor's watch is still pending. True means this call ended it, stopped the
// axis and marked the motor failed; false means the poller had already settled it.
bool MotionCard_PCI1245::EndHomingWatch(CMotor* pMotor)
{
    const int axis = pMotor->GetAsixIdx();
    CMotor* pWatched = pMotor;
    if (!m_HomingMotor[axis].compare_exchange_strong(pWatched, nullptr))
        return false;
    m_HomingDeadline[axis] = 0;
    m_Lib.AxStopDec(m_Axes[axis]);
    pMotor->SetHomingState(EHomingState::Failed);
    return true;
}

// Never returns normally; callers rely on the throw after the state is set to Failed.
void MotionCard_PCI1245::ThrowHomingFailed(CMotor* pMotor)
{
    pMotor->SetHomingState(EHomingState::Failed);
    throw CExceptionMsg(pMotor->GetName() + "电机找原点失败!");
}

// Raises the start count and clears the stop flag of every motor mapped to the axis, under the
// lock PollOnce uses. A wait begun right after a move command therefore sees the axis as not
// stopped. Two motors may share one axis, and both flags are cleared.
void MotionCard_PCI1245::MarkAxisStarted(int axis)
{
    const int axes[4] = {m_MotorXAsixIdx, m_MotorX2AsixIdx, m_MotorYAsixIdx, m_MotorZAsixIdx};
    std::atomic<bool>* flags[4] = {&m_bStopX, &m_bStopX2, &m_bStopY, &m_bStopZ};
    std::lock_guard lock(m_FlagMutex);
    ++m_AxisStarts[axis];
    for (int k = 0; k < 4; ++k)
        if (axes[k] == axis)
            flags[k]->store(false);
}

// Only HOMING and MOVING count as busy; every other state, error states included, counts as
// stopped.
bool MotionCard_PCI1245::IsAxisBusy(AcmHandle axis, uint16_t* pState) const
{
    uint16_t state = ACM_STA_MOVING;
    if (m_Lib.AxGetState(axis, &state) != 0)
        state = ACM_STA_MOVING;  // a failed read counts as moving
    if (pState)
        *pState = state;
    return state == ACM_STA_HOMING || state == ACM_STA_MOVING;
}

// A motor that is not one of the four globals reports stopped, so waits on it end at once.
bool MotionCard_PCI1245::IsMotorStop(const CMotor* pMotor) const
{
    if (pMotor == g_pMotorX)
        return m_bStopX;
    if (pMotor == g_pMotorX2)
        return m_bStopX2;
    if (pMotor == g_pMotorY)
        return m_bStopY;
    if (pMotor == g_pMotorZ)
        return m_bStopZ;
    return true;
}

void MotionCard_PCI1245::StopAxis(CMotor* pMotor)
{
    if (AcmHandle h = AxisOf(pMotor))
        m_Lib.AxStopDec(h);
}

// Stored speeds are in pulse units (GetSpeedGroup divides by the pulse distance), so the distance
// is converted to pulses as well. Example: 10 mm at 0.001 mm per pulse gives 10000 pulses. The
// result is treated as seconds by callers, and is 0 when no profile can be built. A motor without
// a stored speed uses default-constructed parameters.
double MotionCard_PCI1245::GetTravelTime(CMotor* pMotor, double dis)
{
    MotorSpeedPar sp;
    if (pMotor && IsInRange(pMotor->GetAsixIdx(), 0, 3)) {
        std::lock_guard lock(m_SpeedMutex);
        sp = m_AxisSpeed[pMotor->GetAsixIdx()];
    }
    double pulseDis = pMotor && pMotor->GetOnePulseDis() > 0 ? pMotor->GetOnePulseDis() : 1;
    CTrapezoid profile;
    if (!CTrapezoid::Make(dis / pulseDis, sp.VelLow, sp.VelHigh, sp.Acc, sp.Dec, profile))
        return 0;
    return profile.TotalTime();
}

// Returns true when the card is off. Otherwise it shows a tip and refuses, for features that
// cannot run while the card controls the motors.
bool MotionCard_PCI1245::CheckCardNotUsed()
{
    if (!m_bUsed)
        return true;
    CTipMsg().ShowMsg("使用运动控制卡时不能使用");
    return false;
}

// Pauses 100 ms after each opened axis, so four axes take about 400 ms.
void MotionCard_PCI1245::SetSvOn(bool bOn)
{
    if (!m_bStarted)
        return;
    GetLog().Log("Fuc---->Motion Asix SetSvOn");
    for (int i = 0; i < 4; ++i)
        if (AcmHandle h = AxisOf(i)) {
            m_Lib.AxSetSvOn(h, bOn ? 1 : 0);
            GetClock().SleepMs(100);
        }
}

// Group index 0 selects X; any other value selects X2.
CMotor* MotionCard_PCI1245::GetCurXMotor() const { return m_CurGpIdx != 0 ? g_pMotorX2 : g_pMotorX; }

// After switching, the position is read through the newly selected X motor and pushed to the
// platform.
void MotionCard_PCI1245::SetCurGpIdx(int idx)
{
    GetLog().Log(FormatInt("SetCurGpIdx [index] = [%lld]", idx));
    m_CurGpIdx = idx;
    // An unreadable position is not stored: storing would write it back to the card.
    if (!m_bStarted || !g_pPlatformXY)
        return;
    if (std::optional<Dbxy> pos = GetPlatformPos())
        g_pPlatformXY->SetCurPos(*pos);
}

// Returns the origin when the card is unused, and nullopt when either axis cannot be read, for
// example before the card has started.
std::optional<Dbxy> MotionCard_PCI1245::GetPlatformPos()
{
    if (!m_bUsed)
        return Dbxy{};
    std::optional<double> x = GetAsixCoord(GetCurXMotor());
    std::optional<double> y = GetAsixCoord(g_pMotorY);
    if (!x || !y) {
        GetLog().Log("[XYCoord] cannot be read", 1);
        return std::nullopt;
    }
    char buf[128];
    std::snprintf(buf, sizeof buf, "[XYCoord.x] = [%f] [XYCoord.y] = [%f]", *x, *y);
    GetLog().Log(buf);
    return Dbxy(*x, *y);
}

// Writes command positions in pulses with the direction sign. Example: x = 5 mm, 0.01 mm per
// pulse, reversed motor gives -500. SetCmdPosition also clears each motor's move target.
void MotionCard_PCI1245::SetCoord(double x, double y)
{
    if (!m_bUsed || !m_bStarted)
        return;
    CMotor* pX = GetCurXMotor();
    CMotor* pY = g_pMotorY;
    AcmHandle hx = AxisOf(pX);
    AcmHandle hy = AxisOf(pY);
    if (!hx || !hy || !CheckPulseDis(pX) || !CheckPulseDis(pY))
        return;
    SetCmdPosition(pX, hx, x / pX->GetOnePulseDis() * (pX->IsReverseDir() ? -1 : 1));
    SetCmdPosition(pY, hy, y / pY->GetOnePulseDis() * (pY->IsReverseDir() ? -1 : 1));
    GetLog().Log("Fuc---->SetCoord 1245L Success");
}

// The current position comes from the platform cache when a platform exists. Y is commanded before
// X, and an axis within 0.005 mm of its target is not moved. The method only issues the moves and
// does not wait for them. reached keeps the caller's value if the final read fails.
bool MotionCard_PCI1245::MovePlatformXY(const Dbxy& target, Dbxy& reached)
{
    std::optional<Dbxy> cur = g_pPlatformXY ? g_pPlatformXY->GetCurPos() : GetPlatformPos();
    if (!cur)
        return false;
    CMotor* pX = GetCurXMotor();
    bool bOk = true;
    if (!IsEqualTol(target.y, cur->y, 0.005))
        bOk = MoveAsixTo(g_pMotorY, target.y);
    if (bOk && !IsEqualTol(target.x, cur->x, 0.005))
        bOk = MoveAsixTo(pX, target.x);
    GetLog().Log("Fuc---->MovePlatformXY 1245L");
    char buf[128];
    std::snprintf(buf, sizeof buf, "Coord x : %f,Coord y : %f", target.x, target.y);
    GetLog().Log(buf);
    if (std::optional<Dbxy> now = GetPlatformPos())
        reached = *now;
    return bOk;
}

// Negates the coordinate for a reversed motor. The logical coordinate is recorded as the target
// only after the move command succeeds.
bool MotionCard_PCI1245::MoveAsixTo(CMotor* pMotor, double coord)
{
    if (!pMotor || !MoveAxisRaw(pMotor, pMotor->IsReverseDir() ? -coord : coord))
        return false;
    SetMoveTarget(pMotor, coord);
    return true;
}

// coord is in card direction and in millimetres. If the command position cannot be read, the start
// defaults to the target, the distance is zero and the deadline is just the 10 s margin. Example:
// from 0 to 20000 pulses at 0.0005 mm per pulse is 10 mm, and the deadline is now + travel time +
// 10 s.
bool MotionCard_PCI1245::MoveAxisRaw(CMotor* pMotor, double coord)
{
    AcmHandle h = AxisOf(pMotor);
    if (!h || !CheckPulseDis(pMotor))
        return false;
    double pulses = coord / pMotor->GetOnePulseDis();
    double fromPulses = pulses;
    m_Lib.AxGetCmdPosition(h, &fromPulses);
    GetLog().Log(Format("Move Coord: %f", coord));
    GetLog().Log(FormatInt("Move Position: %lld", (long long)pulses));
    if (uint32_t code = m_Lib.AxMoveAbs(h, pulses)) {
        LogCode("Move Failed With Error Code: %x", code);
        return false;
    }
    // Marked only after the card accepts the move, so the poller discards states read before it.
    MarkAxisStarted(pMotor->GetAsixIdx());
    double dis = std::fabs(pulses - fromPulses) * pMotor->GetOnePulseDis();
    m_MoveDeadline[pMotor->GetAsixIdx()] =
        GetClock().NowMs() + int64_t(GetTravelTime(pMotor, dis) * 1000) + kMoveMarginMs;
    return true;
}

// m_Changes rises on every set, so readers can tell a new target from a repeated value. A nullopt
// target means the position was redefined rather than moved to.
void MotionCard_PCI1245::SetMoveTarget(const CMotor* pMotor, std::optional<double> target)
{
    if (!pMotor || !IsInRange(pMotor->GetAsixIdx(), 0, 3))
        return;
    std::lock_guard lock(m_TargetMutex);
    CAxisTarget& axisTarget = m_MoveTarget[pMotor->GetAsixIdx()];
    axisTarget.m_Coord = target;
    ++axisTarget.m_Changes;
}

// Any direct write of the command position clears the target, because the old target no longer
// matches the card's coordinates.
void MotionCard_PCI1245::SetCmdPosition(const CMotor* pMotor, AcmHandle h, double pulses)
{
    m_Lib.AxSetCmdPosition(h, pulses);
    SetMoveTarget(pMotor, std::nullopt);
}

// Returns a copy taken under the lock; an invalid motor gets a default target.
CAxisTarget MotionCard_PCI1245::GetAxisTarget(const CMotor* pMotor) const
{
    if (!pMotor || !IsInRange(pMotor->GetAsixIdx(), 0, 3))
        return {};
    std::lock_guard lock(m_TargetMutex);
    return m_MoveTarget[pMotor->GetAsixIdx()];
}

// Returns the later of the move and homing deadlines. It is 0 for an invalid motor.
int64_t MotionCard_PCI1245::GetMoveDeadline(const CMotor* pMotor) const
{
    if (!pMotor || !IsInRange(pMotor->GetAsixIdx(), 0, 3))
        return 0;
    int axis = pMotor->GetAsixIdx();
    return std::max(m_MoveDeadline[axis].load(), m_HomingDeadline[axis].load());
}

// kind 0 is the origin speed, 1 the move speed and 2 the work speed for X, X2 and Y. Z has only
// kinds 0 and 1, and other kinds or names get default parameters. Values are divided by the pulse
// distance to turn mm units into pulses. Example: 100 mm/s at 0.01 mm per pulse gives 10000
// pulses/s.
MotorSpeedPar MotionCard_PCI1245::GetSpeedGroup(CMotor* pMotor, int kind)
{
    MotorSpeedPar sp;
    std::string name = pMotor ? pMotor->GetName() : "";
    if (name == "X" || name == "X2") {
        const MotorSpeedPar* groups[] = {&m_OrgSpeedMotorXY, &m_MoveSpeedMotorX, &m_WorkSpeedMotorX};
        if (IsInRange(kind, 0, 2))
            sp = *groups[kind];
    } else if (name == "Y") {
        const MotorSpeedPar* groups[] = {&m_OrgSpeedMotorXY, &m_MoveSpeedMotorY, &m_WorkSpeedMotorY};
        if (IsInRange(kind, 0, 2))
            sp = *groups[kind];
    } else if (name == "Z") {
        if (kind == 0)
            sp = m_OrgSpeedMotorZ;
        else if (kind == 1)
            sp = m_MoveSpeedMotorZ;
    }
    double dis = pMotor && pMotor->GetOnePulseDis() > 0 ? pMotor->GetOnePulseDis() : 1;
    return {sp.Acc / dis, sp.Dec / dis, sp.VelLow / dis, sp.VelHigh / dis};
}

bool MotionCard_PCI1245::SetMotorSpeed(CMotor* pMotor, int kind)
{
    AcmHandle h = AxisOf(pMotor);
    if (!h || !CheckPulseDis(pMotor))
        return false;
    MotorSpeedPar sp = GetSpeedGroup(pMotor, kind);
    // Properties are written in order, and the first failure stops the rest; earlier writes stay
    // on the card.
    const struct {
        uint32_t m_Prop;
        double m_Value;
        const char* m_Msg;
    } steps[] = {
        {ACM_PAR_AX_VEL_LOW, sp.VelLow, "Set low velocity failed with error code: %x"},
        {ACM_PAR_AX_VEL_HIGH, sp.VelHigh, "Set high velocity failed with error code: %x"},
        {ACM_PAR_AX_ACC, sp.Acc, "Set acceleration failed with error code: %x"},
        {ACM_PAR_AX_DEC, sp.Dec, "Set deceleration failed with error code: %x"},
        {ACM_PAR_AX_JERK, 0.0, "Set the type of velocity profile failed with error code: %x"},
    };
    for (const auto& step : steps)
        if (uint32_t code = m_Lib.SetF64Property(h, step.m_Prop, step.m_Value)) {
            LogCode(step.m_Msg, code);
            return false;
        }
    // Stored only after every property is accepted, so GetTravelTime uses the speeds the card
    // actually holds.
    std::lock_guard lock(m_SpeedMutex);
    m_AxisSpeed[pMotor->GetAsixIdx()] = sp;
    return true;
}

// Z, or any motor when limit homing is off, uses the card's homing and waits for it. Otherwise a
// limit homing is started and the call returns without waiting; the poller settles it. Failures
// throw; false comes only from a card homing ended by a stop request or by exit.
bool MotionCard_PCI1245::MotorFindOrigin(CMotor* pMotor, const std::function<bool()>& stopRequested)
{
    if (!pMotor)
        throw CExceptionMsg("电机找原点失败!");
    if (!m_XYFindOriginByLimit || pMotor->GetName() == "Z")
        return FindOrigin(pMotor, stopRequested);
    if (!FindOriginByLimit(pMotor))
        ThrowHomingFailed(pMotor);
    return true;
}

// Zeroes the command position, starts the card homing in the motor's direction, marks the axis
// started and registers a watch, then waits on the motor until it arrives or stops early.
bool MotionCard_PCI1245::FindOrigin(CMotor* pMotor, const std::function<bool()>& stopRequested)
{
    AcmHandle h = AxisOf(pMotor);
    if (!h)
        ThrowHomingFailed(pMotor);
    pMotor->SetHomingState(EHomingState::Running);
    SetCmdPosition(pMotor, h, 0.0);
    if (uint32_t code = m_Lib.AxHome(h, kHomeMode, pMotor->GetFindOriginDir() ? 1 : 0)) {
        LogCode("Home Failed With Error Code: %x", code);
        ThrowHomingFailed(pMotor);
    }
    MarkAxisStarted(pMotor->GetAsixIdx());
    // A card homing counts only when it ends ready (on the home switch), not on a limit.
    WatchHoming(pMotor, ACM_STA_READY, GetClock().NowMs() + kCardHomingTimeoutMs);
    CAxisWait wait({pMotor});
    wait.SetStopRequest(stopRequested);
    const EAxisWaitEnd end = wait.Wait();
    if (end != EAxisWaitEnd::Arrived)
        return EndCardHomingEarly(pMotor, end);
    // Arrival alone is not enough: the poller must have settled the watch as Homed, which needs
    // the READY state.
    if (pMotor->GetHomingState() != EHomingState::Homed)
        ThrowHomingFailed(pMotor);
    // After a 1 s pause the command position is zeroed directly; the target was already cleared
    // before homing.
    GetClock().SleepMs(1000);
    m_Lib.AxSetCmdPosition(h, 0.0);
    GetLog().Log(FormatInt("Fuc---->FindOrigin Success[Asix Idx]: %lld", pMotor->GetAsixIdx()));
    return true;
}

// Claims the watch first, so the poller cannot also settle it. A stop request or exit returns
// false without throwing. Other endings throw, and the timeout is logged only if this call ended
// the watch, because otherwise the poller has already logged it.
bool MotionCard_PCI1245::EndCardHomingEarly(CMotor* pMotor, EAxisWaitEnd end)
{
    const bool bEndedHere = EndHomingWatch(pMotor);
    if (end == EAxisWaitEnd::StopRequest || end == EAxisWaitEnd::Exit) {
        GetLog().Log(pMotor->GetName() + " homing ended by " +
                     (end == EAxisWaitEnd::Exit ? "the program's exit" : "a stop request"));
        return false;
    }
    if (bEndedHere && end == EAxisWaitEnd::TimeLimit)
        GetLog().Log(pMotor->GetName() + " homing timed out", 1);
    ThrowHomingFailed(pMotor);
}

// Moves by the absolute reverse distance toward the origin side and expects a limit switch to stop
// the axis. Example: a reverse distance of 500 with the origin direction false gives -500. The
// deadline is the travel time plus 10 s; MoveAxisRaw also sets a move deadline for the same axis.
bool MotionCard_PCI1245::FindOriginByLimit(CMotor* pMotor)
{
    AcmHandle h = AxisOf(pMotor);
    if (!h)
        return false;
    double d = std::fabs(pMotor->GetReverseMoveDis()) * (pMotor->GetFindOriginDir() ? 1 : -1);
    if (d == 0) {
        GetLog().Log(pMotor->GetName() + " m_bReverseMoveDis = 0", 1);
        return false;
    }
    SetCmdPosition(pMotor, h, 0.0);
    pMotor->SetHomingState(EHomingState::Running);
    // The homing direction is the switch's: a reversed motor is not negated here.
    if (!MoveAxisRaw(pMotor, d))
        return false;
    // A limit homing counts only when a limit switch stopped the axis.
    WatchHoming(pMotor, ACM_STA_ERROR_STOP,
                GetClock().NowMs() + int64_t(GetTravelTime(pMotor, std::fabs(d)) * 1000) + kHomingMarginMs);
    GetLog().Log(FormatInt("Fuc---->FindOriginByLimit [Asix Idx]: %lld", pMotor->GetAsixIdx()));
    return true;
}

// Works by axis index 0..3, not by motor, so an opened axis with no motor is reset too.
void MotionCard_PCI1245::ResetAllAsixErr()
{
    GetLog().Log("Fuc---->ResetAllAsixErr");
    for (int i = 0; i < 4; ++i)
        if (AcmHandle h = AxisOf(i))
            m_Lib.AxResetError(h);
}

// Command positions are zeroed for all four motors (which also clears their targets), actual
// positions only for X, X2 and Y, and the platform is then notified.
void MotionCard_PCI1245::ResetAllAsixCoord()
{
    GetLog().Log("ResetAllAsixCoord");
    for (CMotor* pMotor : {g_pMotorX, g_pMotorX2, g_pMotorY, g_pMotorZ})
        if (AcmHandle h = AxisOf(pMotor))
            SetCmdPosition(pMotor, h, 0.0);
    for (CMotor* pMotor : {g_pMotorX, g_pMotorX2, g_pMotorY})
        if (AcmHandle h = AxisOf(pMotor))
            m_Lib.AxSetActualPosition(h, 0.0);
    if (g_pPlatformXY)
        g_pPlatformXY->Notify();
}

// Pulses times the pulse distance times the direction sign, the inverse of MoveAsixTo. Returns
// nullopt when the axis is not open or the read fails.
std::optional<double> MotionCard_PCI1245::GetAsixCoord(CMotor* pMotor)
{
    AcmHandle h = AxisOf(pMotor);
    if (!h)
        return std::nullopt;
    double pulses = 0;
    if (uint32_t code = m_Lib.AxGetCmdPosition(h, &pulses)) {
        LogCode("Get Command Position Failed With Error Code: %x", code);
        return std::nullopt;
    }
    return pulses * pMotor->GetOnePulseDis() * (pMotor->IsReverseDir() ? -1 : 1);
}

// Returns -1 for a bit outside 0..7, an unopened axis or a failed read; otherwise 0 or 1, flipped
// when bInvert is set.
int MotionCard_PCI1245::ReadIOState(int axis, int bit, bool bInvert)
{
    if (!IsInRange(bit, 0, 7))
        return -1;
    AcmHandle h = AxisOf(axis);
    if (!h)
        return -1;
    uint8_t value = 0;
    if (uint32_t code = m_Lib.AxDiGetBit(h, uint16_t(bit), &value)) {
        LogCode("ReadIOState Failed With Error Code: %x", code);
        return -1;
    }
    int v = value ? 1 : 0;
    return bInvert ? 1 - v : v;
}

// Both numbers at -1 means no input is fitted, which always counts as safe. Otherwise only a
// reading of 0 is safe, so a reading of 1 is unsafe as well.
bool MotionCard_PCI1245::IsUnloaderSafe()
{
    if (m_UnloaderPort.m_AsixNum == -1 && m_UnloaderPort.m_PortNum == -1) {
        if (!m_bUnloaderLogged)
            GetLog().Log("下料机保护信号: none fitted");
        m_bUnloaderLogged = true;
        return true;
    }
    // A configured input that cannot be read counts as unsafe; the reason is said once until it reads again.
    int state = ReadIOState(m_UnloaderPort.m_AsixNum, m_UnloaderPort.m_PortNum, m_UnloaderPort.m_bRev);
    if (state >= 0)
        m_bUnloaderFailLogged = false;
    else if (!m_bUnloaderFailLogged.exchange(true))
        GetLog().Log("下料机保护信号 " + UnreadableInputReason(m_UnloaderPort.m_AsixNum, m_UnloaderPort.m_PortNum) +
                         ": unsafe",
                     1);
    return state == 0;
}

// Names the first check that fails, in the order axis range, bit range, card open; the card's read
// is blamed only when all three pass.
std::string MotionCard_PCI1245::UnreadableInputReason(int axis, int bit) const
{
    std::string where = "axis " + std::to_string(axis) + " bit " + std::to_string(bit);
    if (!IsInRange(axis, 0, 3))
        return where + ": axis outside 0..3";
    if (!IsInRange(bit, 0, 7))
        return where + ": bit outside 0..7";
    if (!AxisOf(axis))
        return where + ": the card is not open";
    return where + ": the card's read failed";
}

// Always uses X's pulse distance, never X2's, and applies no direction sign. Returns the origin
// when either motor is missing or has a non-positive distance.
Dbxy MotionCard_PCI1245::CoordToPulse(double x, double y)
{
    double dx = g_pMotorX ? g_pMotorX->GetOnePulseDis() : 0;
    double dy = g_pMotorY ? g_pMotorY->GetOnePulseDis() : 0;
    if (dx <= 0 || dy <= 0)
        return {};
    return {x / dx, y / dy};
}

// Polls the group every check delay, up to 100001 times; a failed state read does not end the
// wait. At 20 ms this is about 2000 s.
bool MotionCard_PCI1245::WaitGroupStop()
{
    if (!m_bStarted || !m_Group)
        return false;
    for (int i = 0; i < 100001; ++i) {
        GetClock().SleepMs(GetCheckDelay());
        uint16_t state = ACM_STA_MOVING;
        if (m_Lib.GpGetState(m_Group, &state) == 0 && state != ACM_STA_HOMING && state != ACM_STA_MOVING)
            return true;
    }
    return false;
}

// Values go to the card as given, with no mm-to-pulse conversion, unlike SetMotorSpeed. Writes
// stop at the first failure.
bool MotionCard_PCI1245::SetGroupSpeed(double acc, double dec, double velLow, double velHigh)
{
    if (!m_bStarted || !m_Group)
        return false;
    const struct {
        uint32_t m_Prop;
        double m_Value;
        const char* m_Msg;
    } steps[] = {
        {ACM_PAR_GP_VEL_LOW, velLow, "Set PAR_GpVelLow Property Failed With Error Code: %x"},
        {ACM_PAR_GP_VEL_HIGH, velHigh, "Set PAR_GpVelHigh Property Failed With Error Code: %x"},
        {ACM_PAR_GP_ACC, acc, "Set PAR_GpAcc Property Failed With Error Code: %x"},
        {ACM_PAR_GP_DEC, dec, "Set PAR_GpDec Property Failed With Error Code: %x"},
        {ACM_PAR_GP_JERK, 0.0, "Set PAR_GpJerk Property Failed With Error Code: %x"},
    };
    for (const auto& step : steps)
        if (uint32_t code = m_Lib.SetF64Property(m_Group, step.m_Prop, step.m_Value)) {
            LogCode(step.m_Msg, code);
            return false;
        }
    return true;
}

// Moves to the origin offset on the homing side, then redefines that point as zero on the card and
// in the motor. SetCmdPosition also clears the target that MoveAsixTo just recorded.
bool MotionCard_PCI1245::MoveToOriginOffset(CMotor* pMotor)
{
    AcmHandle h = AxisOf(pMotor);
    if (!h)
        return false;
    if (!MoveAsixTo(pMotor, pMotor->GetOriginOffsetDis() * (pMotor->GetFindOriginDir() ? 1 : -1)))
        return false;
    SetCmdPosition(pMotor, h, 0.0);
    pMotor->SetCurCoord(0);
    GetLog().Log(FormatInt("Fuc---->MoveToOriginOffset Success[Asix Idx]: %lld", pMotor->GetAsixIdx()));
    return true;
}

// Returns the raw actual position in pulses, or -1.0 when the axis is not open or the read fails.
double MotionCard_PCI1245::GetAsixActPos(CMotor* pMotor)
{
    AcmHandle h = AxisOf(pMotor);
    double pulses = 0;
    if (!h || m_Lib.AxGetActualPosition(h, &pulses) != 0)
        return -1.0;
    return pulses;
}

// Returns true when the check is off and false when either position cannot be read. The comparison
// is in pulses. Example: cmd 1000 with a reversed actual reading of -998 gives 998, a difference
// of 2, which passes if m_MaxActCoordErr is at least 2.
bool MotionCard_PCI1245::CheckActCoord(CMotor* pMotor)
{
    if (!m_bCheckActCoord)
        return true;
    AcmHandle h = AxisOf(pMotor);
    double cmd = 0, act = 0;
    if (!h || m_Lib.AxGetCmdPosition(h, &cmd) != 0 || m_Lib.AxGetActualPosition(h, &act) != 0)
        return false;
    if (pMotor->IsRevActCoordDir())
        act = -act;
    return std::fabs(cmd - act) <= m_MaxActCoordErr;
}

// Users without right 3 get an empty group. Each AddParam binds a member to a key under kSection.
// Speed groups derive keys such as m_OrgSpeedMotorZ_Acc, while the unloader keys carry no prefix.
CPropertyGridProperty* MotionCard_PCI1245::CreatePropertyGroup()
{
    auto* pGroup = new CPropertyGridProperty("PCI 1245L 运动控制卡");
    if (!g_pAuthorityMgr || !g_pAuthorityMgr->HasRight(3, false))
        return pGroup;
    CPropertieMap& map = g_DevicePropertieMap;
    AddParam(pGroup, map, this, kSection, "m_bUsed", m_bUsed, "是否使用", "是否使用运动控制卡控制电机", 3);
    AddParam(pGroup, map, this, kSection, "m_XYFindOriginByLimit", m_XYFindOriginByLimit, "极限原点",
             "是否XY轴通过找极限来找原点", 3);
    AddParam(pGroup, map, this, kSection, "m_bCheckActCoord", m_bCheckActCoord, "检测光栅尺", "是否检测光栅尺的坐标",
             3);
    AddParam(pGroup, map, this, kSection, "m_MaxActCoordErr", m_MaxActCoordErr, "光栅尺误差脉冲",
             "允许最大光栅尺误差脉冲个数", 3);
    AddParam(pGroup, map, this, kSection, "m_bAutoCloseSevon", m_bAutoCloseSevon, "退出时关闭sevon",
             "软件退出时自动关闭所有轴的sevon", 3);
    AddParam(pGroup, map, this, kSection, "m_bArcCut", m_bArcCut, "圆弧插补", "是否使用平台圆弧插补", 3);
    AddParam(pGroup, map, this, kSection, "m_bGroupAisxRev", m_bGroupAisxRev, "插补轴调换",
             "如果插补轴运动反向,调换轴顺序", 3);
    AddParam(pGroup, map, this, kSection, "m_CheckDelay", m_CheckDelay, "检测延时", "检测电机运动的延时ms", 3);
    AddParam(pGroup, map, this, kSection, "m_MotorXAsixIdx", m_MotorXAsixIdx, "X 轴编号", "X 轴对应的轴编号", 3);
    AddParam(pGroup, map, this, kSection, "m_MotorX2AsixIdx", m_MotorX2AsixIdx, "X 2轴编号", "X 2轴对应的轴编号", 3);
    AddParam(pGroup, map, this, kSection, "m_MotorYAsixIdx", m_MotorYAsixIdx, "Y 轴编号", "Y 轴对应的轴编号", 3);
    AddParam(pGroup, map, this, kSection, "m_MotorZAsixIdx", m_MotorZAsixIdx, "Z 轴编号", "Z 轴对应的轴编号", 3);
    const struct {
        const char* m_Caption;
        const char* m_Key;
        MotorSpeedPar* m_pPar;
    } speeds[] = {
        {"Z 轴原点速度", "m_OrgSpeedMotorZ", &m_OrgSpeedMotorZ},
        {"Z 轴移动速度", "m_MoveSpeedMotorZ", &m_MoveSpeedMotorZ},
        {"XY 轴原点速度", "m_OrgSpeedMotorXY", &m_OrgSpeedMotorXY},
        {"X 轴空移速度", "m_MoveSpeedMotorX", &m_MoveSpeedMotorX},
        {"X 轴工作速度", "m_WorkSpeedMotorX", &m_WorkSpeedMotorX},
        {"Y 轴空移速度", "m_MoveSpeedMotorY", &m_MoveSpeedMotorY},
        {"Y 轴工作速度", "m_WorkSpeedMotorY", &m_WorkSpeedMotorY},
    };
    for (const auto& s : speeds) {
        auto* pSub = new CPropertyGridProperty(s.m_Caption);
        std::string key = s.m_Key;
        AddParam(pSub, map, this, kSection, key + "_Acc", s.m_pPar->Acc, "加速度", "静止到运行速度的加速度(mm/s2)", 3);
        AddParam(pSub, map, this, kSection, key + "_Dec", s.m_pPar->Dec, "减速度", "运行速度到静止的减速度(mm/s2)", 3);
        AddParam(pSub, map, this, kSection, key + "_VelLow", s.m_pPar->VelLow, "起动速度", "起动速度(mm/s)", 3);
        AddParam(pSub, map, this, kSection, key + "_VelHigh", s.m_pPar->VelHigh, "运行速度", "运行速度(mm/s)", 3);
        pGroup->AddSubItem(pSub);
    }
    auto* pUnloader = new CPropertyGridProperty("下料机保护信号");
    AddParam(pUnloader, map, this, kSection, "m_AsixNum", m_UnloaderPort.m_AsixNum, "轴编号", "用于控制的轴编号(0~3)",
             3);
    AddParam(pUnloader, map, this, kSection, "m_PortNum", m_UnloaderPort.m_PortNum, "端口号", "用于控制的端口号(0~3)",
             3);
    AddParam(pUnloader, map, this, kSection, "m_bRev", m_UnloaderPort.m_bRev, "是否反向", "端口控制是否反向", 3);
    pGroup->AddSubItem(pUnloader);
    return pGroup;
}
