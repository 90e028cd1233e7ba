// The simulated motion card: one device of up to 32 axes. A move is a closed-form trapezoid in time, read
// lazily whenever a call asks for a position or state; a limit switch on the way stops the axis there in
// the error-stop state, and homing ends on the home switch with the position zeroed.
#include "platform/advmot/advmot.h"
#include "platform/advmot/trapezoid.h"
#include "platform/system/monotonic.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Size of the axis array. AcmSim_SetAxisCount can set a larger count, but Acm_AxOpen still refuses
// any axis at or beyond 32.
constexpr uint32_t kMaxAxes = 32;
// The only number Acm_DevOpen accepts. Acm_GetAvailableDevs lists kDeviceNum+i for device i.
constexpr uint32_t kDeviceNum = 0x1245;

struct CSimAxis {
    CAcmSimAxisMachine m_Machine{200000, -200000, 0, 0};
    bool m_bOpen = false;
    bool m_bSvOn = false;
    double m_Pos = 0;  // machine position when standing, or at the start of the current motion
    // Command position = machine position + m_CmdOffset, and the actual position uses m_ActOffset
    // the same way. A homing that ends on the home switch sets both to -machine, so both read 0
    // there.
    double m_CmdOffset = 0;
    double m_ActOffset = 0;
    double m_VelLow = 2000, m_VelHigh = 8000, m_Acc = 10000, m_Dec = 10000;
    uint16_t m_State = ACM_STA_READY;
    // The motion in progress.
    bool m_bMoving = false;
    bool m_bHoming = false;
    double m_StartMs = 0;
    // +1 or -1, the direction of the current or last motion. StartMotion compares against it to
    // refuse a move further onto a tripped limit switch.
    double m_Sign = 1;
    CTrapezoid m_Profile;
    double m_StopDist = 0;     // where the motion ends (<= the profile's travel)
    // The state Settle gives the axis once the motion's time is over.
    uint16_t m_EndState = ACM_STA_READY;
};

struct CSimGroup {
    std::vector<CSimAxis*> m_Axes;
};

struct CSimCard {
    std::mutex m_Mutex;
    uint32_t m_DeviceCount = 1;
    uint32_t m_AxisCount = 4;
    bool m_bDeviceOpen = false;
    CSimAxis m_Axes[kMaxAxes];
    // The card owns every group, so a group handle stays valid until AcmSim_Reset clears the list.
    std::vector<std::unique_ptr<CSimGroup>> m_Groups;
    // A forced error code per entry-point name. Enter returns it before the call's body runs.
    std::map<std::string, uint32_t> m_Errors;
    bool m_bTrace = true;
    std::vector<std::string> m_Trace;  // a ring once full: m_TraceStart is the oldest entry
    size_t m_TraceStart = 0;
    std::string m_Config;
    double (*m_pfnNowMs)(void*) = nullptr;
    void* m_pTimeContext = nullptr;
};

CSimCard& Card()
{
    // A function-local static, built on first use. Every access goes through Locked, which takes
    // m_Mutex.
    static CSimCard card;
    return card;
}

// Only its address is used, as the device handle; its value is never read.
char g_Device;  // the device handle's address

double NowMs(CSimCard& c)
{
    if (c.m_pfnNowMs)
        return c.m_pfnNowMs(c.m_pTimeContext);
    // Nanoseconds divided by 1e6 give milliseconds, the unit a time source set by
    // AcmSim_SetTimeSource also returns.
    return static_cast<double>(MonotonicNs()) / 1e6;
}

