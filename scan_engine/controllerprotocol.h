#pragma once
// The transfer protocol of the stand-alone controllers: a head's program stored by `Marking_end`, a file
// sent to every head (write-file command, file information page, head parameter page, data pages), the file
// table (system page) and the run command, `Marking_run`, and a head's calibration grid (`Send_cal_data`).
// Pages are 528 bytes. Every input is checked before the first frame; a step that does not go through
// fails the call (error 57) with the step's text and sends nothing further.
#include "scan_engine/controllerlink.h"

#include <string>
#include <vector>

constexpr size_t kPageSize = 528;
constexpr int32_t kPageData = 512;
constexpr int32_t kCalibrationPages = 2048;

class CControllerTransfer {
public:
    explicit CControllerTransfer(CEngineState& state) : m_S(state), m_Link(state) {}

    // fileno -1: point file of `md` (N, then N times a byte and a point) sent as file 0 to head `m_head`
    // alone, File_no_begin := 1. m_head >= 0: the program built so far stored for the head with the job's
    // values. m_head < 0: file fileno sent to every head; after the last file (fileAll = fileno + 1) the
    // file table and the run command follow and the result is 1.
    int16_t MarkingEnd(int32_t fileno, int32_t fileAll, int32_t MarkM, int32_t m_sel, int32_t m_head,
                       SAFEARRAY* md, int32_t& File_no_begin);
    void SendMarkFile(const std::string& name, int32_t file, int32_t mask);
    void SendSystemPar(int32_t mask, int32_t lastFile, int32_t MarkM, int32_t fileCount, int32_t m_sel);
    // Sends the command buffer through the current port and awaits 0xAA (5 bytes, 1 s). Refused with
    // "无标刻数据，无法标刻，请先传送数据" while nothing was transferred.
    void SendControllerCommand();
    // The run command to every head; state 2 once every head answered; result 0.
    int16_t MarkingRun();
    // Head `lnghead`'s grid in 2048 pages through that head's port. False, with a message box, when no grid
    // is loaded or a step fails; false without a box when the head is not present.
    bool SendCalData(int32_t lnghead);

    std::vector<uint8_t> FileInformationPage(const std::string& name, int32_t dataLength) const;
    std::vector<uint8_t> HeadParameterPage(const CHeadParameters& head) const;
    std::vector<uint8_t> DataPage(int head, int32_t block) const;
    std::vector<uint8_t> SystemPage(int32_t lastFile, int32_t MarkM, int32_t fileCount, int32_t m_sel) const;
    static std::vector<uint8_t> CalibrationPage(const CGridTables* tables, int32_t page);

private:
    int16_t SendPointFile(int32_t m_head, SAFEARRAY* md, int32_t& File_no_begin);
    int16_t StoreHeadProgram(int32_t m_head);
    void ResetPositions();
    bool CalibrationFailure(const char* text);

    CEngineState& m_S;
    CControllerLink m_Link;
};
