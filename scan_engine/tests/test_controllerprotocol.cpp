/*
 * Checks the serial controller protocol against scripted controllers: opening head ports from a
 * setup array, the 528-byte page layouts, and the exchanges for stop, laser switch, file transfer,
 * run and calibration upload. Expect tells each scripted controller which frame lengths to take
 * and what to answer, and m_Frames keeps what it received. A transfer sends a command, then a file
 * information page, a head page and data pages, and each answer decides whether the next frame
 * goes out. A successful transfer sets the controller state to 1, which MarkingRun needs, and a
 * successful run sets it to 2.
 */
#include "controllerfixture.h"

#include "scan_engine/calibrationgrid.h"
#include "scan_engine/controllerprotocol.h"
#include "scan_engine/frmcom.h"

namespace {

// Copies count bytes starting at from; the offsets used follow the 528-byte page layouts checked
// below.
Bytes Slice(const Bytes& bytes, size_t from, size_t count)
{
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
}

// Head parameter values: ms 1000, mms 500, tof 10, toh 20, tcf 30, tch 40, su 1, power 40, 10 kHz, dr_time 300.
const CHeadParameters kHead = {1000, 500, 10, 20, 30, 40, 1.0, 40, 10, 300};

// A setup element with 0x80 set opens the port named by its low bits (0x83 is port 3), and 0
// leaves that head closed. Bit i of the head mask stands for element i, so heads 0 and 2 give 5.
TEST_F(ControllerTest, SetUpOpensThePresentHeads)
{
    EXPECT_EQ(0, SetUpHeads({0x83, 0, 0x85, 0, 0}));
    EXPECT_EQ(5, m_State.m_Ctl.m_HeadMask);
    EXPECT_EQ(0, m_FileNoBegin);
    EXPECT_EQ(-1, m_State.m_Grid.m_bLoaded);
    ASSERT_TRUE(m_State.m_pForm);
    EXPECT_TRUE(m_State.m_pForm->Port(0).IsOpen());
    EXPECT_EQ(3, m_State.m_pForm->Port(0).CommPort());
    EXPECT_FALSE(m_State.m_pForm->Port(1).IsOpen());
    EXPECT_EQ(5, m_State.m_pForm->Port(2).CommPort());
    EXPECT_FALSE(m_State.m_pForm->Port(3).IsOpen());
    // Nothing of the PCI card is touched.
    EXPECT_EQ(0u, CH365Sim_GetTraceCount());
}

TEST_F(ControllerTest, APortThatDoesNotOpenFailsTheSetUpAndStaysAHead)
{
    // 0x80 names port 0, which cannot open: setup fails with a text ending in that port number,
    // yet bit 0 stays in mask 3 and later elements are still opened.
    EXPECT_EQ("8002 联接脱机端口错误，请检查,错误代码：8002端口0", FailureOf([&] { SetUpHeads({0x80, 0x84, 0, 0}); }));
    EXPECT_EQ(3, m_State.m_Ctl.m_HeadMask);
    EXPECT_TRUE(m_State.m_pForm->Port(1).IsOpen());  // the heads after it are still opened
    // A port that another holder has open is refused.
    CControllerPort other;
    EXPECT_EQ("8005 Port already open", FailureOf([&] { other.Open(4, "115200,n,8,1"); }));
    // Fewer than four elements: nothing is opened.
    m_State.m_pForm->Port(1).Close();
    // A setup array needs at least four elements; with three, the check fails before any port is
    // opened.
    EXPECT_EQ(9, ErrorNumberOf([&] { SetUpHeads({0x84, 0x85, 0x86}); }));
    EXPECT_FALSE(m_State.m_pForm->Port(1).IsOpen());
    EXPECT_EQ(9, ErrorNumberOf([&] { m_Engine.MarkingInitPci(0, 0, 1, 2, 0, nullptr, 1); }));
}

TEST_F(ControllerTest, ComPortsTableMapsNumbersToDevices)
{
    // Port 3 maps to the scripted controller's slave device, port 1 to /dev/ttyS0, and 0 to no
    // device; a ComPorts.txt entry with a relative target leaves port 2 with no device.
    EXPECT_EQ(m_Controllers[0].SlavePath(), ControllerDevicePath(3));
    EXPECT_EQ("/dev/ttyS0", ControllerDevicePath(1));
    EXPECT_EQ("", ControllerDevicePath(0));
    Bytes map = {'C', 'O', 'M', '2', '=', 'r', 'e', 'l', '\r', '\n'};
    ASSERT_TRUE(WriteFileAtomic(m_Dir + "/ComPorts.txt", map));
    EXPECT_EQ("", ControllerDevicePath(2));  // a relative path names no device
}

TEST_F(ControllerTest, StopAndLaserSwitchGoToEveryHeadWithoutAnswer)
{
    SetUpHeads({0x83, 0x84, 0, 0});
    // Each head expects four five-byte frames and never answers; the calls still return 0 because
    // they wait for no reply.
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 4; ++k)
            m_Controllers[i].Expect(5);
    EXPECT_EQ(0, m_Engine.MarkingStop());
    EXPECT_EQ(1, m_State.m_Ctl.m_ControllerState);
    EXPECT_EQ(0, m_Engine.UsbLaserOpen(50, 20, 1));
    EXPECT_EQ(0, m_Engine.UsbLaserOpen(50, 20, 2));
    EXPECT_EQ(0, m_Engine.UsbLaserOpen(50, 20, 0));
    // Waits so the queued frames reach the controllers before they are inspected.
    m_State.m_Clock.DelayBusyWait(1000);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(4u, m_Controllers[i].m_Frames.size());
        // Stop is 0xFE and four zero bytes; the laser switch is 0x0E with two level bytes, 255
        // after mode 1 and 0 after mode 0.
        EXPECT_EQ((Bytes{0xFE, 0, 0, 0, 0}), m_Controllers[i].m_Frames[0]);
        EXPECT_EQ((Bytes{0x0E, 255, 255, 0, 0}), m_Controllers[i].m_Frames[1]);
        EXPECT_EQ((Bytes{0x0E, 255, 255, 0, 0}), m_Controllers[i].m_Frames[2]);  // 2 keeps bytes 1-2
        EXPECT_EQ((Bytes{0x0E, 0, 0, 0, 0}), m_Controllers[i].m_Frames[3]);
    }
    // Controller 2 is no head in this setup, so it receives nothing.
    EXPECT_TRUE(m_Controllers[2].m_Frames.empty());
}

