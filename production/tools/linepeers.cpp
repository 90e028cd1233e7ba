/*
 * Runs the line's serial peers on pseudo-terminals. One clock thread (Run) polls each peer's
 * master end, splits what arrives into line-ended frames, records each with its clock time, hands
 * it to the listener and then answers by the peer's rules. The loader's state word lives in
 * m_StateBits under m_Mutex: WD frames set and clear its bits, RD frames report it, and
 * AddStateBits and SetStateWord change it by hand. The tool writes the port table before Start.
 * Stop, which the destructor also runs, sets the stop flag and joins the thread.
 */
#include "production/tools/linepeers.h"

#include "platform/system/clock.h"
#include "platform/system/sharedclock.h"
#include "production/loaderframes.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <utility>

namespace {

// Reply waits at most this long, in steady time, for an answer to show up at the program's end,
// then returns anyway.
constexpr auto kReadableWait = std::chrono::milliseconds(500);  // real time for an answer to reach the port
// Highest port number ParseLinePeersArgs accepts; the lowest is 1.
constexpr int kMaxPort = 1024;

// Request words, the state bit that reports each done when its clear frame arrives, and the done bits of its
// track, which its set frame clears.
struct CRequestDone {
    const char* m_Word;
    unsigned m_Bit;
    unsigned m_TrackBits;
};
// Each track's mask holds both of its done bits. Track 1 owns 0x04 (loaded) and 0x40 (frame
// removed), so any new request of track 1 clears 0x04|0x40 = 0x44.
constexpr unsigned kTrack1Bits = 0x44, kTrack2Bits = 0x88;
// 0507 and 0509 belong to track 1, 0508 and 0510 to track 2. LoaderAnswer compares the WD frame's
// word with m_Word as text.
constexpr CRequestDone kRequestDone[] = {
    {"0507", 0x04, kTrack1Bits}, {"0508", 0x08, kTrack2Bits}, {"0509", 0x40, kTrack1Bits}, {"0510", 0x80, kTrack2Bits}};
// Words ReadStateWord reports whole. Their order decides which parts of another value are
// collected: 0xC0 contains 0x40 and 0x80 but none of the three combinations.
constexpr unsigned kKnownWords[] = {0x04, 0x08, 0x40, 0x80, 0x0C, 0x84, 0x48};

// Bytes waiting to be read at fd, as FIONREAD reports them; stays 0 when the ioctl fails, since n
// starts at 0.
int QueuedAt(int fd)
{
    int n = 0;
    ioctl(fd, FIONREAD, &n);
    return n;
}

// Whether the port's end holds input. NOTE: when it holds none, the look first waits for the bytes on their way
// through the pseudo-terminal to arrive, so "none" means that all bytes written before it have been read.
bool HasInputAt(int fd)
{
    pollfd pfd{fd, POLLIN, 0};
    return poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN);
}

// Four upper-case hex digits of the low 16 bits, e.g. 0x84 gives "0084".
std::string Word(unsigned bits)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", bits & 0xFFFF);
    return text;
}

}  // namespace

bool ParseLinePeersArgs(const std::vector<std::string>& args, CLinePeersArgs& out)
{
    // Parsing goes into a local copy, so out stays untouched on any failure.
    CLinePeersArgs parsed;
    const std::pair<const char*, int*> portOptions[] = {
        {"--track1", &parsed.m_Ports.m_Track1}, {"--track2", &parsed.m_Ports.m_Track2},
        {"--loader", &parsed.m_Ports.m_Loader}, {"--laser", &parsed.m_Ports.m_Laser},
        {"--laser532", &parsed.m_Ports.m_Laser532}};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // --unload-error is the only option without a value; every other option consumes the next
        // argument.
        if (arg == "--unload-error") {
            parsed.m_bUnloadError = true;
            continue;
        }
        // An option given as the last argument has no value.
        if (i + 1 >= args.size())
            return false;
        const std::string& value = args[++i];
        if (arg == "--dir") {
            parsed.m_Dir = value;
            continue;
        }
        // pPort stays null for an unknown option, which fails the check below.
        int* pPort = nullptr;
        for (const auto& [name, pTarget] : portOptions)
            if (arg == name)
                pPort = pTarget;
        const char* end = value.data() + value.size();
        // from_chars must consume the whole value, so "12x" fails at the x; "0", "-5" and "1025"
        // fail the range check. An option given twice keeps its last value.
        if (!pPort || std::from_chars(value.data(), end, *pPort).ptr != end || *pPort < 1 || *pPort > kMaxPort)
            return false;
    }
    if (parsed.m_Dir.empty())
        return false;
    out = parsed;
    return true;
}