std::string Num(double v)
{
    char buf[32];
    // %.10g keeps trace texts short: 1000 prints as "1000" and 0.5 as "0.5".
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

int AxisIndex(CSimCard& c, AcmHandle h)
{
    for (uint32_t i = 0; i < kMaxAxes; ++i)
        if (h == &c.m_Axes[i])
            return c.m_Axes[i].m_bOpen ? int(i) : -1;
    return -1;
}

std::string HandleText(CSimCard& c, AcmHandle h)
{
    // Used only for trace texts; any handle that is not the device, an open axis or a group reads
    // "null".
    if (h == &g_Device)
        return "dev";
    int i = AxisIndex(c, h);
    if (i >= 0)
        return "ax" + std::to_string(i);
    for (const auto& g : c.m_Groups)
        if (h == g.get())
            return "gp";
    return "null";
}

// Traces the call and answers the error set for the entry point (0 when none).
uint32_t Enter(CSimCard& c, const char* entry, const std::string& args)
{
    if (c.m_bTrace) {
        std::string text = args.empty() ? std::string(entry) : std::string(entry) + " " + args;
        // The trace grows up to the capacity. After that, each new text overwrites the oldest slot
        // and m_TraceStart moves on, so reading from m_TraceStart gives the oldest entry first.
        if (c.m_Trace.size() < ACM_SIM_TRACE_CAPACITY) {
            c.m_Trace.push_back(std::move(text));
        } else {
            c.m_Trace[c.m_TraceStart] = std::move(text);
            c.m_TraceStart = (c.m_TraceStart + 1) % ACM_SIM_TRACE_CAPACITY;
        }
    }
    // The forced error is looked up after tracing, so calls that are made to fail still appear in
    // the trace.
    auto it = c.m_Errors.find(entry);
    return it == c.m_Errors.end() ? 0 : it->second;
}

// Machine position of the axis at the time now; ends the motion when its time is over.
double Settle(CSimCard& c, CSimAxis& a)
{
    if (!a.m_bMoving)
        return a.m_Pos;
    // Elapsed time is converted to seconds, to match the pulses/s velocities the profile was made
    // from.
    double t = (NowMs(c) - a.m_StartMs) / 1000.0;
    // A motion cut short by a limit switch ends at the moment the full profile would pass the stop
    // distance.
    double tEnd = a.m_Profile.TimeAt(a.m_StopDist);
    if (t < tEnd)
        return a.m_Pos + a.m_Sign * a.m_Profile.DistanceAt(t);
    // Past its end the axis is placed exactly at the stop distance, so a late read cannot
    // overshoot.
    a.m_Pos += a.m_Sign * a.m_StopDist;
    a.m_bMoving = false;
    a.m_State = a.m_EndState;
    // Offsets are zeroed only for a homing that ended ready, on the home switch. A homing stopped
    // by a limit switch keeps the old offsets.
    if (a.m_bHoming && a.m_EndState == ACM_STA_READY) {
        a.m_CmdOffset = -a.m_Pos;
        a.m_ActOffset = -a.m_Pos;
    }
    a.m_bHoming = false;
    return a.m_Pos;
}

CSimAxis* OpenAxis(CSimCard& c, AcmHandle h)
{
    int i = AxisIndex(c, h);
    return i < 0 ? nullptr : &c.m_Axes[i];
}

// Starts a motion of the axis to the machine position `target`; `goal` is where it ends on its own (the
// target, or the home switch), a limit switch on the way ends it earlier.
uint32_t StartMotion(CSimCard& c, CSimAxis& a, double target, bool bHoming, bool bGoalIsHome)
{
    // Settling first lets a motion whose time is over count as ended before the busy check.
    double pos = Settle(c, a);
    if (a.m_bMoving)
        return ACM_ERR_BUSY;
    double dist = target - pos;
    double sign = dist >= 0 ? 1 : -1;
    // Stopped on a limit switch: only a move off the switch is taken.
    if (a.m_State == ACM_STA_ERROR_STOP && (bHoming || sign == a.m_Sign))
        return ACM_ERR_ERROR_STOP;
    CTrapezoid profile;
    // When no profile can be made, nothing on the axis has been changed yet.
    if (!CTrapezoid::Make(dist, a.m_VelLow, a.m_VelHigh, a.m_Acc, a.m_Dec, profile))
        return ACM_ERR_BAD_PROFILE;
    double limit = sign > 0 ? a.m_Machine.m_PosLimit : a.m_Machine.m_NegLimit;
    // Signed distance to the switch ahead. From pos 150000 with a positive limit of 200000 it is
    // 50000; zero or less means the axis stands on or past the switch.
    double toLimit = (limit - pos) * sign;
    a.m_Pos = pos;
    a.m_Sign = sign;
    a.m_Profile = profile;
    a.m_StartMs = NowMs(c);
    a.m_bHoming = bHoming;
    // A move of zero length skips this even on a switch. This path returns with m_bMoving false
    // but with m_Sign set, so a later move the same way is refused.
    if (std::fabs(dist) > 0 && toLimit <= 0) {
        a.m_State = ACM_STA_ERROR_STOP;  // already on the switch of this direction
        return ACM_OK;
    }
    // A switch nearer than the travel cuts the motion short. From pos 0 to target 300000 with the
    // limit at 200000, the axis stops at 200000 in error stop.
    if (toLimit < profile.m_Dist) {
        a.m_StopDist = toLimit;
        a.m_EndState = ACM_STA_ERROR_STOP;
    } else {
        a.m_StopDist = profile.m_Dist;
        // A homing that ends at a target other than the home switch ends in error stop; a plain
        // move ends ready.
        a.m_EndState = bGoalIsHome || !bHoming ? ACM_STA_READY : ACM_STA_ERROR_STOP;
    }
    a.m_bMoving = true;
    a.m_State = bHoming ? ACM_STA_HOMING : ACM_STA_MOVING;
    Settle(c, a);  // a motion of no travel ends at once
    return ACM_OK;
}

bool ReadConfig(CSimCard& c, const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return false;
    // Edits go into a copy of all machines, which is stored only after every line parses, so a bad
    // file changes nothing.
    CAcmSimAxisMachine machines[kMaxAxes];
    for (uint32_t i = 0; i < kMaxAxes; ++i)
        machines[i] = c.m_Axes[i].m_Machine;
    std::string line;
    while (std::getline(in, line)) {
        // A trailing carriage return is dropped, so files with CRLF line ends parse.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        unsigned axis = 0;
        char key[32] = {};
        double value = 0;
        // Each line must read Axis<n>.<Key>=<value>, for example "Axis1.Home=500". Any other line,
        // or an axis of 32 or more, rejects the whole file.
        if (std::sscanf(line.c_str(), "Axis%u.%31[A-Za-z]=%lf", &axis, key, &value) != 3 || axis >= kMaxAxes)
            return false;
        CAcmSimAxisMachine& m = machines[axis];
        if (!std::strcmp(key, "PosLimit"))
            m.m_PosLimit = value;
        else if (!std::strcmp(key, "NegLimit"))
            m.m_NegLimit = value;
        else if (!std::strcmp(key, "Home"))
            m.m_Home = value;
        else if (!std::strcmp(key, "Inputs") && value >= 0 && value <= 255)
            m.m_Inputs = uint8_t(value);
        else
            return false;
    }
    for (uint32_t i = 0; i < kMaxAxes; ++i)
        c.m_Axes[i].m_Machine = machines[i];
    return true;
}

// Runs body on the card under its lock.
template <class Body>
auto Locked(Body body)
{
    CSimCard& c = Card();
    // One mutex guards all card state, so entry points called from several threads run one at a
    // time.
    std::lock_guard lock(c.m_Mutex);
    return body(c);
}

// The frame of an entry point: under the lock, traces the call with the text traceText(card) gives and answers the
// error set for the entry point; otherwise body(card) answers.
template <class TraceText, class Body>
uint32_t Call(const char* entry, TraceText traceText, Body body)
{
    return Locked([&](CSimCard& c) -> uint32_t {
        // The trace text is built under the lock because it reads card state, such as open axes
        // and groups.
        if (uint32_t e = Enter(c, entry, traceText(c)))
            return e;
        return body(c);
    });
}

// A call on a handle: traced as the handle, then each argument after a space.
template <class Body>
uint32_t OnHandle(const char* entry, AcmHandle handle, std::initializer_list<std::string> args, Body body)
{
    auto traceText = [&](CSimCard& c) {
        std::string text = HandleText(c, handle);
        for (const std::string& arg : args)
            text += " " + arg;
        return text;
    };
    return Call(entry, traceText, body);
}

// A call on an axis: as OnHandle; a handle that is no open axis is refused, else body(card, axis) answers.
template <class Body>
uint32_t OnAxis(const char* entry, AcmHandle axis, std::initializer_list<std::string> args, Body body)
{
    return OnHandle(entry, axis, args, [&](CSimCard& c) -> uint32_t {
        // The handle is checked after tracing, so calls on bad handles are traced too, and a
        // forced error takes precedence over ACM_ERR_BAD_HANDLE.
        CSimAxis* a = OpenAxis(c, axis);
        if (!a)
            return ACM_ERR_BAD_HANDLE;
        return body(c, *a);
    });
}

// The command and the actual position: the machine position plus the axis's offset of that kind.
uint32_t SetPosition(const char* entry, AcmHandle axis, double position, double CSimAxis::*offset)
{
    return OnAxis(entry, axis, {Num(position)}, [&](CSimCard& c, CSimAxis& a) -> uint32_t {
        // The offset is chosen so that machine plus offset equals the given value now. At machine
        // 1000, setting 0 gives offset -1000. A running motion continues under the new offset.
        a.*offset = position - Settle(c, a);
        return ACM_OK;
    });
}

uint32_t GetPosition(const char* entry, AcmHandle axis, double* pPosition, double CSimAxis::*offset)
{
    return OnAxis(entry, axis, {}, [&](CSimCard& c, CSimAxis& a) -> uint32_t {
        // A null output pointer answers ACM_ERR_BAD_HANDLE, as in the other getters.
        if (!pPosition)
            return ACM_ERR_BAD_HANDLE;
        *pPosition = Settle(c, a) + a.*offset;
        return ACM_OK;
    });
}

}  // namespace