TEST_F(ControllerTest, PagesGoldenBytes)
{
    m_State.m_Sys.m_LaserType = 2;
    m_State.m_Job.lasermaxpower = 150;
    CControllerTransfer transfer(m_State);

    // File information page: bytes 4-7 hold 1000 + 512 = 1512 = 0x05E8, low byte first; 24-255 are
    // 0xFF; the name starts at 256, with 0xFF after it up to 528.
    Bytes info = transfer.FileInformationPage("rs_1.mak", 1000);
    ASSERT_EQ(528u, info.size());
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0xE8, 0x05, 0, 0}), Slice(info, 0, 8));
    EXPECT_EQ(Bytes(16, 0), Slice(info, 8, 16));
    EXPECT_EQ(Bytes(232, 0xFF), Slice(info, 24, 232));
    EXPECT_EQ((Bytes{0x72, 0x73, 0x5F, 0x31, 0x2E, 0x6D, 0x61, 0x6B}), Slice(info, 256, 8));
    EXPECT_EQ(Bytes(264, 0xFF), Slice(info, 264, 264));

    // Head page: byte 1 is 255, byte 2 is 252, ten fixed bytes sit at 16, laser and speed values
    // start at 256, and every other byte is zero.
    Bytes head = transfer.HeadParameterPage(kHead);
    Bytes expected(528, 0);
    expected[1] = 255;
    expected[2] = 252;
    Bytes fixed = {12, 12, 76, 76, 104, 64, 76, 76, 104, 76};
    std::copy(fixed.begin(), fixed.end(), expected.begin() + 16);
    // 68, 68, 218, 218; mark reload 65535 - round(8.17) = 65527; jump 65535 - round(16.33) = 65519; dr_time 300.
    Bytes tail = {68, 68, 218, 218, 0xF7, 0xFF, 0xF7, 0xFF, 0xEF, 0xFF, 0xEF, 0xFF, 1, 1, 0x2C, 0x01};
    std::copy(tail.begin(), tail.end(), expected.begin() + 256);
    EXPECT_EQ(expected, head);
    // The page is built from the head's values; the job's values stay.
    EXPECT_EQ(0.0f, m_State.m_Job.ms);
    CHeadParameters noJump = kHead;
    // A jump speed of 0 leaves the jump reload bytes at zero, and the frequency byte becomes 237.
    noJump.mms = 0;
    noJump.laserfre = 0;  // 20 kHz on the head page
    Bytes page = transfer.HeadParameterPage(noJump);
    EXPECT_EQ((Bytes{68, 68, 237, 237, 0xF7, 0xFF, 0xF7, 0xFF, 0, 0, 0, 0}), Slice(page, 256, 12));
    // Laser type 4 writes no power or frequency bytes, so the first four tail bytes stay zero.
    m_State.m_Sys.m_LaserType = 4;
    EXPECT_EQ(Bytes(4, 0), Slice(transfer.HeadParameterPage(kHead), 256, 4));

    m_State.m_Ctl.m_HeadProgram[0].assign(1000, 0);
    for (size_t i = 0; i < 1000; ++i)
        m_State.m_Ctl.m_HeadProgram[0][i] = static_cast<uint8_t>(i * 7);
    // Data page n carries program bytes from (n - 1) × 512: page 2 of a 1000-byte program holds
    // bytes 512-999, 488 in all, then zeros up to 512 and a 16-byte 0xFF trailer.
    Bytes data = transfer.DataPage(0, 2);
    EXPECT_EQ(Slice(m_State.m_Ctl.m_HeadProgram[0], 512, 488), Slice(data, 0, 488));
    EXPECT_EQ(Bytes(24, 0), Slice(data, 488, 24));
    EXPECT_EQ(Bytes(16, 0xFF), Slice(data, 512, 16));

    m_State.m_Ctl.m_FileAddressTable[0] = 512;
    m_State.m_Ctl.m_FileAddressTable[1] = 0x012345;
    m_State.m_Ctl.m_FileAddressTable[3] = 520;
    // System page: the four arguments, then a derived fifth byte (4 here, 84 when the third
    // argument is 200), 0xFF up to 256, then three-byte low-first file address entries (512 = 00
    // 02 00, 0x012345 = 45 23 01, an empty entry, 520 = 08 02 00), then 0xFF.
    Bytes system = transfer.SystemPage(3, 8, 4, 1);
    EXPECT_EQ((Bytes{3, 8, 4, 1, 4}), Slice(system, 0, 5));
    EXPECT_EQ(Bytes(251, 0xFF), Slice(system, 5, 251));
    EXPECT_EQ((Bytes{0x00, 0x02, 0x00, 0x45, 0x23, 0x01, 0, 0, 0, 0x08, 0x02, 0x00}), Slice(system, 256, 12));
    EXPECT_EQ(Bytes(260, 0xFF), Slice(system, 268, 260));
    EXPECT_EQ(84, transfer.SystemPage(3, 8, 200, 1)[4]);
    // The second argument must fit in a byte; 256 gives error 6.
    EXPECT_EQ(6, ErrorNumberOf([&] { transfer.SystemPage(3, 256, 4, 1); }));

    auto tables = std::make_shared<CGridTables>();
    tables->m_X.assign(kGridEntries, 0);
    tables->m_Y.assign(kGridEntries, 0);
    tables->m_X[128] = -2;
    tables->m_Y[128] = 0x1234;
    tables->m_X[255] = 300;
    // Calibration page n holds 128 entries starting at (n - 1) × 128, each x then y in 16 bits,
    // low byte first. Page 2 starts with entry 128 (-2 = FE FF, then 0x1234) and ends with entry
    // 255 (300 = 2C 01), and its 16-byte trailer is zeros, unlike a data page's.
    Bytes cal = CControllerTransfer::CalibrationPage(tables.get(), 2);
    EXPECT_EQ((Bytes{0xFE, 0xFF, 0x34, 0x12}), Slice(cal, 0, 4));
    EXPECT_EQ((Bytes{0x2C, 0x01, 0, 0}), Slice(cal, 508, 4));
    EXPECT_EQ(Bytes(16, 0), Slice(cal, 512, 16));
}