CLinePeers::CLinePeers(const CLinePeerPorts& ports)
{
    // Each peer points at its own CPtyPair member, which is why the object cannot be copied. The
    // names here are what Answer dispatches on and what frames are recorded under.
    m_Peers = {{"track1", &m_Track1, ports.m_Track1, {}},
               {"track2", &m_Track2, ports.m_Track2, {}},
               {"loader", &m_Loader, ports.m_Loader, {}},
               {"laser", &m_Laser, ports.m_Laser, {}},
               {"laser532", &m_Laser532, ports.m_Laser532, {}}};
}

CLinePeers::~CLinePeers() { Stop(); }

std::vector<std::string> CLinePeers::ComPortLines() const
{
    std::vector<std::string> lines;
    for (const CPeer& peer : m_Peers)
        lines.push_back("COM" + std::to_string(peer.m_Port) + "=" + peer.m_pPty->SlavePath());
    return lines;
}

bool CLinePeers::WriteComPorts(const std::string& folder) const
{
    const std::string path = folder + "/ComPorts.txt";
    std::vector<std::string> kept;
    {
        std::ifstream in(path);
        std::string line;
        // A missing file reads as empty, so the rewritten file then holds only the peers' lines.
        while (std::getline(in, line)) {
            bool bOurs = false;
            for (const CPeer& peer : m_Peers)
                bOurs = bOurs || line.rfind("COM" + std::to_string(peer.m_Port) + "=", 0) == 0;
            if (!bOurs && !line.empty())
                kept.push_back(line);
        }
    }
    // Truncates the file in place, then writes the kept lines before the peers' lines. The result
    // only tells whether the stream is still good after writing.
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : kept)
        out << line << "\n";
    for (const std::string& line : ComPortLines())
        out << line << "\n";
    return bool(out);
}

void CLinePeers::Start()
{
    // Reset before the thread starts, so a Start after a Stop runs again.
    m_bStop = false;
    m_Thread = StartClockThread([this] { Run(); });
}

void CLinePeers::Stop()
{
    // Run checks the flag once per round, so the thread ends after at most one more pass and one
    // idle tick.
    m_bStop = true;
    JoinOnClock(m_Thread);
}

void CLinePeers::AddStateBits(unsigned bits)
{
    std::lock_guard lock(m_Mutex);
    m_StateBits |= bits;
}

void CLinePeers::SetStateWord(unsigned word)
{
    std::lock_guard lock(m_Mutex);
    m_StateBits = word;
}

std::vector<CPeerFrame> CLinePeers::Frames() const
{
    std::lock_guard lock(m_Mutex);
    // Returns a copy taken under the lock, so callers can read it while the thread keeps
    // recording.
    return m_Frames;
}

std::vector<std::string> CLinePeers::FramesOf(const std::string& peer) const
{
    std::vector<std::string> out;
    for (const CPeerFrame& frame : Frames())
        if (frame.m_Peer == peer)
            out.push_back(frame.m_Bytes);
    return out;
}

void CLinePeers::Run()
{
    // A round that read from any peer loops again at once. Only a round with nothing read idles,
    // so a burst of frames is drained without any clock time passing.
    while (!m_bStop) {
        bool bAny = false;
        for (CPeer& peer : m_Peers)
            bAny = PumpPeer(peer) || bAny;
        if (!bAny)
            Idle();
    }
}

void CLinePeers::Idle()
{
    // On the shared virtual clock the peer waits in virtual time; on any other clock in real time.
    if (dynamic_cast<CSharedVirtualClock*>(&GetClock()))
        GetClock().SleepMs(kTickMs);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
}

bool CLinePeers::PumpPeer(CPeer& peer)
{
    // Non-blocking look. At most 512 bytes are read per call; the rest waits for the next round.
    pollfd pfd{peer.m_pPty->Master(), POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & POLLIN))
        return false;
    char buf[512];
    const ssize_t n = read(peer.m_pPty->Master(), buf, sizeof buf);
    if (n <= 0)
        return false;
    peer.m_Partial.append(buf, size_t(n));
    // Frames end at '\n', and bytes after the last '\n' stay in m_Partial. For example, "?D\r\n?"
    // yields the frame "?D" and keeps "?".
    for (size_t lf = peer.m_Partial.find('\n'); lf != std::string::npos; lf = peer.m_Partial.find('\n')) {
        std::string frame = peer.m_Partial.substr(0, lf);
        peer.m_Partial.erase(0, lf + 1);
        if (!frame.empty() && frame.back() == '\r')
            frame.pop_back();
        HandleFrame(peer, frame);
    }
    return true;
}

