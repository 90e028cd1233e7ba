#pragma once
// The serial side of the stand-alone controllers: which heads are present and on which port, the 5-byte
// command buffer, frames sent to the heads in the order 1-4 and their answers collected in the same order,
// and the two commands that expect no answer. Every wait is a busy wait on the engine clock.
// Answers: 0xCC (1 byte) accepts a command or page, 0xAA... (5 bytes) completes a transfer or command.
#include "scan_engine/controllerport.h"
#include "scan_engine/enginestate.h"

#include "platform/com/comtypes.h"

#include <functional>
#include <string>
#include <vector>

constexpr uint8_t kAnswerAccepted = 0xCC;
constexpr uint8_t kAnswerCompleted = 0xAA;
constexpr double kAnswerTimeoutUs = 1000000.0;

// A controller exchange that did not go through: error 57 with the step's text.
[[noreturn]] void ControllerFailure(const std::string& text);

class CControllerLink {
public:
    explicit CControllerLink(CEngineState& state) : m_S(state) {}

    // The controller part of the set-up: every element 0-3 of `rs_n` above 127 is a present head whose
    // port (the element's low 7 bits) is opened at "115200,n,8,1". All four elements are checked (error 9)
    // before any port opens. A port that fails to open stays in the head mask; once every head was tried
    // the call fails with "联接脱机端口错误，请检查,错误代码：<n>端口<port>" of the first such port.
    void SetUpHeads(SAFEARRAY* rs_n);
    void OpenControllerPort(int head, int16_t port, const std::string& settings);

    // Awaits exactly `expected` bytes within `timeoutUs`, polling every 10 ms; on success they are in the
    // receive buffer. A time-out or more bytes than expected empties the port's input and gives false.
    bool ReceiveControllerBytes(int32_t expected, double timeoutUs);

    // The current port := head's port, its input emptied, the frame sent.
    void SendTo(int head, const std::vector<uint8_t>& frame);
    // Sends each head of `mask` its frame, then collects from each an answer of `length` bytes beginning
    // with `code` (1 s); the first head that does not answer so fails with `message`.
    void Exchange(int32_t mask, const std::function<const std::vector<uint8_t>&(int)>& frameOf, int32_t length,
                  uint8_t code, const std::string& message);
    // The command buffer to every head of the mask; no answer awaited.
    void SendCommandToHeads();

    // Stop command (0xFE) to every head; state 1; result 0.
    int16_t MarkingStop();
    // Laser switch command (0x0E, on_off 0: 0, 0; 1: 255, 255; other values keep bytes 1-2; 0, 0); state 1.
    int16_t UsbLaserOpen(int16_t on_off);

    static bool HasHead(int32_t mask, int head) { return (mask >> head) & 1; }

private:
    CControllerPort& Port(int head);

    CEngineState& m_S;
};
