#include "app/fatalexit.h"
#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "app/tests/startupscenario.h"
#include "core/apppriority.h"
#include "core/appstart.h"
#include "core/authoritymgr.h"
#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/modulemgr.h"
#include "core/propertie.h"
#include "core/tests/tempdir.h"
#include "core/workerthreads.h"
#include "marking/mirror.h"
#include "motion/pcich365mgr.h"
#include "platform/ch365/ch365bus.h"
#include "platform/ch365/ch365dll.h"
#include "objects/fonttype.h"
#include "objects/objpline.h"
#include "platform/system/clock.h"
#include "platform/system/sharedclock.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

TEST(HeadlessStartup, ModulesStartInOrderWithDefaultsAndUserIsLoggedOut)
{
    RunStartupScenario([] {
        CTempDir dir;
        InstallProgramServices();
        InstallModuleLists();
        StartModules();
        ASSERT_NE(g_pLogMgr, nullptr);
        const std::vector<CModule*>& modules = g_ModuleDeviceMgr.GetModules();
        ASSERT_GE(modules.size(), 3u);
        EXPECT_EQ(modules[0], g_pLogMgr);
        EXPECT_EQ(modules[1], g_pAuthorityMgr);
        EXPECT_EQ(modules[2], g_pAppPriorityMgr);
        EXPECT_FALSE(g_pAuthorityMgr->IsLogin());
        EXPECT_FALSE(g_pAppPriorityMgr->m_bGetHighestPriority);
        // The save list holds every parameter of the registered modules, twice (start-up and collection).
        EXPECT_GE(g_DevicePropertieMap.GetSaveListSize(), 2u * 7u);
        EXPECT_FALSE(g_DevicePropertieMap.IsCollectMode());
        // The first start writes no parameter file and an empty Result.txt.
        EXPECT_FALSE(CFileMgr().IsDirExist(dir.File("Parameter")));
        EXPECT_TRUE(CFileMgr().IsFileExist(dir.File("Result.txt")));
        GetLog().Log("started", 0);
        std::vector<uint8_t> debug = dir.ReadBytes("Debug.txt");
        std::string tail = "started\r\n";
        ASSERT_GE(debug.size(), tail.size());
        EXPECT_EQ(std::string(debug.end() - tail.size(), debug.end()), tail);
    });
}

TEST(HeadlessStartup, AutoFactoryKeepsFactoryLevel)
{
    RunStartupScenario([] {
        CTempDir dir;
        dir.WriteBytes("Parameter/AuthorityMgr/m_AutoFactory.var", {1});
        InstallProgramServices();
        InstallModuleLists();
        StartModules();
        EXPECT_TRUE(g_pAuthorityMgr->IsAutoFactory());
        EXPECT_EQ(g_pAuthorityMgr->GetCurLevel(), 3);
    });
}

// The program's modules started in `dir` without serial devices: the line's frames at exit go nowhere and cost
// no send delay.
void StartWithoutSerialDevices(CTempDir& dir)
{
    const std::string ports = "COM1=none\nCOM2=none\nCOM3=none\n";
    dir.WriteBytes("ComPorts.txt", std::vector<uint8_t>(ports.begin(), ports.end()));
    InstallProgramServices();
    InstallModuleLists();
    StartModules();
}

TEST(HeadlessStartup, StopSetsTheExitFlagAndEndsTheLog)
{
    RunStartupScenario([] {
        CTempDir dir;
        CSharedVirtualClock clock;
        SetClock(&clock);
        StartWithoutSerialDevices(dir);
        const int64_t start = clock.NowMs();
        StopModules();
        EXPECT_TRUE(g_bAppExit);
        // The line's reset (500 ms between the tracks' cancel frames), then the 2 s for the worker threads.
        EXPECT_EQ(clock.NowMs() - start, 2500);
        GetLog().Log("after exit", 0);
        std::vector<std::string> lines;
        CFileMgr().ReadFileLines(dir.File("Debug.txt"), lines);
        EXPECT_TRUE(lines.empty() || lines.back() != "after exit");
        SetClock(nullptr);
    });
}

// The PCI I/O card's laser output (port 7, on at the level the galvo settings give), as a galvo job drives it.
const CPciPort kLaserOutput{7, false};

void SwitchLaserOn() { g_pPciCh365Mgr->WritePortBit(kLaserOutput, !g_pMirror->GetLaserSwitch()); }

