#pragma once
// One output of the card switched to its off level in the process's last moments: a fatal signal's handler,
// the terminate handler, an exit whose card lock a hung worker holds. It takes no lock and allocates nothing,
// and it writes through the card library's own byte entry points (a vendor library replaces the simulated one),
// so it is async-signal-safe as far as those are. Best effort: a thread holding the card lock may be in the
// middle of a paged access or of a latch update; the page register goes back to the resting page first, and the
// latch's other outputs keep the levels of their shadow.
#include "platform/ch365/ch365bus.h"
#include "platform/ch365/latchshadows.h"

class CCh365EmergencyOff {
public:
    // Normal context, once the card is open: the output (bit 0-7 of the latch) and a function that tells, when
    // asked, whether the output is off at the high level; written through `lib`, which lives as long as the
    // process (CCh365Bus::Load keeps it). pfnOffHigh must itself be async-signal-safe (read a flag, no lock).
    static void Arm(const CCh365Entries& lib, ECh365Latch latch, int bit, bool (*pfnOffHigh)());
    // Any context, a signal handler included: the output to its off level. Nothing before Arm, and nothing on a
    // thread interrupted inside a call of the card library (calling it again there could wait for the
    // library's own lock, held below the interrupted call, for ever).
    static void SwitchOff();
};