extern "C" {

uint32_t Acm_GetAvailableDevs(CAcmDevList* pList, uint32_t maxEntries, uint32_t* pCount)
{
    return Call("Acm_GetAvailableDevs", [&](CSimCard&) { return Num(maxEntries); }, [&](CSimCard& c) -> uint32_t {
        // pList may be null only together with maxEntries 0, and then *pCount is 0.
        if (!pCount || (!pList && maxEntries))
            return ACM_ERR_BAD_HANDLE;
        // At most maxEntries entries are written. With 3 devices and room for 2, *pCount is 2.
        uint32_t n = std::min(c.m_DeviceCount, maxEntries);
        for (uint32_t i = 0; i < n; ++i) {
            pList[i] = CAcmDevList{};
            pList[i].m_DeviceNum = kDeviceNum + i;
            std::snprintf(pList[i].m_DeviceName, sizeof pList[i].m_DeviceName, "PCI-1245L sim %u", i);
        }
        *pCount = n;
        return ACM_OK;
    });
}

uint32_t Acm_DevOpen(uint32_t deviceNum, AcmHandle* pDevice)
{
    return Call("Acm_DevOpen", [&](CSimCard&) { return Num(deviceNum); }, [&](CSimCard& c) -> uint32_t {
        if (!pDevice)
            return ACM_ERR_BAD_HANDLE;
        // Any device count above zero allows opening, but only the number kDeviceNum opens.
        if (c.m_DeviceCount == 0 || deviceNum != kDeviceNum)
            return ACM_ERR_NO_DEVICE;
        c.m_bDeviceOpen = true;
        *pDevice = &g_Device;
        return ACM_OK;
    });
}

uint32_t Acm_GetU32Property(AcmHandle handle, uint32_t property, uint32_t* pValue)
{
    return OnHandle("Acm_GetU32Property", handle, {Num(property)}, [&](CSimCard& c) -> uint32_t {
        if (handle != &g_Device || !c.m_bDeviceOpen || !pValue)
            return ACM_ERR_BAD_HANDLE;
        if (property != ACM_FT_DEV_AXES_COUNT)
            return ACM_ERR_BAD_PROPERTY;
        *pValue = c.m_AxisCount;
        return ACM_OK;
    });
}

uint32_t Acm_SetF64Property(AcmHandle handle, uint32_t property, double value)
{
    return OnHandle("Acm_SetF64Property", handle, {Num(property), Num(value)}, [&](CSimCard& c) -> uint32_t {
        // A motion already running keeps the profile it started with, so new speeds apply from the
        // next motion.
        if (CSimAxis* a = OpenAxis(c, handle)) {
            switch (property) {
            case ACM_PAR_AX_VEL_LOW: a->m_VelLow = value; return ACM_OK;
            case ACM_PAR_AX_VEL_HIGH: a->m_VelHigh = value; return ACM_OK;
            case ACM_PAR_AX_ACC: a->m_Acc = value; return ACM_OK;
            case ACM_PAR_AX_DEC: a->m_Dec = value; return ACM_OK;
            case ACM_PAR_AX_JERK: return value == 0 ? ACM_OK : ACM_ERR_BAD_PROPERTY;  // trapezoid only
            default: return ACM_ERR_BAD_PROPERTY;
            }
        }
        // Group properties in the group range are accepted and then ignored.
        for (const auto& g : c.m_Groups)
            if (handle == g.get())
                return property >= ACM_PAR_GP_VEL_LOW && property <= ACM_PAR_GP_JERK ? ACM_OK : ACM_ERR_BAD_PROPERTY;
        return ACM_ERR_BAD_HANDLE;
    });
}

uint32_t Acm_AxOpen(AcmHandle device, uint16_t axis, AcmHandle* pAxis)
{
    return OnHandle("Acm_AxOpen", device, {Num(axis)}, [&](CSimCard& c) -> uint32_t {
        if (device != &g_Device || !c.m_bDeviceOpen || !pAxis)
            return ACM_ERR_BAD_HANDLE;
        // Both bounds apply: the configured axis count and the size of the array.
        if (axis >= c.m_AxisCount || axis >= kMaxAxes)
            return ACM_ERR_BAD_AXIS;
        // Opening an axis that is already open returns the same handle.
        c.m_Axes[axis].m_bOpen = true;
        *pAxis = &c.m_Axes[axis];
        return ACM_OK;
    });
}

uint32_t Acm_DevLoadConfig(AcmHandle device, const char* path)
{
    return OnHandle("Acm_DevLoadConfig", device, {path ? path : ""}, [&](CSimCard& c) -> uint32_t {
        if (device != &g_Device || !c.m_bDeviceOpen || !path)
            return ACM_ERR_BAD_HANDLE;
        // On failure, the previous configuration name and machines are kept.
        if (!ReadConfig(c, path))
            return ACM_ERR_CONFIG;
        c.m_Config = path;
        return ACM_OK;
    });
}

uint32_t Acm_GpAddAxis(AcmHandle* pGroup, AcmHandle axis)
{
    return OnAxis("Acm_GpAddAxis", axis, {}, [&](CSimCard& c, CSimAxis& a) -> uint32_t {
        if (!pGroup)
            return ACM_ERR_BAD_HANDLE;
        // A null *pGroup creates a group and writes its handle back; a non-null one must name a
        // group made earlier.
        if (!*pGroup) {
            c.m_Groups.push_back(std::make_unique<CSimGroup>());
            *pGroup = c.m_Groups.back().get();
        }
        for (const auto& g : c.m_Groups)
            if (*pGroup == g.get()) {
                g->m_Axes.push_back(&a);
                return ACM_OK;
            }
        return ACM_ERR_BAD_HANDLE;
    });
}

uint32_t Acm_GpGetState(AcmHandle group, uint16_t* pState)
{
    return OnHandle("Acm_GpGetState", group, {}, [&](CSimCard& c) -> uint32_t {
        for (const auto& g : c.m_Groups)
            if (group == g.get() && pState) {
                *pState = ACM_STA_READY;
                // The group reads moving while any member moves and ready otherwise, including
                // when a member is in error stop.
                for (CSimAxis* a : g->m_Axes) {
                    Settle(c, *a);
                    if (a->m_bMoving)
                        *pState = ACM_STA_MOVING;
                }
                return ACM_OK;
            }
        return ACM_ERR_BAD_HANDLE;
    });
}

uint32_t Acm_AxSetSvOn(AcmHandle axis, uint32_t on)
{
    return OnAxis("Acm_AxSetSvOn", axis, {Num(on)}, [&](CSimCard&, CSimAxis& a) -> uint32_t {
        // The servo flag is only stored; StartMotion does not check it.
        a.m_bSvOn = on != 0;
        return ACM_OK;
    });
}

uint32_t Acm_AxGetState(AcmHandle axis, uint16_t* pState)
{
    return OnAxis("Acm_AxGetState", axis, {}, [&](CSimCard& c, CSimAxis& a) -> uint32_t {
        if (!pState)
            return ACM_ERR_BAD_HANDLE;
        // Settling first turns a finished motion into its end state before the state is reported.
        Settle(c, a);
        *pState = a.m_State;
        return ACM_OK;
    });
}

uint32_t Acm_AxSetCmdPosition(AcmHandle axis, double position)
{
    return SetPosition("Acm_AxSetCmdPosition", axis, position, &CSimAxis::m_CmdOffset);
}

uint32_t Acm_AxGetCmdPosition(AcmHandle axis, double* pPosition)
{
    return GetPosition("Acm_AxGetCmdPosition", axis, pPosition, &CSimAxis::m_CmdOffset);
}

uint32_t Acm_AxSetActualPosition(AcmHandle axis, double position)
{
    return SetPosition("Acm_AxSetActualPosition", axis, position, &CSimAxis::m_ActOffset);
}

uint32_t Acm_AxGetActualPosition(AcmHandle axis, double* pPosition)
{
    return GetPosition("Acm_AxGetActualPosition", axis, pPosition, &CSimAxis::m_ActOffset);
}

uint32_t Acm_AxMoveAbs(AcmHandle axis, double position)
{
    return OnAxis("Acm_AxMoveAbs", axis, {Num(position)}, [&](CSimCard& c, CSimAxis& a) {
        // The command position is machine plus m_CmdOffset, so the machine target is position
        // minus the offset: offset -1000 and position 500 give machine 1500.
        return StartMotion(c, a, position - a.m_CmdOffset, false, false);
    });
}

uint32_t Acm_AxHome(AcmHandle axis, uint32_t mode, uint32_t direction)
{
    return OnAxis("Acm_AxHome", axis, {Num(mode), Num(direction)}, [&](CSimCard& c, CSimAxis& a) {
        double pos = Settle(c, a);
        double home = a.m_Machine.m_Home;
        // mode appears in the trace but is not used otherwise.
        bool bPositive = direction != 0;
        // Home counts as ahead when it lies in the chosen direction or under the axis. With home
        // 0, pos -500 and direction 1, it is ahead.
        bool bHomeAhead = bPositive ? home >= pos : home <= pos;
        // Without a home switch ahead the axis runs on until a limit switch stops it.
        double target = bHomeAhead ? home : (bPositive ? a.m_Machine.m_PosLimit : a.m_Machine.m_NegLimit) * 2;
        // bHomeAhead tells StartMotion that reaching the target means reaching home, which ends
        // ready with the offsets zeroed.
        return StartMotion(c, a, target, true, bHomeAhead);
    });
}

uint32_t Acm_AxStopDec(AcmHandle axis)
{
    return OnAxis("Acm_AxStopDec", axis, {}, [&](CSimCard& c, CSimAxis& a) -> uint32_t {
        // The axis stops at once where it is, without a deceleration ramp, and reads ready even if
        // it was heading for a switch.
        a.m_Pos = Settle(c, a);
        if (a.m_bMoving) {
            a.m_bMoving = false;
            a.m_bHoming = false;
            a.m_State = ACM_STA_READY;
        }
        return ACM_OK;
    });
}

uint32_t Acm_AxResetError(AcmHandle axis)
{
    return OnAxis("Acm_AxResetError", axis, {}, [&](CSimCard& c, CSimAxis& a) -> uint32_t {
        // Settling first lets a motion that has just reached its switch count as error stop, so
        // this call resets it. An axis still moving is left as it is.
        Settle(c, a);
        if (a.m_State == ACM_STA_ERROR_STOP) {
            a.m_State = ACM_STA_READY;
            a.m_bHoming = false;
        }
        return ACM_OK;
    });
}

uint32_t Acm_AxDiGetBit(AcmHandle axis, uint16_t bit, uint8_t* pValue)
{
    return OnAxis("Acm_AxDiGetBit", axis, {Num(bit)}, [&](CSimCard&, CSimAxis& a) -> uint32_t {
        if (!pValue)
            return ACM_ERR_BAD_HANDLE;
        // There are eight inputs, bits 0 to 7 of the machine's m_Inputs.
        if (bit > 7)
            return ACM_ERR_BAD_BIT;
        *pValue = (a.m_Machine.m_Inputs >> bit) & 1;
        return ACM_OK;
    });
}

void AcmSim_Reset()
{
    Locked([](CSimCard& c) {
        c.m_DeviceCount = 1;
        c.m_AxisCount = 4;
        c.m_bDeviceOpen = false;
        for (CSimAxis& a : c.m_Axes)
            a = CSimAxis{};
        c.m_Groups.clear();
        c.m_Errors.clear();
        c.m_bTrace = true;
        c.m_Trace.clear();
        c.m_TraceStart = 0;
        c.m_Config.clear();
        c.m_pfnNowMs = nullptr;
        c.m_pTimeContext = nullptr;
    });
}

void AcmSim_SetTimeSource(double (*pfnNowMs)(void*), void* pContext)
{
    Locked([&](CSimCard& c) {
        c.m_pfnNowMs = pfnNowMs;
        c.m_pTimeContext = pContext;
    });
}

void AcmSim_SetDeviceCount(uint32_t count)
{
    Locked([&](CSimCard& c) { c.m_DeviceCount = count; });
}

void AcmSim_SetAxisCount(uint32_t count)
{
    Locked([&](CSimCard& c) { c.m_AxisCount = count; });
}

void AcmSim_SetMachine(uint32_t axis, const CAcmSimAxisMachine* pMachine)
{
    Locked([&](CSimCard& c) {
        if (axis < kMaxAxes && pMachine)
            c.m_Axes[axis].m_Machine = *pMachine;
    });
}

void AcmSim_SetMachinePosition(uint32_t axis, double position)
{
    Locked([&](CSimCard& c) {
        if (axis >= kMaxAxes)
            return;
        CSimAxis& a = c.m_Axes[axis];
        // The command position is kept: the offset is recomputed so the axis reads the same
        // command position at its new machine position. Any motion is dropped.
        double cmd = Settle(c, a) + a.m_CmdOffset;
        a.m_bMoving = false;
        a.m_Pos = position;
        a.m_CmdOffset = cmd - position;
    });
}

double AcmSim_GetMachinePosition(uint32_t axis)
{
    // An axis beyond the array reads 0.
    return Locked([&](CSimCard& c) { return axis < kMaxAxes ? Settle(c, c.m_Axes[axis]) : 0; });
}

void AcmSim_SetError(const char* entryPoint, uint32_t code)
{
    Locked([&](CSimCard& c) {
        if (!entryPoint)
            return;
        // Code 0 removes the entry, so the entry point answers normally again.
        if (code)
            c.m_Errors[entryPoint] = code;
        else
            c.m_Errors.erase(entryPoint);
    });
}

void AcmSim_SetTraceEnabled(int32_t bEnabled)
{
    Locked([&](CSimCard& c) { c.m_bTrace = bEnabled != 0; });
}

size_t AcmSim_GetTraceCount()
{
    return Locked([](CSimCard& c) { return c.m_Trace.size(); });
}

int32_t AcmSim_GetTraceEntry(size_t index, char* pBuffer, size_t size)
{
    return Locked([&](CSimCard& c) {
        if (index >= c.m_Trace.size() || !pBuffer || size == 0)
            return 0;
        // Index 0 is the oldest entry. The ring is read from m_TraceStart and wraps at the current
        // size, and m_TraceStart stays 0 until the trace is full.
        const std::string& text = c.m_Trace[(c.m_TraceStart + index) % c.m_Trace.size()];
        // snprintf writes at most size-1 characters and always terminates the buffer.
        std::snprintf(pBuffer, size, "%s", text.c_str());
        return 1;
    });
}

void AcmSim_ClearTrace()
{
    Locked([](CSimCard& c) {
        c.m_Trace.clear();
        c.m_TraceStart = 0;
    });
}

const char* AcmSim_GetLoadedConfig()
{
    // The pointer refers to the card's own string. It stays valid only until a later successful
    // Acm_DevLoadConfig or an AcmSim_Reset replaces that text.
    return Locked([](CSimCard& c) { return c.m_Config.c_str(); });
}
}