TEST_F(ControllerTest, PointFileGoesToItsHeadAlone)
{
    SetUpHeads({0x83, 0x84, 0, 0});
    // With head 1 and an array, MarkingEnd sends this record as a file straight to the second
    // head, and head 0 gets nothing.
    m_Engine.MarkingPara(1000, 500, 0, 0, 0, 0, 1.0, 40, 10, 150, 0);
    m_Controllers[1].ExpectTransfer(1);
    EXPECT_EQ(0, m_Engine.MarkingEnd(-1, 0, 0, 0, 1, Md({2, 1, 0, 0, 0, 5, 5})));
    EXPECT_EQ(1, m_FileNoBegin);
    EXPECT_EQ(1, m_State.m_Ctl.m_ControllerState);
    EXPECT_TRUE(m_Controllers[0].m_Frames.empty());
    const auto& frames = m_Controllers[1].m_Frames;
    ASSERT_EQ(4u, frames.size());
    EXPECT_EQ((Bytes{0x07, 0, 1, 0, 0}), frames[0]);
    EXPECT_EQ((Bytes{0, 0, 0, 0, 10, 2, 0, 0}), Slice(frames[1], 0, 8));  // 10 + 512
    Bytes program = {0x01, 0, 0, 0, 0, 0x00, 0x88, 0x13, 0x88, 0x13};
    EXPECT_EQ(program, Slice(frames[3], 0, 10));
    EXPECT_EQ(Bytes(502, 0), Slice(frames[3], 10, 502));
    EXPECT_EQ(515, m_State.m_Ctl.m_FileAddressTable[1]);  // 512 + 1 data page + 2
    EXPECT_EQ(10, m_State.m_Ctl.m_HeadProgramLength[0]);  // every entry holds the largest length
    // Without an array, or for a head outside 0-3, nothing is sent.
    EXPECT_EQ(9, ErrorNumberOf([&] { m_Engine.MarkingEnd(-1, 0, 0, 0, 1, nullptr); }));
    EXPECT_EQ(9, ErrorNumberOf([&] { m_Engine.MarkingEnd(-1, 0, 0, 0, 4, Md({1, 1, 0, 0})); }));
    EXPECT_EQ(4u, frames.size());
}

