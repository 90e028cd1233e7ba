#pragma once
// Entry points of the motion-card library (libADVMOT.so), which callers load by name and reach through
// dlsym. Every call answers an error code, 0 meaning success. Positions are in pulses, velocities in
// pulses/s, accelerations in pulses/s². The simulated library also exports the AcmSim_* calls that tests,
// benchmarks and previews use.
#include <cstddef>
#include <cstdint>

// Axis states (Acm_AxGetState, Acm_GpGetState).
enum EAcmAxisState : uint16_t {
    ACM_STA_DISABLE = 0,
    ACM_STA_READY = 1,
    ACM_STA_STOPPING = 2,
    ACM_STA_ERROR_STOP = 3,  // stopped by a limit switch; until Acm_AxResetError only a move off the switch
    ACM_STA_HOMING = 4,
    ACM_STA_MOVING = 5,
};

// Calls the simulated library's trace keeps.
constexpr size_t ACM_SIM_TRACE_CAPACITY = 65536;

// Error codes of the simulated library.
enum EAcmError : uint32_t {
    ACM_OK = 0,
    ACM_ERR_NO_DEVICE = 0x80000001,
    ACM_ERR_BAD_HANDLE = 0x80000002,
    ACM_ERR_BAD_AXIS = 0x80000003,
    ACM_ERR_BAD_PROPERTY = 0x80000004,
    ACM_ERR_ERROR_STOP = 0x80000005,
    ACM_ERR_BUSY = 0x80000006,
    ACM_ERR_BAD_PROFILE = 0x80000007,
    ACM_ERR_CONFIG = 0x80000008,
    ACM_ERR_BAD_BIT = 0x80000009,
};

// Properties (Acm_GetU32Property, Acm_SetF64Property).
enum EAcmProperty : uint32_t {
    ACM_FT_DEV_AXES_COUNT = 1,
    ACM_PAR_AX_VEL_LOW = 401,
    ACM_PAR_AX_VEL_HIGH = 402,
    ACM_PAR_AX_ACC = 403,
    ACM_PAR_AX_DEC = 404,
    ACM_PAR_AX_JERK = 405,
    ACM_PAR_GP_VEL_LOW = 701,
    ACM_PAR_GP_VEL_HIGH = 702,
    ACM_PAR_GP_ACC = 703,
    ACM_PAR_GP_DEC = 704,
    ACM_PAR_GP_JERK = 705,
};

struct CAcmDevList {
    uint32_t m_DeviceNum;
    char m_DeviceName[50];
    int16_t m_NumofSubdevice;
};

using AcmHandle = void*;

extern "C" {
uint32_t Acm_GetAvailableDevs(CAcmDevList* pList, uint32_t maxEntries, uint32_t* pCount);
uint32_t Acm_DevOpen(uint32_t deviceNum, AcmHandle* pDevice);
uint32_t Acm_GetU32Property(AcmHandle handle, uint32_t property, uint32_t* pValue);
uint32_t Acm_SetF64Property(AcmHandle handle, uint32_t property, double value);
uint32_t Acm_AxOpen(AcmHandle device, uint16_t axis, AcmHandle* pAxis);
uint32_t Acm_DevLoadConfig(AcmHandle device, const char* path);
uint32_t Acm_GpAddAxis(AcmHandle* pGroup, AcmHandle axis);
uint32_t Acm_GpGetState(AcmHandle group, uint16_t* pState);
uint32_t Acm_AxSetSvOn(AcmHandle axis, uint32_t on);
uint32_t Acm_AxGetState(AcmHandle axis, uint16_t* pState);
uint32_t Acm_AxSetCmdPosition(AcmHandle axis, double position);
uint32_t Acm_AxGetCmdPosition(AcmHandle axis, double* pPosition);
uint32_t Acm_AxSetActualPosition(AcmHandle axis, double position);
uint32_t Acm_AxGetActualPosition(AcmHandle axis, double* pPosition);
uint32_t Acm_AxMoveAbs(AcmHandle axis, double position);
// Homing: runs towards the home switch (direction 1 positive, 0 negative); the position there becomes 0.
uint32_t Acm_AxHome(AcmHandle axis, uint32_t mode, uint32_t direction);
uint32_t Acm_AxStopDec(AcmHandle axis);
uint32_t Acm_AxResetError(AcmHandle axis);
uint32_t Acm_AxDiGetBit(AcmHandle axis, uint16_t bit, uint8_t* pValue);

// ---- Simulated card only ----
// The machine around one axis, in machine pulses (the command position counts from the same zero until
// it is overwritten).
struct CAcmSimAxisMachine {
    double m_PosLimit;    // the positive limit switch
    double m_NegLimit;    // the negative limit switch
    double m_Home;        // the home switch
    uint8_t m_Inputs;     // digital inputs, bit n = input n
};

// Power-on state: one device with 4 axes, nothing open, the default machine (limits ±200000, home 0, inputs
// 0), every axis at machine 0, no failures, trace on and empty, time from CLOCK_MONOTONIC.
void AcmSim_Reset();
// The time source in milliseconds (null restores CLOCK_MONOTONIC).
void AcmSim_SetTimeSource(double (*pfnNowMs)(void*), void* pContext);
void AcmSim_SetDeviceCount(uint32_t count);
void AcmSim_SetAxisCount(uint32_t count);
void AcmSim_SetMachine(uint32_t axis, const CAcmSimAxisMachine* pMachine);
// Puts the axis at a machine position (standing still).
void AcmSim_SetMachinePosition(uint32_t axis, double position);
double AcmSim_GetMachinePosition(uint32_t axis);
// Makes every later call of the named entry point answer the code (0 clears it).
void AcmSim_SetError(const char* entryPoint, uint32_t code);
// The call trace: one text per call, "<entry> <arguments>" (axes as "ax<n>"). It keeps the latest
// ACM_SIM_TRACE_CAPACITY calls, oldest first: a card polled for hours does not grow it without bound.
void AcmSim_SetTraceEnabled(int32_t bEnabled);
size_t AcmSim_GetTraceCount();
// Copies entry i into the buffer (truncated, always terminated); non-zero when the entry exists.
int32_t AcmSim_GetTraceEntry(size_t index, char* pBuffer, size_t size);
void AcmSim_ClearTrace();
// The configuration file last loaded, or an empty text.
const char* AcmSim_GetLoadedConfig();
}
