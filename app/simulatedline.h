#pragma once
// The twin-track line composed as the program runs it on the simulated machine of the first use, for the line's
// tests and its benchmark: the sample machine's folder (scripts/sample-machine: motion card and platform in use,
// the camera's field of view, images and taught template, the record folder, the lasers' ports), the loader and
// track PLCs and the laser sources played by line_peers on pseudo-terminals, the simulated motion card, the PCI
// I/O card and the scan engine registered in the program folder, the placed workpieces rebuilt from a drawing of
// two locating circles and two squares, one product and one mark area.
// NOTE: the program's modules register once per process; a process composes one line. The caller installs the
// shared virtual clock and the UI services first and keeps them until Stop.
#include "production/tools/linepeers.h"

#include <cstdint>
#include <string>

class ICameraCtrl;
class CScriptedUiServices;

class CSimulatedLine {
public:
    // Into the program folder `dir` (installed already): the sample machine, a kept factory level, the scan
    // engine's registration, the peers' ports; starts the peers and installs the program's services. A caller that replaces one of them does so between Prepare and Start.
    void Prepare(const std::string& dir);
    // Starts the modules (the camera module with pCameraCtrl when given, else its own simulated control),
    // zeroes the platform, opens the camera (it loads the template), and makes the cutting program; the line's
    // positions are the sample machine's. False, with the reason in `error`, when the machine did not come up.
    bool Start(CScriptedUiServices& ui, ICameraCtrl* pCameraCtrl, std::string& error);
    // Both tracks full-automatic from the line-flow panel's start; a track that has produced `pieces` gets the
    // cycle stop, which ends its run after that piece's unload. True when both runs ended so within maxMs of
    // the clock.
    bool RunBothTracks(int pieces, int64_t maxMs);
    // Stops the modules and the peers.
    void Stop();

    CLinePeers& Peers() { return m_Peers; }
    // The folder the day's work record is written into (the sample machine's record folder).
    std::string RecordFolder() const { return m_Dir + "/Record"; }

private:
    std::string m_Dir;
    CLinePeers m_Peers;
};