// Two files for heads 1 and 2, each stored per head, then sent; the last file brings the file table and run.
TEST_F(ControllerTest, StoredProgramsAreSentWithFileTableAndRun)
{
    SetUpHeads({0x83, 0x84, 0, 0});
    m_FileNoBegin = 1;
    // MarkingEnd with head 0 or 1 and no array stores the current program for that head and
    // returns 0 without sending.
    for (int head = 0; head < 2; ++head) {
        EXPECT_EQ(1, m_Engine.MarkingStart());
        m_Engine.MarkingPara(1000, 500, 10, 20, 30, 40, 1.0, 40, 10, 150, 2);
        EXPECT_EQ(1, m_Engine.MarkingData(Md({2, 0, 0, 10, 0, 0})));
        EXPECT_EQ(0, m_Engine.MarkingEnd(2, 3, 8, 1, head, nullptr));
    }
    // Both heads got the same record, so their stored lengths match.
    EXPECT_EQ(m_State.m_Ctl.m_HeadProgramLength[0], m_State.m_Ctl.m_HeadProgramLength[1]);
    // MarkingPara's fifth value, 30, lands in tof, and its third, 10, in tcf.
    EXPECT_EQ(30, m_State.m_Ctl.m_HeadParameters[1].tof);
    EXPECT_EQ(10, m_State.m_Ctl.m_HeadParameters[1].tcf);
    for (int i = 0; i < 2; ++i) {
        // Each head answers the transfer, accepts the system data command with 0xCC, and answers
        // the system page and the run with 0xAA frames.
        m_Controllers[i].ExpectTransfer(1);
        m_Controllers[i].Expect(5, {0xCC});                 // system data command
        m_Controllers[i].Expect(528, {0xAA, 0, 0, 0, 0});   // system page
        m_Controllers[i].Expect(5, {0xAA, 0, 0, 0, 0});     // run
    }
    // Head -1 sends the stored files; on success it returns 1 and leaves the state at 1.
    EXPECT_EQ(1, m_Engine.MarkingEnd(2, 3, 8, 1, -1, nullptr));
    EXPECT_EQ(1, m_State.m_Ctl.m_ControllerState);
    for (int i = 0; i < 2; ++i) {
        const auto& frames = m_Controllers[i].m_Frames;
        ASSERT_EQ(7u, frames.size());
        // Seven frames: the write command, three 528-byte pages, 0x1C, the system page, and the
        // run frame 0x02 0x64.
        EXPECT_EQ((Bytes{0x07, 3, 1, 0, 0}), frames[0]);
        EXPECT_EQ((Bytes{0x1C, 0, 0, 0, 0}), frames[4]);
        EXPECT_EQ((Bytes{3, 8, 2, 1, 4}), Slice(frames[5], 0, 5));
        EXPECT_EQ((Bytes{0x02, 0x64, 0, 0, 0}), frames[6]);
    }
    // After sending, the first file's address is 512, and the working program is empty again.
    EXPECT_EQ(512, m_State.m_Ctl.m_FileAddressTable[0]);
    EXPECT_EQ(0, m_State.m_Ctl.m_ProgramLength);
}

