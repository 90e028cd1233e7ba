#pragma once
// The start of one galvo marking job: one mark area's two polyline lists go through the scan engine, with
// pen 0 and the common flows' cut speed, on the PCI galvo card or, as the galvo settings choose, to the
// offline cards. The PCI I/O card (motion layer) and the cut speed (flows layer) come through the hooks
// below, which the higher layers install.
#include "marking/markworkservices.h"

#include <functional>

class CDorviVbDllMgr;

// What a job needs of the PCI I/O card. Without an installed hook the card counts as not open.
struct CPciCardHook {
    std::function<bool()> m_IsInit;                          // the card is open
    std::function<int(bool bFirstBank)> m_GetOutPortState;  // latch shadow of outputs 0-7 (true) or 8-15
};
// Installed once at start-up; an empty hook removes it.
void SetPciCardHook(CPciCardHook hook);

// The common flows' cut speed (mm/s), the mark speed of every job. Without it a job ends as an error before
// it reaches the engine. Null removes it.
void SetCutSpeedFunc(std::function<int()> func);

class CPciMark {
public:
    // One mark area's job on the calling thread (the command runner's): list A `repeat` times, then list B
    // once when it holds a polyline. Throws CExceptionMsg to end the job as an error; the engine object and
    // the thread's COM use end with the call either way.
    void StartMarkPci(const PolylineList& listA, const PolylineList& listB, int repeat);
    // Pen 0 becomes the current pen; its values and the cut speed go to the engine (Marking_para).
    void SetMarkParam(CDorviVbDllMgr& client);

private:
    // Closes the job as the set-up's card needs it.
    void EndJob(CDorviVbDllMgr& client);
};
