/*
 * Builds the controllers' 528-byte pages and drives the transfer sequences through
 * CControllerLink, sharing CControllerState for the stored per-head programs, the file address
 * table, the command and receive buffers and the controller state. MarkingEnd is the entry point:
 * it stores the program just built for one head, sends a point file, or sends a numbered file to
 * all present heads and, after the last one, the system page and run command.
 * SendControllerCommand refuses to run until a transfer has set the controller state. Calibration
 * grids go to one head at a time and report failure by message box instead of an error.
 */
#include "scan_engine/controllerprotocol.h"

#include "platform/com/hostservices.h"
#include "scan_engine/controllerencoding.h"

#include <algorithm>

namespace {
const char* const kFileName = "rs_1.mak";
const char* const kBoxTitle = "marking system";
const char* const kWriteFileFailed = "传输写文件命令出错,请重新传送";
const char* const kFileInfoFailed = "传输文件信息出错,请重新传送";
const char* const kHeadPageFailed = "传输系统参数出错,请重新传送";
const char* const kFileDataFailed = "传输文件数据出错,请重新传送";
const char* const kSystemCommandFailed = "系统数据传送命令出错";
const char* const kSystemPageFailed = "系统数据传送出错";
const char* const kNothingTransferred = "无标刻数据，无法标刻，请先传送数据";
const char* const kCommandFailed = "串口命令通讯出错，请检查连接。";
const char* const kNoCalibration = "无校准数据";
const char* const kCalibrationCommandFailed = "传输校准数据命令出错,请重新传送";
const char* const kCalibrationDataFailed = "传输校准数据出错,请重新传送";
constexpr int32_t kLastFileNumber = 254;
constexpr int32_t kFileTableLimit = 84;
constexpr int32_t kFirstFilePage = 512;
constexpr int kEntriesPerCalibrationPage = 128;
constexpr uint8_t kHeadPageFixed[10] = {12, 12, 76, 76, 104, 64, 76, 76, 104, 76};

void Put16(std::vector<uint8_t>& page, size_t at, int32_t value)
{
    page[at] = static_cast<uint8_t>(value & 0xFF);
    page[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Rounds up to whole 512-byte data blocks: a length of 1025 gives (1025 + 511) / 512 = 3 pages, a
// length of 512 gives 1.
int32_t Pages(int32_t length) { return (length + kPageData - 1) / kPageData; }

}  // namespace

void CControllerTransfer::ResetPositions()
{
    m_S.m_CurX = m_S.m_CurY = 0;
    m_S.m_DrumPos = 0;
    m_S.m_LastCorrX = m_S.m_LastCorrY = 0;
}

std::vector<uint8_t> CControllerTransfer::FileInformationPage(const std::string& name, int32_t dataLength) const
{
    std::vector<uint8_t> page(kPageSize, 0xFF);
    std::fill(page.begin(), page.begin() + 24, 0);
    // Bytes 4-7 hold the data length plus one block, least significant first: 1000 bytes give 1512
    // = 0x05E8, so bytes 4-7 are 0xE8, 0x05, 0, 0.
    int64_t length = static_cast<int64_t>(dataLength) + kPageData;
    for (int k = 0; k < 4; ++k)
        page[4 + static_cast<size_t>(k)] = static_cast<uint8_t>((length >> (8 * k)) & 0xFF);
    for (size_t i = 0; i < name.size() && i < 256; ++i) {
        auto code = static_cast<uint8_t>(name[i]);
        // At most 256 name bytes go to bytes 256-511, and a NUL byte in the name is written as the
        // character '0'.
        page[256 + i] = code == 0 ? '0' : code;
    }
    return page;
}

std::vector<uint8_t> CControllerTransfer::HeadParameterPage(const CHeadParameters& head) const
{
    std::vector<uint8_t> page(kPageSize, 0);
    page[1] = 255;
    page[2] = 252;
    std::copy(std::begin(kHeadPageFixed), std::end(kHeadPageFixed), page.begin() + 16);
    int16_t type = m_S.m_Sys.m_LaserType;
    // Only laser types 1, 2 and 5 get power bytes at 256-257 and the frequency byte at 258 and
    // 259; for other types these bytes stay 0. A frequency of zero or below is taken as 20.
    if (type == 5 || type == 2 || type == 1) {
        float laserfre = head.laserfre <= 0 ? 20.0f : head.laserfre;
        uint8_t f = LaserFrequencyByte(laserfre);
        auto power = LaserPowerBytes(type, head.laserpower, m_S.m_Job.lasermaxpower);
        page[256] = power[0];
        page[257] = power[1];
        page[258] = page[259] = f;
    }
    int32_t markReload = SpeedReload(RaisedMarkSpeed(head.ms, head.su), head.su);
    int32_t jumpReload = head.mms == 0 ? 0 : SpeedReload(RaisedMarkSpeed(head.mms, head.su), head.su);
    // The mark speed reload goes to 260-263 and the jump speed reload to 264-267, each written as
    // low, high, low, high; a jump speed of 0 gives reload 0. A reload outside 0-65535 raises
    // overflow.
    for (auto [at, reload] : {std::pair<size_t, int32_t>{260, markReload}, {264, jumpReload}}) {
        uint8_t low = VbCByte(reload & 0xFF), high = VbCByte(reload >> 8);
        if (reload < 0 || reload > 65535)
            throw CVbError(VBERR_OVERFLOW);
        page[at] = page[at + 2] = low;
        page[at + 1] = page[at + 3] = high;
    }
    page[268] = page[269] = 1;
    // dr_time must fit 16 unsigned bits; it goes to bytes 270-271, least significant first.
    if (head.dr_time < 0 || head.dr_time > 65535)
        throw CVbError(VBERR_OVERFLOW);
    Put16(page, 270, head.dr_time);
    return page;
}

std::vector<uint8_t> CControllerTransfer::DataPage(int head, int32_t block) const
{
    std::vector<uint8_t> page(kPageSize, 0);
    const std::vector<uint8_t>& program = m_S.m_Ctl.m_HeadProgram[static_cast<size_t>(head)];
    // Block numbers start at 1, so block 3 copies program bytes 1024-1535. Bytes past the end of a
    // shorter program stay 0, and bytes 512-527 are always 0xFF.
    size_t from = static_cast<size_t>(block - 1) * kPageData;
    for (size_t i = 0; i < static_cast<size_t>(kPageData) && from + i < program.size(); ++i)
        page[i] = program[from + i];
    std::fill(page.begin() + kPageData, page.end(), 0xFF);
    return page;
}

std::vector<uint8_t> CControllerTransfer::SystemPage(int32_t lastFile, int32_t MarkM, int32_t fileCount,
                                                     int32_t m_sel) const
{
    std::vector<uint8_t> page(kPageSize, 0xFF);
    page[0] = VbCByte(lastFile);
    page[1] = VbCByte(MarkM);
    page[2] = VbCByte(m_S.m_Sys.m_LaserType);
    page[3] = VbCByte(m_sel);
    page[4] = VbCByte(std::min(fileCount, kFileTableLimit));
    // Byte 4 holds the count capped at 84; the loop writes address entries 0 through min(fileCount
    // - 1, 84), three bytes each from byte 256, least significant first, so address 512 becomes
    // 0x00, 0x02, 0x00.
    int32_t last = std::min(fileCount - 1, kFileTableLimit);
    for (int32_t i = 0; i <= last; ++i) {
        int32_t address = m_S.m_Ctl.m_FileAddressTable[static_cast<size_t>(i)];
        size_t at = 256 + 3 * static_cast<size_t>(i);
        page[at] = static_cast<uint8_t>(address & 0xFF);
        page[at + 1] = static_cast<uint8_t>((address >> 8) & 0xFF);
        page[at + 2] = static_cast<uint8_t>((address >> 16) & 0xFF);
    }
    return page;
}

std::vector<uint8_t> CControllerTransfer::CalibrationPage(const CGridTables* tables, int32_t page)
{
    std::vector<uint8_t> bytes(kPageSize, 0);
    for (int k = 0; k < kEntriesPerCalibrationPage; ++k) {
        // Page p holds grid entries (p - 1) * 128 through p * 128 - 1, four bytes each: x, then y,
        // 16 bits least significant first. Negative values are stored in two's complement, so -5
        // becomes 65531, bytes 0xFB, 0xFF. Without tables every entry is 0.
        size_t entry = static_cast<size_t>(page - 1) * kEntriesPerCalibrationPage + static_cast<size_t>(k);
        int32_t x = tables ? tables->m_X[entry] : 0;
        int32_t y = tables ? tables->m_Y[entry] : 0;
        Put16(bytes, 4 * static_cast<size_t>(k), x < 0 ? x + 65536 : x);
        Put16(bytes, 4 * static_cast<size_t>(k) + 2, y < 0 ? y + 65536 : y);
    }
    return bytes;
}

void CControllerTransfer::SendMarkFile(const std::string& name, int32_t file, int32_t mask)
{
    CControllerState& ctl = m_S.m_Ctl;
    if (file < 0 || file > kLastFileNumber)
        throw CVbError(VBERR_SUBSCRIPT, "File number " + std::to_string(file) + " is outside 0-254");
    // The longest stored program sets the length for every head, so all heads receive the same
    // page count and DataPage pads the shorter programs.
    int32_t length = *std::max_element(ctl.m_HeadProgramLength.begin(), ctl.m_HeadProgramLength.end());
    if (length <= 0)
        throw CVbError(VBERR_SUBSCRIPT, "No head has a program to send");
    if ((mask & 0xF) == 0)
        throw CVbError(VBERR_INVALID_CALL, "No stand-alone controller is set up");
    ctl.m_HeadProgramLength.fill(length);
    int32_t pages = Pages(length);

    std::vector<uint8_t> information = FileInformationPage(name, length);
    // All parameter pages are built before the first frame, so an overflow in any head's values
    // raises before anything is sent.
    std::array<std::vector<uint8_t>, kControllerHeads> headPages;
    for (int head = 0; head < kControllerHeads; ++head)
        if (CControllerLink::HasHead(mask, head))
            headPages[static_cast<size_t>(head)] = HeadParameterPage(ctl.m_HeadParameters[static_cast<size_t>(head)]);

    // The entry after `file` becomes that file's start plus the page count plus 2, e.g. a start of
    // 512 with 3 pages gives 517 for the next file; the value is the same for every present head.
    for (int head = 0; head < kControllerHeads; ++head)
        if (CControllerLink::HasHead(mask, head))
            ctl.m_FileAddressTable[static_cast<size_t>(file) + 1] =
                ctl.m_FileAddressTable[static_cast<size_t>(file)] + pages + 2;
    // The write-file command is 0x07, the file number, then the page count in three bytes, least
    // significant first.
    ctl.m_CommandBuffer = {0x07, static_cast<uint8_t>(file), static_cast<uint8_t>(pages & 0xFF),
                           static_cast<uint8_t>((pages >> 8) & 0xFF), static_cast<uint8_t>((pages >> 16) & 0xFF)};
    std::vector<uint8_t> command(ctl.m_CommandBuffer.begin(), ctl.m_CommandBuffer.end());
    // Each step goes to every present head before any answer is collected. The steps run as
    // command, information page, parameter pages, data pages, and a failing step raises, so no
    // later frame is sent.
    m_Link.Exchange(mask, [&](int) -> const std::vector<uint8_t>& { return command; }, 1, kAnswerAccepted,
                    kWriteFileFailed);
    m_Link.Exchange(mask, [&](int) -> const std::vector<uint8_t>& { return information; }, 1, kAnswerAccepted,
                    kFileInfoFailed);
    m_Link.Exchange(mask, [&](int head) -> const std::vector<uint8_t>& { return headPages[static_cast<size_t>(head)]; },
                    1, kAnswerAccepted, kHeadPageFailed);
    std::array<std::vector<uint8_t>, kControllerHeads> data;
    // Every data page but the last must be accepted with a 1-byte 0xCC answer; the last must be
    // completed with a 5-byte answer starting 0xAA.
    for (int32_t block = 1; block <= pages; ++block) {
        for (int head = 0; head < kControllerHeads; ++head)
            if (CControllerLink::HasHead(mask, head))
                data[static_cast<size_t>(head)] = DataPage(head, block);
        bool bLast = block == pages;
        m_Link.Exchange(mask, [&](int head) -> const std::vector<uint8_t>& { return data[static_cast<size_t>(head)]; },
                        bLast ? 5 : 1, bLast ? kAnswerCompleted : kAnswerAccepted, kFileDataFailed);
    }
    // Reached only when every exchange succeeded; this state is what lets SendControllerCommand
    // run.
    ctl.m_ControllerState = 1;
}

void CControllerTransfer::SendSystemPar(int32_t mask, int32_t lastFile, int32_t MarkM, int32_t fileCount,
                                        int32_t m_sel)
{
    CControllerState& ctl = m_S.m_Ctl;
    std::vector<uint8_t> page = SystemPage(lastFile, MarkM, fileCount, m_sel);
    // The system page is announced by command 0x1C, and the page itself must be answered as a
    // completed transfer, 5 bytes starting 0xAA.
    ctl.m_CommandBuffer = {0x1C, 0, 0, 0, 0};
    std::vector<uint8_t> command(ctl.m_CommandBuffer.begin(), ctl.m_CommandBuffer.end());
    m_Link.Exchange(mask, [&](int) -> const std::vector<uint8_t>& { return command; }, 1, kAnswerAccepted,
                    kSystemCommandFailed);
    m_Link.Exchange(mask, [&](int) -> const std::vector<uint8_t>& { return page; }, 5, kAnswerCompleted,
                    kSystemPageFailed);
    // Bytes 3-4 keep the zeros of the 0x1C command, so the run frame is 0x02, 0x64, 0x00, 0, 0.
    // Each head is reached by setting the current port before sending.
    ctl.m_CommandBuffer[0] = 0x02;
    ctl.m_CommandBuffer[1] = 0x64;
    ctl.m_CommandBuffer[2] = 0x00;
    for (int head = 0; head < kControllerHeads; ++head) {
        if (!CControllerLink::HasHead(mask, head))
            continue;
        ctl.m_CurrentPort = head;
        SendControllerCommand();
    }
}

void CControllerTransfer::SendControllerCommand()
{
    CControllerState& ctl = m_S.m_Ctl;
    // Requires state 1 or 2, which SendMarkFile, MarkingStop or UsbLaserOpen set.
    if (ctl.m_ControllerState == 0)
        ControllerFailure(kNothingTransferred);
    m_Link.SendTo(ctl.m_CurrentPort, std::vector<uint8_t>(ctl.m_CommandBuffer.begin(), ctl.m_CommandBuffer.end()));
    // The answer must be 5 bytes with 0xAA first. On failure the command byte is appended to the
    // text in decimal, e.g. 2 for the run command.
    if (!m_Link.ReceiveControllerBytes(5, kAnswerTimeoutUs) || ctl.m_ReceiveBuffer[0] != kAnswerCompleted)
        ControllerFailure(kCommandFailed + std::to_string(ctl.m_CommandBuffer[0]));
}

int16_t CControllerTransfer::MarkingRun()
{
    CControllerState& ctl = m_S.m_Ctl;
    // Bytes 3-4 keep whatever the previous command left in the buffer. Heads are taken in index
    // order and the first failure raises, so state 2 is set only after every present head
    // answered.
    ctl.m_CommandBuffer[0] = 0x02;
    ctl.m_CommandBuffer[1] = 0x64;
    ctl.m_CommandBuffer[2] = 0x00;
    for (int head = 0; head < kControllerHeads; ++head) {
        if (!CControllerLink::HasHead(ctl.m_HeadMask, head))
            continue;
        ctl.m_CurrentPort = head;
        SendControllerCommand();
    }
    ctl.m_ControllerState = 2;
    return 0;
}

int16_t CControllerTransfer::SendPointFile(int32_t m_head, SAFEARRAY* md, int32_t& File_no_begin)
{
    CVbArrayView<double> points(md);
    // Element 0 holds the point count N. Point i uses element 3i+1 as a byte and elements 3i+2 and
    // 3i+3 as coordinates of 2 bytes each, so a point takes 5 bytes: N = 2 gives 10 bytes, one
    // page.
    int32_t count = VbCLng(points.At(0));
    CControllerState& ctl = m_S.m_Ctl;
    // The points are encoded apart from the program being built, which the file does not touch.
    std::vector<uint8_t> program;
    for (int64_t i = 0; i < count; ++i) {
        program.push_back(VbCByte(points.At(3 * i + 1)));
        for (int64_t k = 2; k <= 3; ++k) {
            uint16_t c = ControllerCoordinate(points.At(3 * i + k), m_S.m_Job.su);
            program.push_back(static_cast<uint8_t>(c & 0xFF));
            program.push_back(static_cast<uint8_t>(c >> 8));
        }
    }
    // All other heads' lengths are cleared, so SendMarkFile takes this head's length as the
    // maximum, and the mask 1 << m_head sends the file to this head alone.
    ctl.m_HeadProgramLength.fill(0);
    ctl.m_HeadProgram[static_cast<size_t>(m_head)] = std::move(program);
    ctl.m_HeadProgramLength[static_cast<size_t>(m_head)] = 5 * count;
    ctl.m_FileAddressTable[0] = kFirstFilePage;
    SendMarkFile(kFileName, 0, 1 << m_head);
    File_no_begin = 1;
    ctl.m_ProgramLength = 0;
    return 0;
}

int16_t CControllerTransfer::StoreHeadProgram(int32_t m_head)
{
    // BuildControllerFrame(0) runs on the program buffer before its first m_ProgramLength bytes
    // are copied for the head.
    CControllerProgram(m_S).BuildControllerFrame(0);
    CControllerState& ctl = m_S.m_Ctl;
    size_t head = static_cast<size_t>(m_head);
    ctl.m_HeadProgram[head].assign(ctl.m_ProgramBuffer.begin(), ctl.m_ProgramBuffer.begin() + ctl.m_ProgramLength);
    ctl.m_HeadProgramLength[head] = ctl.m_ProgramLength;
    const CJobValues& job = m_S.m_Job;
    // The job's current values are kept with the program; HeadParameterPage uses them when the
    // file is sent.
    ctl.m_HeadParameters[head] = {job.ms,  job.mms, job.tof,        job.toh,        job.tcf,
                                  job.tch, job.su,  job.laserpower, job.laserfre,   job.dr_time};
    // Positions, length and buffer are reset so the next head's program starts from an empty
    // buffer.
    ResetPositions();
    ctl.m_ProgramLength = 0;
    ctl.m_ProgramBuffer.clear();
    return 0;
}

int16_t CControllerTransfer::MarkingEnd(int32_t fileno, int32_t fileAll, int32_t MarkM, int32_t m_sel,
                                        int32_t m_head, SAFEARRAY* md, int32_t& File_no_begin)
{
    CControllerState& ctl = m_S.m_Ctl;
    // Any m_head of 0-3 stores a program whatever fileno is; fileno -1 with a negative head is
    // rejected.
    if (fileno == -1 || m_head >= 0) {
        if (m_head > 3)
            throw CVbError(VBERR_SUBSCRIPT, "Head " + std::to_string(m_head) + " is outside 0-3");
        if (m_head < 0)
            throw CVbError(VBERR_SUBSCRIPT, "A point file needs a head 0-3");
        return fileno == -1 ? SendPointFile(m_head, md, File_no_begin) : StoreHeadProgram(m_head);
    }
    // File numbers are offset by File_no_begin: with File_no_begin 1 and fileAll 2, fileno 0 sends
    // file 1, and fileno 1 sends file 2 as the last, with a file count of 3 in the system page.
    int32_t file = File_no_begin + fileno;
    bool bLastFile = fileAll == fileno + 1;
    if (bLastFile)
        SystemPage(file, MarkM, File_no_begin + fileAll, m_sel);  // its values are checked before any frame
    ctl.m_FileAddressTable[0] = kFirstFilePage;
    SendMarkFile(kFileName, file, ctl.m_HeadMask);
    // Reset after sending so the next file's program is built from an empty buffer.
    ResetPositions();
    ctl.m_ProgramLength = 0;
    ctl.m_ProgramBuffer.clear();
    if (!bLastFile)
        return 0;
    SendSystemPar(ctl.m_HeadMask, file, MarkM, File_no_begin + fileAll, m_sel);
    return 1;
}

bool CControllerTransfer::CalibrationFailure(const char* text)
{
    // Returns false so each failing step can return this call's result directly.
    GetHostServices().MessageBox(text, kBoxTitle, EMsgBoxButtons::Ok, EMsgBoxIcon::None);
    return false;
}

bool CControllerTransfer::SendCalData(int32_t lnghead)
{
    // The grid is loaded for the head before the head index or mask is checked.
    CCalibrationGrid(m_S.m_Grid, m_S.m_Sys).LoadCalibrationGrid(m_S.m_EngineFolder, true, lnghead, true);
    if (!m_S.m_Grid.m_bLoaded) {
        GetHostServices().MessageBox(kNoCalibration, kBoxTitle, EMsgBoxButtons::Ok, EMsgBoxIcon::Information);
        return false;
    }
    // An absent or out-of-range head gives false without a message box.
    if (lnghead < 0 || lnghead >= kControllerHeads || !CControllerLink::HasHead(m_S.m_Ctl.m_HeadMask, lnghead))
        return false;
    CControllerState& ctl = m_S.m_Ctl;
    ctl.m_CommandBuffer = {0x08, 0, 0, 0, 0};
    m_Link.SendTo(lnghead, std::vector<uint8_t>(ctl.m_CommandBuffer.begin(), ctl.m_CommandBuffer.end()));
    // The 0x08 command must be accepted with a 1-byte 0xCC answer before any page is sent.
    if (!m_Link.ReceiveControllerBytes(1, kAnswerTimeoutUs) || ctl.m_ReceiveBuffer[0] != kAnswerAccepted)
        return CalibrationFailure(kCalibrationCommandFailed);
    const CGridTables* tables = m_S.m_Grid.m_pTables.get();
    // 2048 pages of 128 entries carry 262144 grid entries. Pages 1-2047 must be accepted with
    // 0xCC, and page 2048 must be completed with a 5-byte answer starting 0xAA; the first failing
    // page stops the transfer.
    for (int32_t page = 1; page <= kCalibrationPages; ++page) {
        m_Link.SendTo(lnghead, CalibrationPage(tables, page));
        bool bLast = page == kCalibrationPages;
        if (!m_Link.ReceiveControllerBytes(bLast ? 5 : 1, kAnswerTimeoutUs) ||
            ctl.m_ReceiveBuffer[0] != (bLast ? kAnswerCompleted : kAnswerAccepted))
            return CalibrationFailure(bLast ? kFileDataFailed : kCalibrationDataFailed);
    }
    return true;
}