TEST_F(ControllerTest, HeadsWithDifferentLengthsGetTheSamePages)
{
    SetUpHeads({0x83, 0x84, 0, 0});
    m_Engine.MarkingPara(1000, 500, 0, 0, 0, 0, 1.0, 40, 10, 150, 0);
    // Lengths of 600 and 1500 need 2 and 3 data pages, but each head is sent 3, the longest's
    // count, so the next table entry is 512 + 3 + 2 = 517.
    m_State.m_Ctl.m_HeadProgram[0].assign(600, 0x11);
    m_State.m_Ctl.m_HeadProgram[1].assign(1500, 0x22);
    m_State.m_Ctl.m_HeadProgramLength = {600, 1500, 0, 0};
    m_State.m_Ctl.m_FileAddressTable[0] = 512;
    for (int i = 0; i < 2; ++i)
        m_Controllers[i].ExpectTransfer(3);
    CControllerTransfer(m_State).SendMarkFile("rs_1.mak", 0, 3);
    EXPECT_EQ((Bytes{0x07, 0, 3, 0, 0}), m_Controllers[0].m_Frames[0]);
    EXPECT_EQ(517, m_State.m_Ctl.m_FileAddressTable[1]);
    const auto& head1 = m_Controllers[0].m_Frames;
    ASSERT_EQ(6u, head1.size());
    // Head 1's page 2 carries its last 600 - 512 = 88 bytes, and its page 3 is all zeros; head 2's
    // page 3 carries 1500 - 1024 = 476 bytes.
    EXPECT_EQ(Bytes(88, 0x11), Slice(head1[4], 0, 88));
    EXPECT_EQ(Bytes(424, 0), Slice(head1[4], 88, 424));  // after the program: zeros, never older bytes
    EXPECT_EQ(Bytes(512, 0), Slice(head1[5], 0, 512));
    EXPECT_EQ(Bytes(476, 0x22), Slice(m_Controllers[1].m_Frames[5], 0, 476));
}

