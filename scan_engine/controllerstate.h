#pragma once
// What the engine keeps of the stand-alone controllers (part of the thread's engine state): the heads and
// their ports, the last command and answer, the program being built and the programs stored per head.
#include <array>
#include <cstdint>
#include <vector>

constexpr int kControllerHeads = 4;

// The `Marking_para` values stored with a head's program.
struct CHeadParameters {
    float ms = 0;
    float mms = 0;
    int32_t tof = 0, toh = 0, tcf = 0, tch = 0;
    double su = 0;
    float laserpower = 0;
    float laserfre = 0;
    int32_t dr_time = 0;
};

struct CControllerState {
    // Link: bit i set when head i + 1 is present.
    int32_t m_HeadMask = 0;
    int m_CurrentPort = -1;                    // head index of the port the next exchange uses
    std::array<uint8_t, 5> m_CommandBuffer{};  // always sent whole
    std::array<int16_t, 11> m_ReceiveBuffer{};
    // 0 nothing transferred, 1 a file transferred (or a stop or laser command sent), 2 run given.
    int32_t m_ControllerState = 0;

    // The program being built by `Marking_data`.
    std::vector<uint8_t> m_ProgramBuffer;
    int32_t m_ProgramLength = 0;
    int32_t m_DotCount = 0;
    int32_t m_DotCountPosition = 0;
    float m_LastPower = 0;
    float m_LastFrequency = 0;
    int32_t m_LastDrTime = 0;

    // Programs stored per head, and the controller's file table.
    std::array<std::vector<uint8_t>, kControllerHeads> m_HeadProgram;
    std::array<int32_t, kControllerHeads> m_HeadProgramLength{};
    std::array<CHeadParameters, kControllerHeads> m_HeadParameters{};
    std::array<int32_t, 256> m_FileAddressTable{};
};