void CLinePeers::HandleFrame(CPeer& peer, const std::string& frame)
{
    // The record is stored and the listener copied under the lock, but the listener runs outside
    // it, so a listener that calls Frames() does not deadlock on the non-recursive mutex.
    CPeerFrame record{peer.m_Name, frame, GetClock().NowMs()};
    std::function<void(const CPeerFrame&)> listener;
    {
        std::lock_guard lock(m_Mutex);
        m_Frames.push_back(record);
        listener = m_Listener;
    }
    if (listener)
        listener(record);
    // Silent only stops the answers; the frame is still recorded and passed to the listener.
    if (m_bSilent)
        return;
    const std::string answer = Answer(peer.m_Name, frame);
    if (!answer.empty())
        Reply(*peer.m_pPty, answer);
}

std::string CLinePeers::Answer(const std::string& peer, const std::string& frame)
{
    if (peer == "loader")
        return LoaderAnswer(frame);
    if (peer == "laser")
        return frame == "?D" ? "1\r\n" : "";
    if (peer == "laser532")
        return {};
    // Any other name, here track1 and track2, goes to TrackAnswer.
    return TrackAnswer(peer, frame);
}

std::string CLinePeers::LoaderAnswer(const std::string& frame)
{
    // Only prefixes are checked; the rest of the frame is not validated.
    if (frame.rfind("@00SC", 0) == 0)
        return MonitorModeAnswer() + "\r";
    if (frame.rfind("@00RD", 0) == 0)
        return StateAnswer(ReadStateWord()) + "\r";
    if (frame.rfind("@00WD", 0) != 0)
        return {};
    // "@00WD" + word + data + FCS + "*"; a frame cut short clears nothing.
    const std::string word = frame.substr(5, 4);
    // Data "0000" marks the clear frame, which sets the request's done bit. Any other data, or
    // fewer than 13 characters, counts as the set frame. For @00WD05070000…, bits |= 0x04; with
    // other data, bits &= ~0x44.
    const bool bClear = frame.size() >= 13 && frame.compare(9, 4, "0000") == 0;
    std::lock_guard lock(m_Mutex);
    // 0506 clears every bit, including those added by hand.
    if (word == "0506")
        m_StateBits = 0;
    for (const CRequestDone& done : kRequestDone) {
        if (word != done.m_Word)
            continue;
        if (bClear)
            m_StateBits |= done.m_Bit;
        else
            m_StateBits &= ~done.m_TrackBits;
    }
    // Every WD frame gets the same acknowledgement, whether or not its word is known.
    return MakeHostLinkFrame("WD", "00") + "\r";
}

std::string CLinePeers::TrackAnswer(const std::string& peer, const std::string& frame)
{
    // Any name other than track1 uses code '4'.
    const char code = peer == "track1" ? '3' : '4';
    // Only the exact unload frame is answered.
    if (frame != std::string("$(KQ") + code + ")#")
        return {};
    return std::string("$(KQ") + code + (m_bUnloadFails ? "E)#" : "D1)#");
}

std::string CLinePeers::ReadStateWord()
{
    std::lock_guard lock(m_Mutex);
    std::vector<unsigned> parts;
    for (unsigned word : kKnownWords) {
        // An exact match is reported at once. Otherwise every known word fully contained in the
        // bits is collected, in kKnownWords order.
        if (m_StateBits == word)
            return Word(word);
        if ((m_StateBits & word) == word)
            parts.push_back(word);
    }
    // With no known part, the raw low 16 bits are reported, e.g. 0x01 gives "0001".
    if (parts.empty())
        return Word(m_StateBits);
    // Parts come in turn: 0xC0 reads as 0040, 0080, 0040 and so on. m_PartTurn is shared by all
    // values and only grows, so the first part reported for a new value depends on earlier reads.
    return Word(parts[m_PartTurn++ % parts.size()]);
}

void CLinePeers::Reply(const CPtyPair& pty, const std::string& bytes)
{
    // The queue is counted before writing, so the loop below can tell when all of this answer's
    // bytes sit on top of what was already queued.
    const int before = QueuedAt(pty.SlaveFd());
    pty.WriteMaster(bytes);
    // Done once the answer is readable at the program's end, or the program has already read it (a program
    // thread awake at the same clock time may read while the answer is on its way).
    const auto start = std::chrono::steady_clock::now();
    // Polls every 100 µs in real time rather than on the program clock, so the wait costs no
    // virtual time.
    while (HasInputAt(pty.SlaveFd()) && QueuedAt(pty.SlaveFd()) < before + int(bytes.size()) &&
           std::chrono::steady_clock::now() - start < kReadableWait)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}
