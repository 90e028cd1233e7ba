#pragma once
// The start of one galvo marking job: one mark area's two polyline lists go through the scan engine, with
// pen 0 and the common flows' cut speed, on the PCI galvo card or, as the galvo settings choose, to the
// offline cards. The PCI I/O card (motion layer) and the cut speed (flows layer) come through the marking
// services.
#include "marking/markingservices.h"

class CDorviVbDllMgr;

class CPciMark {
public:
    // One mark area's job on the calling thread (the command runner's): list A `repeat` times, then list B
    // once when it holds a polyline. False when the operator's stop (the held Shift, the engine's stop question,
    // the program's exit) ended the job in the engine: the lists after it are not sent, and the area is not
    // marked whole, whether or not the key is still held. Throws CExceptionMsg to end the job as an error; the
    // engine object and the thread's COM use end with the call either way.
    bool StartMarkPci(const PolylineList& listA, const PolylineList& listB, int repeat);
    // Pen 0 becomes the current pen; its values and the cut speed go to the engine (Marking_para).
    void SetMarkParam(CDorviVbDllMgr& client);

private:
    // The lists of the job; false once the engine noted a stop on this thread.
    bool MarkLists(CDorviVbDllMgr& client, const PolylineList& listA, const PolylineList& listB, int repeat);
    // Closes the job as the set-up's card needs it.
    void EndJob(CDorviVbDllMgr& client);
};