TEST_F(ControllerTest, ControllerScriptsThatDoNotAnswerEndTheTransfer)
{
    // Each script makes the controller fail at one step: silence, a late or over-long answer, a
    // refused page, or a missing answer; an accepting answer is 0xCC.
    struct {
        const char* name;
        std::function<void(CScriptedController&)> script;
        const char* failure;
    } cases[] = {
        {"silence", [](CScriptedController& c) { c.Expect(5); }, "57 传输写文件命令出错,请重新传送"},
        {"late answer", [](CScriptedController& c) { c.Expect(5, {0xCC}, 1200000); }, "57 传输写文件命令出错,请重新传送"},
        {"extra byte", [](CScriptedController& c) { c.Expect(5, {0xCC, 0xCC}); }, "57 传输写文件命令出错,请重新传送"},
        {"refusal of the information page",
         [](CScriptedController& c) {
             c.Expect(5, {0xCC});
             c.Expect(528, {0x55});
         },
         "57 传输文件信息出错,请重新传送"},
        {"refusal of the head page",
         [](CScriptedController& c) {
             c.Expect(5, {0xCC});
             c.Expect(528, {0xCC});
             c.Expect(528, {0x33});
         },
         "57 传输系统参数出错,请重新传送"},
        {"no answer to a data page",
         [](CScriptedController& c) {
             c.Expect(5, {0xCC});
             c.Expect(528, {0xCC});
             c.Expect(528, {0xCC});
             c.Expect(528);
         },
         "57 传输文件数据出错,请重新传送"},
        {"an accept where the completion is due",
         [](CScriptedController& c) {
             c.Expect(5, {0xCC});
             c.Expect(528, {0xCC});
             c.Expect(528, {0xCC});
             c.Expect(528, {0xCC});
             // A 600-byte program has two data pages, so this is the last one, where a five-byte
             // answer led by 0xCC is refused.
             c.Expect(528, {0xCC, 0, 0, 0, 0});
         },
         "57 传输文件数据出错,请重新传送"},
    };
    SetUpHeads({0x83, 0, 0, 0});
    m_Engine.MarkingPara(1000, 500, 0, 0, 0, 0, 1.0, 40, 10, 150, 0);
    for (const auto& c : cases) {
        CScriptedController& controller = m_Controllers[0];
        controller.m_Frames.clear();
        c.script(controller);
        // Program, lengths and state are reset for each case, so every run starts the same
        // transfer.
        m_State.m_Ctl.m_HeadProgram[0].assign(600, 1);
        m_State.m_Ctl.m_HeadProgramLength = {600, 0, 0, 0};
        m_State.m_Ctl.m_ControllerState = 0;
        EXPECT_EQ(c.failure, FailureOf([&] { m_Engine.MarkingEnd(0, 1, 8, 1, -1, nullptr); })) << c.name;
        // A failed transfer leaves the state at 0, so MarkingRun stays refused.
        EXPECT_EQ(0, m_State.m_Ctl.m_ControllerState) << c.name;
        // Let late bytes arrive; the next exchange empties the input before it sends.
        m_State.m_Clock.DelayBusyWait(500000);
        controller.m_Inbox.clear();
    }
    // A failed transfer sends no file table and no run.
    for (const Bytes& frame : m_Controllers[0].m_Frames)
        EXPECT_NE(0x1C, frame[0]);
}

TEST_F(ControllerTest, TransferInputsAreCheckedBeforeTheFirstFrame)
{
    SetUpHeads({0x83, 0, 0, 0});
    m_State.m_Ctl.m_HeadProgram[0].assign(10, 1);
    m_State.m_Ctl.m_HeadProgramLength = {10, 0, 0, 0};
    // Checked in turn before anything is sent: a second argument of 256 gives error 9, a third of
    // 300 error 6, head 4 error 9, and no stored program error 9.
    EXPECT_EQ(9, ErrorNumberOf([&] { m_Engine.MarkingEnd(255, 256, 8, 1, -1, nullptr); }));
    EXPECT_EQ(6, ErrorNumberOf([&] { m_Engine.MarkingEnd(0, 1, 300, 1, -1, nullptr); }));
    EXPECT_EQ(9, ErrorNumberOf([&] { m_Engine.MarkingEnd(0, 1, 8, 1, 4, nullptr); }));
    m_State.m_Ctl.m_HeadProgramLength = {0, 0, 0, 0};
    EXPECT_EQ(9, ErrorNumberOf([&] { m_Engine.MarkingEnd(0, 1, 8, 1, -1, nullptr); }));
    // The wait gives any sent frame time to arrive; none does.
    m_State.m_Clock.DelayBusyWait(100000);
    EXPECT_TRUE(m_Controllers[0].m_Inbox.empty());
    EXPECT_TRUE(m_Controllers[0].m_Frames.empty());
}

