// Round trip of 8 bytes through the serial port to an echo device on a pseudo-terminal: the port's Write,
// then Read (or ReadString) until the 8 bytes are back. Anchor, on the same pair in the same run: a plain
// termios write / poll / read loop on the slave device.
#include "marking/commportclass.h"
#include "platform/system/fileio.h"
#include "platform/system/tests/ptypair.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace {

constexpr int kPort = 7;
constexpr int kBytes = 8;

// The echo device on the master side, and "COM 7" mapped to its slave in a temporary program folder.
class CEchoDevice {
public:
    CEchoDevice()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dorvi-bench-XXXXXX").string();
        m_Dir = mkdtemp(pattern.data());
        SetProgramDir(m_Dir);
        std::string table = "COM" + std::to_string(kPort) + "=" + m_Pty.SlavePath() + "\n";
        WriteFileAtomic(m_Dir + "/ComPorts.txt", std::vector<uint8_t>(table.begin(), table.end()));
        m_Thread = std::thread([this] { Echo(); });
    }
    ~CEchoDevice()
    {
        m_bStop = true;
        m_Thread.join();
        std::filesystem::remove_all(m_Dir);
    }
    const std::string& SlavePath() const { return m_Pty.SlavePath(); }

private:
    void Echo()
    {
        char buf[256];
        while (!m_bStop) {
            pollfd pfd{m_Pty.Master(), POLLIN, 0};
            if (poll(&pfd, 1, 20) <= 0)
                continue;
            ssize_t n = read(m_Pty.Master(), buf, sizeof buf);
            if (n > 0 && write(m_Pty.Master(), buf, n) != n)
                std::fprintf(stderr, "echo write failed\n");
        }
    }

    CPtyPair m_Pty;  // the slave side held open: no hang-up between benchmarks
    std::string m_Dir;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

CEchoDevice& GetEchoDevice()
{
    static CEchoDevice s_Device;
    return s_Device;
}

const char kMessage[kBytes + 1] = "DORVI-08";

void PlainTermiosRoundTrip(benchmark::State& state)
{
    int fd = open(GetEchoDevice().SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(fd, TCSANOW, &tio);
    tcflush(fd, TCIOFLUSH);
    char buf[64];
    for (auto _ : state) {
        if (write(fd, kMessage, kBytes) != kBytes)
            state.SkipWithError("write failed");
        int got = 0;
        while (got < kBytes) {
            pollfd pfd{fd, POLLIN, 0};
            poll(&pfd, 1, 1000);
            ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0)
                got += static_cast<int>(n);
        }
        benchmark::DoNotOptimize(buf);
    }
    close(fd);
}

void CommPortWriteRead(benchmark::State& state)
{
    GetEchoDevice();
    CCommPortMgr port;
    if (!port.Open(kPort, 9600)) {
        state.SkipWithError("port did not open");
        return;
    }
    char buf[64];
    for (auto _ : state) {
        port.Write(kMessage, kBytes);
        int got = 0;
        while (got < kBytes)
            got += port.Read(buf + got, kBytes - got);
        benchmark::DoNotOptimize(buf);
    }
}

void CommPortWriteReadString(benchmark::State& state)
{
    GetEchoDevice();
    CCommPortMgr port;
    if (!port.Open(kPort, 9600)) {
        state.SkipWithError("port did not open");
        return;
    }
    for (auto _ : state) {
        port.Write(kMessage, kBytes);
        size_t got = 0;
        while (got < kBytes)
            got += port.ReadString().size();
        benchmark::DoNotOptimize(got);
    }
}

}  // namespace

BENCHMARK(PlainTermiosRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CommPortWriteRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CommPortWriteReadString)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();
