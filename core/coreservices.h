#pragma once
// What the core needs of the layers above it. The program installs its implementation before the modules
// start; until then (and in tests) the defaults hold.
#include <cstdint>

class CCoreServices {
public:
    virtual ~CCoreServices() = default;
    // Points of a full circle of the radius (mm). Default: the built-in density (DefaultCirclePtCnt).
    virtual int CirclePtCnt(double radius);
    // The last step of StartModules, after the logout (the program builds its font list there). Default: none.
    virtual void OnStartDone() {}
    // At exit, once the exit flag stops the work: waits until no work run and no track step works any more,
    // at most timeoutMs of the clock; false when work still runs then. A working state that the calling thread
    // holds is not waited for: it is the run that the exit's thread itself started and waits under (its end is
    // awaited there, CUiServices::WaitThreadEnd), given back only once the exit has returned. Default: nothing
    // works, true.
    virtual bool WaitWorkEnd(int64_t timeoutMs) { (void)timeoutMs; return true; }
    // The process ends with a worker still running, which may still drive the machine: the card's laser output
    // goes off, and no other thread reaches the card again before the process has ended; the wait for a card
    // that a hung worker holds is bounded, and the output then goes off without it. Default: nothing.
    virtual void HoldLaserOffToProcessEnd() {}
};

// Not owned; nullptr restores the defaults.
void SetCoreServices(CCoreServices* pServices);
CCoreServices& GetCoreServices();
