#pragma once
// Stand-ins for the serial peers of the twin-track line's program on pseudo-terminals: the loader PLC (Host Link),
// the two track PLCs and the two laser sources. Each peer reads what the program writes, records every frame with
// the clock time it arrived and answers as its device would:
//  - loader: "@00SC..." -> "@00SC0050*"; "@00RD..." -> "@00RD00" + state word + FCS + "*"; each "@00WD..." ->
//    "@00WD0053*". The clear frame of a load or frame-removal request sets the state bit that reports it done
//    (0004/0008 loaded, 0040/0080 frame removed); the bit stays, as a word of the PLC's memory does, until the
//    set frame of its track's next request or the reset of all requests, so an answer that reaches the program
//    too late is given again on its next read. A read reports the word the program knows for the bits set (a
//    single bit or one of 000C, 0084, 0048); bits of no such word (00C0) are reported a known part at a time,
//    in turn.
//  - track PLC: an unload frame ("$(KQ3)#" on track 1, "$(KQ4)#" on track 2) is answered "$(KQ3D1)#" or
//    "$(KQ4D1)#", or "$(KQ3E)#"/"$(KQ4E)#" while the unloader is set to fail.
//  - cutting laser (Spectra-Physics): "?D" is answered "1" (emission on); its set-points are taken silently.
//  - 532 nm source: takes every command silently.
// A peer takes part in the program clock: it sleeps on it only when nothing waits to be read and its own answers
// are readable at the program's end (or read already), so the answers cost no virtual time.
#include "platform/system/tests/ptypair.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct CPeerFrame {
    std::string m_Peer;   // "loader", "track1", "track2", "laser", "laser532"
    std::string m_Bytes;  // the frame without its line end
    int64_t m_AtMs;       // clock time of arrival
};

// The COM port numbers the peers take: those of the line's settings and of the laser sources.
struct CLinePeerPorts {
    int m_Track1 = 1;
    int m_Track2 = 2;
    int m_Loader = 3;
    int m_Laser = 11;    // the cutting laser's "通信串口"
    int m_Laser532 = 4;  // the 532 nm source's "通信串口" (the sample machine's; track 2 has 2)
};

// The tool's command line: --dir FOLDER (required: the program folder whose ComPorts.txt maps the ports),
// --track1 N, --track2 N, --loader N, --laser N, --laser532 N (ports 1..1024), --unload-error.
struct CLinePeersArgs {
    std::string m_Dir;
    CLinePeerPorts m_Ports;
    bool m_bUnloadError = false;
};
// False for a missing --dir, an unknown argument, an option without its value or a port outside 1..1024.
bool ParseLinePeersArgs(const std::vector<std::string>& args, CLinePeersArgs& out);

class CLinePeers {
public:
    static constexpr int kTickMs = 10;

    explicit CLinePeers(const CLinePeerPorts& ports = {});
    ~CLinePeers();
    CLinePeers(const CLinePeers&) = delete;
    CLinePeers& operator=(const CLinePeers&) = delete;

    // Maps the peers' ports in <folder>/ComPorts.txt (other lines of the file stay); false when it cannot be
    // written (a folder that does not exist).
    bool WriteComPorts(const std::string& folder) const;
    // Starts the peers' thread (a thread of the installed clock).
    void Start();
    void Stop();

    // The loader's state word bits, or'ed in by hand (besides the automatic ones).
    void AddStateBits(unsigned bits);
    void SetStateWord(unsigned word);
    // The next unload answers report an unloader error.
    void SetUnloadFails(bool bFail) { m_bUnloadFails = bFail; }
    // Answers stop (a PLC that does not react).
    void SetSilent(bool bSilent) { m_bSilent = bSilent; }

    std::vector<CPeerFrame> Frames() const;
    std::vector<std::string> FramesOf(const std::string& peer) const;
    const CPtyPair& LoaderPty() const { return m_Loader; }
    const CPtyPair& TrackPty(int track) const { return track == 1 ? m_Track1 : m_Track2; }
    const CPtyPair& LaserPty() const { return m_Laser; }
    // "COMn=<device>" of each peer, as written into ComPorts.txt.
    std::vector<std::string> ComPortLines() const;
    // Called with each frame as it is recorded (the tool prints it).
    void SetFrameListener(std::function<void(const CPeerFrame&)> listener) { m_Listener = std::move(listener); }

private:
    struct CPeer {
        std::string m_Name;
        const CPtyPair* m_pPty;
        int m_Port;
        std::string m_Partial;
    };

    void Run();
    void Idle();
    bool PumpPeer(CPeer& peer);
    void HandleFrame(CPeer& peer, const std::string& frame);
    std::string LoaderAnswer(const std::string& frame);
    std::string TrackAnswer(const std::string& peer, const std::string& frame);
    std::string Answer(const std::string& peer, const std::string& frame);
    void Reply(const CPtyPair& pty, const std::string& bytes);
    std::string ReadStateWord();

    CPtyPair m_Track1, m_Track2, m_Loader, m_Laser, m_Laser532;
    std::vector<CPeer> m_Peers;
    mutable std::mutex m_Mutex;
    std::vector<CPeerFrame> m_Frames;
    unsigned m_StateBits = 0;
    size_t m_PartTurn = 0;  // which known part of an unknown state word the next read reports
    std::atomic<bool> m_bUnloadFails{false};
    std::atomic<bool> m_bSilent{false};
    std::atomic<bool> m_bStop{false};
    std::function<void(const CPeerFrame&)> m_Listener;
    std::thread m_Thread;
};
