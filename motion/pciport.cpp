/*
 * Bit helpers for bits 0-7 of the card's latch and input bytes.
 */
#include "motion/pciport.h"

int SetBitOn(int value, int n) { return value | (1 << n); }

int SetBitOff(int value, int n) { return (value & ~(1 << n)) & 0xFF; }

bool IsBitOn(uint8_t byte, int n) { return n >= 0 && n <= 7 && ((byte >> n) & 1); }
