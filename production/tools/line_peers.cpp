// line_peers: the loader and track PLCs of the twin-track line and the two laser sources on pseudo-terminals, for
// running the program without the line. Maps the ports in <folder>/ComPorts.txt, prints every frame it
// receives with its time, and when it ends (SIGINT, SIGTERM or SIGHUP) puts ComPorts.txt back as it found it.
//   line_peers --dir FOLDER [--track1 N] [--track2 N] [--loader N] [--laser N] [--laser532 N] [--unload-error]
#include "core/filemgr.h"
#include "production/tools/linepeers.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

// The port table's bytes as the tool found them, or none when there was no file; false when a file is there
// but cannot be read (the tool would not know what to put back).
bool ReadFoundTable(const std::string& path, std::optional<std::vector<uint8_t>>& found)
{
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found) {
        found.reset();
        return true;
    }
    std::vector<uint8_t> bytes;
    if (!CFileMgr().ReadFileBytes(path, bytes))
        return false;
    found = std::move(bytes);
    return true;
}

// The next start of the program maps no port to a terminal that ended with the tool.
bool PutBackTable(const std::string& path, const std::optional<std::vector<uint8_t>>& found)
{
    if (found)
        return CFileMgr().WriteFileAtomic(path, *found);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv)
{
    // The ending signals are taken by sigwait below: blocked before any thread starts, none of them ends the
    // process before the table is put back.
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    CLinePeersArgs args;
    if (!ParseLinePeersArgs(std::vector<std::string>(argv + 1, argv + argc), args)) {
        std::fprintf(stderr,
                     "usage: line_peers --dir FOLDER [--track1 N] [--track2 N] [--loader N] [--laser N] "
                     "[--laser532 N] [--unload-error]\n"
                     "  FOLDER is the program folder: its ComPorts.txt maps the ports to the peers' terminals\n");
        return 2;
    }
    const std::string table = args.m_Dir + "/ComPorts.txt";
    std::optional<std::vector<uint8_t>> found;
    if (!ReadFoundTable(table, found)) {
        std::fprintf(stderr, "cannot read %s\n", table.c_str());
        return 1;
    }
    CLinePeers peers(args.m_Ports);
    if (!peers.WriteComPorts(args.m_Dir)) {
        PutBackTable(table, found);
        std::fprintf(stderr, "cannot write %s\n", table.c_str());
        return 1;
    }
    peers.SetUnloadFails(args.m_bUnloadError);
    peers.SetFrameListener([](const CPeerFrame& frame) {
        std::printf("%10lld ms  %-8s  %s\n", static_cast<long long>(frame.m_AtMs), frame.m_Peer.c_str(),
                    frame.m_Bytes.c_str());
        std::fflush(stdout);
    });
    for (const std::string& line : peers.ComPortLines())
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    peers.Start();
    int signal = 0;
    sigwait(&ending, &signal);
    peers.Stop();
    if (!PutBackTable(table, found)) {
        std::fprintf(stderr, "cannot put %s back as it was\n", table.c_str());
        return 1;
    }
    return 0;
}