bool IsLaserOutputOn()
{
    return ((CH365Sim_GetRegister(0xFFDE) & 0x80) != 0) != g_pMirror->GetLaserSwitch();
}

// A job's laser output left on is switched off by the exit, once the work has ended.
TEST(HeadlessStartup, TheExitSwitchesTheCardsLaserOutputOff)
{
    RunStartupScenario([] {
        CTempDir dir;
        CSharedVirtualClock clock;
        SetClock(&clock);
        StartWithoutSerialDevices(dir);
        SwitchLaserOn();
        ASSERT_TRUE(IsLaserOutputOn());
        StopModules();
        EXPECT_FALSE(IsLaserOutputOn());
        SetClock(nullptr);
    });
}

// Switches of the laser output begun and done by a worker.
struct CSwitchCounts {
    std::atomic<int> m_Begun{0};
    std::atomic<int> m_Done{0};
};

bool IsInDebugLog(const std::string& line)
{
    std::vector<std::string> lines;
    CFileMgr().ReadFileLines(CFileMgr().GetFullFilePath("\\Debug.txt"), lines);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The program's services, printing for the test, once the process has made it safe at its end, what the card's
// laser output shows and whether Debug.txt has the line expected. With switch counts: once the worker that keeps
// switching the laser on is in the middle of a switch again.
class CLaserAtTheEndServices : public CProgramCoreServices {
public:
    CLaserAtTheEndServices(const CSwitchCounts* pCounts, std::string line) : m_pCounts(pCounts), m_Line(std::move(line))
    {
    }
    void HoldLaserOffToProcessEnd() override
    {
        CProgramCoreServices::HoldLaserOffToProcessEnd();
        CClockWaitScope notHoldingTheClock;
        while (m_pCounts && m_pCounts->m_Begun != m_pCounts->m_Done + 1)
            std::this_thread::yield();
        std::fprintf(stderr, "laser output at the end: %s; %s in Debug.txt\n", IsLaserOutputOn() ? "on" : "off",
                     IsInDebugLog(m_Line) ? "the line" : "no line");
    }

private:
    const CSwitchCounts* m_pCounts;
    const std::string m_Line;
};

// A worker that does not end at the exit, a galvo job that keeps switching the laser on: it is named in
// Debug.txt, and the process ends there with its own code (returning would destroy the modules and globals that
// the worker still uses), the card's laser output off and the job's next switching waiting for the card until
// the process has ended.
TEST(HeadlessStartup, AWorkerLeftRunningAtTheExitIsLoggedAndEndsTheProcessWithTheLaserOff)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CTempDir dir;
            CSharedVirtualClock clock;
            SetClock(&clock);
            StartWithoutSerialDevices(dir);
            static CSwitchCounts counts;
            static CLaserAtTheEndServices services(&counts, "[Error]工作线程未在退出时限内结束: deaf galvo job");
            SetCoreServices(&services);
            GetWorkerThreads().Start("deaf galvo job", [] {
                while (true) {
                    ++counts.m_Begun;
                    SwitchLaserOn();
                    ++counts.m_Done;
                    GetClock().SleepMs(1);
                }
            });
            StopModules();
            std::exit(0);
        },
        ::testing::ExitedWithCode(kWorkerLeftExitCode), "laser output at the end: off; the line in Debug.txt");
}

// When a worker that keeps the card lock, with the laser on, hangs inside a card call.
enum class ECardHang {
    BeforeTheExit,            // the modules' exit finds the card held
    AfterTheModulesExit,      // the worker-left end finds it held
};