TEST_F(ControllerTest, RunNeedsATransferAndEveryHeadsAnswer)
{
    SetUpHeads({0x83, 0x84, 0, 0});
    // Running at state 0, before any transfer, fails and changes nothing.
    EXPECT_EQ("57 无标刻数据，无法标刻，请先传送数据", FailureOf([&] { m_Engine.MarkingRun(); }));
    EXPECT_EQ(0, m_State.m_Ctl.m_ControllerState);
    m_State.m_Ctl.m_ControllerState = 1;
    m_Controllers[0].Expect(5, {0xAA, 0, 0, 0, 0});
    // The second head stays silent, so the run fails with a text ending in 2, and the state stays
    // 1.
    m_Controllers[1].Expect(5);
    EXPECT_EQ("57 串口命令通讯出错，请检查连接。2", FailureOf([&] { m_Engine.MarkingRun(); }));
    EXPECT_EQ(1, m_State.m_Ctl.m_ControllerState);
    m_Controllers[0].Expect(5, {0xAA, 0, 0, 0, 0});
    // An answer of 0xAA 1 2 3 4 is accepted just like 0xAA followed by zeros.
    m_Controllers[1].Expect(5, {0xAA, 1, 2, 3, 4});
    EXPECT_EQ(0, m_Engine.MarkingRun());
    EXPECT_EQ(2, m_State.m_Ctl.m_ControllerState);
    EXPECT_EQ((Bytes{0x02, 0x64, 0, 0, 0}), m_Controllers[1].m_Frames.back());
}

TEST_F(ControllerTest, CalibrationGoesThroughTheHeadsPort)
{
    SetUpHeads({0x83, 0x84, 0, 0});
    m_State.m_EngineFolder = m_Dir;
    // With no grid file in the engine folder, SendCalData returns false after an information box.
    EXPECT_EQ(VARIANT_FALSE, m_Engine.SendCalData(1));
    ASSERT_EQ(1u, m_Ctl.Boxes().size());
    EXPECT_EQ("无校准数据", m_Ctl.Boxes()[0].text);
    EXPECT_EQ(EMsgBoxIcon::Information, m_Ctl.Boxes()[0].icon);

    auto tables = std::make_shared<CGridTables>();
    tables->m_X.assign(kGridEntries, 0);
    tables->m_Y.assign(kGridEntries, 0);
    tables->m_X[0] = -5;
    // 2048 pages of 128 entries make 262144 entries, so 262143 is the last one sent.
    tables->m_Y[262143] = 7;
    tables->m_X[262144] = 99;  // row 128: not sent
    ASSERT_TRUE(WriteFileAtomic(m_Dir + "/grid_data.dat1", GridFileBytes(20, 20, *tables)));
    EXPECT_EQ(VARIANT_FALSE, m_Engine.SendCalData(2));  // head 3 is not present
    m_Controllers[1].Expect(5, {0xCC});
    // The 0x08 command and pages 1-2047 are accepted with 0xCC, and the last page with an 0xAA
    // completion; argument 1 goes to the second controller only.
    for (int page = 1; page < 2048; ++page)
        m_Controllers[1].Expect(528, {0xCC}, 100);
    m_Controllers[1].Expect(528, {0xAA, 0, 0, 0, 0});
    EXPECT_EQ(VARIANT_TRUE, m_Engine.SendCalData(1));
    const auto& frames = m_Controllers[1].m_Frames;
    ASSERT_EQ(2049u, frames.size());
    EXPECT_EQ((Bytes{0x08, 0, 0, 0, 0}), frames[0]);
    EXPECT_EQ((Bytes{0xFB, 0xFF, 0, 0}), Slice(frames[1], 0, 4));
    EXPECT_EQ((Bytes{0, 0, 7, 0}), Slice(frames[2048], 508, 4));
    EXPECT_TRUE(m_Controllers[0].m_Frames.empty());

    // No answer to the first page makes the upload fail with a message box.
    m_Controllers[1].Expect(5, {0xCC});
    m_Controllers[1].Expect(528);
    EXPECT_EQ(VARIANT_FALSE, m_Engine.SendCalData(1));
    EXPECT_EQ("传输校准数据出错,请重新传送", m_Ctl.Boxes().back().text);
}

}  // namespace
