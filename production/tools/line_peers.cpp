// line_peers: the loader and track PLCs of the twin-track line on pseudo-terminals, for running the program
// without the line. Writes the ports into <folder>/ComPorts.txt and prints every frame it receives with its time.
//   line_peers [--dir FOLDER] [--track1 N] [--track2 N] [--loader N] [--unload-error]
#include "production/tools/linepeers.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t s_bQuit = 0;

void OnSignal(int) { s_bQuit = 1; }

}  // namespace

int main(int argc, char** argv)
{
    std::string dir = ".";
    int ports[3] = {1, 2, 3};
    bool bUnloadError = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool bValue = i + 1 < argc;
        if (arg == "--dir" && bValue)
            dir = argv[++i];
        else if (arg == "--track1" && bValue)
            ports[0] = std::atoi(argv[++i]);
        else if (arg == "--track2" && bValue)
            ports[1] = std::atoi(argv[++i]);
        else if (arg == "--loader" && bValue)
            ports[2] = std::atoi(argv[++i]);
        else if (arg == "--unload-error")
            bUnloadError = true;
        else {
            std::fprintf(stderr, "usage: line_peers [--dir FOLDER] [--track1 N] [--track2 N] [--loader N] [--unload-error]\n");
            return 2;
        }
    }
    CLinePeers peers(ports[0], ports[1], ports[2]);
    if (!peers.WriteComPorts(dir)) {
        std::fprintf(stderr, "cannot write %s/ComPorts.txt\n", dir.c_str());
        return 1;
    }
    peers.SetUnloadFails(bUnloadError);
    peers.SetFrameListener([](const CPeerFrame& frame) {
        std::printf("%10lld ms  %-6s  %s\n", static_cast<long long>(frame.m_AtMs), frame.m_Peer.c_str(),
                    frame.m_Bytes.c_str());
        std::fflush(stdout);
    });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("COM%d=%s\nCOM%d=%s\nCOM%d=%s\n", ports[0], peers.TrackPty(1).SlavePath().c_str(), ports[1],
                peers.TrackPty(2).SlavePath().c_str(), ports[2], peers.LoaderPty().SlavePath().c_str());
    std::fflush(stdout);
    peers.Start();
    while (!s_bQuit)
        pause();
    peers.Stop();
    return 0;
}