// A worker hung inside a card call, the card lock held and the laser output on, does not hang the exit that
// exists to end it: each of the exit's waits for the card is bounded, the output goes off without the lock, the
// card is said to be held, and the process ends as with any worker left.
TEST(HeadlessStartup, AWorkerHungInsideACardCallDoesNotHoldTheExitAndTheLaserOutputGoesOff)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const ECardHang hang : {ECardHang::BeforeTheExit, ECardHang::AfterTheModulesExit}) {
        SCOPED_TRACE(hang == ECardHang::BeforeTheExit ? "before the exit" : "after the modules' exit");
        EXPECT_EXIT(
            {
                alarm(60);  // an exit that hangs fails by SIGALRM
                CTempDir dir;
                CSharedVirtualClock clock;
                SetClock(&clock);
                StartWithoutSerialDevices(dir);
                static CLaserAtTheEndServices services(
                    nullptr, "[Error]Exit: the PCI card is held by a worker; its laser output is switched off without "
                             "the card lock");
                SetCoreServices(&services);
                // Set where the row wants the worker when the exit begins.
                static std::atomic<bool> s_bInPlace{false};
                GetWorkerThreads().Start("hung card call", [hang] {
                    SwitchLaserOn();
                    if (hang == ECardHang::AfterTheModulesExit) {
                        s_bInPlace = true;
                        // The modules' exit switches the laser output off.
                        WaitUntil([] { return g_bAppExit && !IsLaserOutputOn(); }, 1, 600000);
                    }
                    CCh365Bus::Locked([] {
                        SwitchLaserOn();
                        s_bInPlace = true;
                        while (true)
                            GetClock().SleepMs(10);
                    });
                });
                WaitUntil([] { return s_bInPlace.load(); }, 1, 600000);
                StopModules();
                std::exit(0);
            },
            ::testing::ExitedWithCode(kWorkerLeftExitCode), "laser output at the end: off; the line in Debug.txt");
    }
}

// Installed before the program's fatal-exit handlers, as the handler they hand the signal on to: prints what the
// card's laser output shows, then ends the process with the signal's default action.
void PrintLaserOutputAndEnd(int sig)
{
    const char* text = IsLaserOutputOn() ? "laser output at the end: on\n" : "laser output at the end: off\n";
    [[maybe_unused]] const ssize_t written = write(2, text, std::strlen(text));
    signal(sig, SIG_DFL);
    raise(sig);
}

// A process that ends abnormally while a galvo job's laser output is on: an exception that leaves a worker
// (std::terminate, then abort's SIGABRT), a fault in a worker, a fatal signal sent to the process. The output
// is off before the process ends, and the process ends by the same signal as without the program's handlers,
// through the handler that was there before them.
TEST(FatalExit, TheLaserOutputIsOffBeforeAnAbnormalEnd)
{
    struct {
        const char* name;
        int sig;
        std::function<void()> end;
    } cases[] = {
        {"an exception leaving a worker", SIGABRT,
         [] { GetWorkerThreads().Start("throwing worker", [] { throw std::runtime_error("not caught"); }); }},
        {"a fault in a worker", SIGSEGV,
         [] {
             GetWorkerThreads().Start("faulting worker", [] {
                 auto* pNoAccess = static_cast<volatile char*>(
                     mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
                 (void)*pNoAccess;
             });
         }},
        {"SIGBUS sent", SIGBUS, [] { kill(getpid(), SIGBUS); }},
        {"SIGFPE sent", SIGFPE, [] { kill(getpid(), SIGFPE); }},
        {"SIGILL sent", SIGILL, [] { kill(getpid(), SIGILL); }},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                alarm(60);  // a process that does not end fails by SIGALRM
                CTempDir dir;
                StartWithoutSerialDevices(dir);
                signal(c.sig, PrintLaserOutputAndEnd);
                InstallFatalExitHandlers();
                SwitchLaserOn();
                c.end();
                while (true)
                    pause();
            },
            ::testing::KilledBySignal(c.sig), "laser output at the end: off");
    }
}

TEST(HeadlessStartup, FontListIsBuiltAfterTheLogoutAndFillsAreInstalled)
{
    RunStartupScenario([] {
        CTempDir dir;
        std::filesystem::create_directories(dir.File("font"));
        std::ofstream(dir.File("font/a.sl")) << "x";
        InstallProgramServices();
        InstallModuleLists();
        EXPECT_EQ(GetFontTypeMgr().GetCurTypeName(), "");
        StartModules();
        EXPECT_EQ(GetFontTypeMgr().GetCurTypeName(), "FontTrueType");
        GetFontTypeMgr().SelectFont("FontDorvi", "a.sl");
        EXPECT_EQ(GetFontTypeMgr().GetCurFontName(), "a.sl");
        // The hatch generator is in place: a filled square gets its lines.
        CObjPline square;
        square.CreatRect(0, 0, 10, 10);
        CFillPar par;
        par.m_bFill = true;
        par.m_LineGap = 1;
        par.m_Angle = 0;
        square.CreatFill(par);
        EXPECT_EQ(square.GetFillLines().size(), 10u);
    });
}

}  // namespace
