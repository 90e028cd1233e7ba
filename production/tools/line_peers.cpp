// line_peers: the loader and track PLCs of the twin-track line and the two laser sources on pseudo-terminals, for
// running the program without the line. Maps the ports in <folder>/ComPorts.txt and prints every frame it
// receives with its time.
//   line_peers --dir FOLDER [--track1 N] [--track2 N] [--loader N] [--laser N] [--laser532 N] [--unload-error]
#include "production/tools/linepeers.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t s_bQuit = 0;

void OnSignal(int) { s_bQuit = 1; }

}  // namespace

int main(int argc, char** argv)
{
    CLinePeersArgs args;
    if (!ParseLinePeersArgs(std::vector<std::string>(argv + 1, argv + argc), args)) {
        std::fprintf(stderr,
                     "usage: line_peers --dir FOLDER [--track1 N] [--track2 N] [--loader N] [--laser N] "
                     "[--laser532 N] [--unload-error]\n"
                     "  FOLDER is the program folder: its ComPorts.txt maps the ports to the peers' terminals\n");
        return 2;
    }
    CLinePeers peers(args.m_Ports);
    if (!peers.WriteComPorts(args.m_Dir)) {
        std::fprintf(stderr, "cannot write %s/ComPorts.txt\n", args.m_Dir.c_str());
        return 1;
    }
    peers.SetUnloadFails(args.m_bUnloadError);
    peers.SetFrameListener([](const CPeerFrame& frame) {
        std::printf("%10lld ms  %-8s  %s\n", static_cast<long long>(frame.m_AtMs), frame.m_Peer.c_str(),
                    frame.m_Bytes.c_str());
        std::fflush(stdout);
    });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    for (const std::string& line : peers.ComPortLines())
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    peers.Start();
    while (!s_bQuit)
        pause();
    peers.Stop();
    return 0;
}
