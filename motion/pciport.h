#pragma once
// The port record of the PCI digital I/O card and the bit helpers its users share.
#include <cstdint>

// A port of the card: 0-15, or -1 for none; inverted ports read and write the opposite level.
struct CPciPort {
    int m_Port = -1;
    bool m_bRev = false;
};

inline bool operator==(const CPciPort& a, const CPciPort& b) { return a.m_Port == b.m_Port && a.m_bRev == b.m_bRev; }

int SetBitOn(int value, int n);
// The low byte of the value with bit n cleared.
int SetBitOff(int value, int n);
// False for n outside 0..7.
bool IsBitOn(uint8_t byte, int n);
