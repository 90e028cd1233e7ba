/*
 * Drives the serial links to the stand-alone controller heads. SetUpHeads takes one byte per head:
 * a set top bit marks the head present and the low seven bits give its port, and the present heads
 * are recorded in m_HeadMask. Port makes the form that owns the ports on first use. m_CurrentPort
 * selects which head ReceiveControllerBytes reads, so SendTo and Exchange set it before each send
 * and each answer. Exchange sends to every head in the mask before it reads any answer.
 */
#include "scan_engine/controllerlink.h"

#include "scan_engine/frmcom.h"
#include "scan_engine/vbruntime.h"

namespace {
const char* const kControllerSettings = "115200,n,8,1";
const char* const kPortOpenFailure = "联接脱机端口错误，请检查,错误代码：";
constexpr int32_t VBERR_DEVICE_IO = 57;
// Wait in µs between checks of the input count.
constexpr float kPollUs = 10000.0f;
constexpr uint8_t kPresentBit = 0x80;
}  // namespace

void ControllerFailure(const std::string& text) { throw CVbError(VBERR_DEVICE_IO, text); }

CControllerPort& CControllerLink::Port(int head)
{
    if (!m_S.m_pForm)
        m_S.m_pForm = std::make_unique<CFrmCom>(m_S.m_EngineFolder);
    return m_S.m_pForm->Port(head);
}

void CControllerLink::SetUpHeads(SAFEARRAY* rs_n)
{
    CVbArrayView<uint8_t> ports(rs_n);
    uint8_t elements[kControllerHeads];
    // Only the first kControllerHeads bytes of rs_n are read.
    for (int i = 0; i < kControllerHeads; ++i)
        elements[i] = ports.At(i);
    CControllerState& ctl = m_S.m_Ctl;
    ctl.m_HeadMask = 0;
    std::string failure;
    int32_t failureNumber = 0;
    for (int i = 0; i < kControllerHeads; ++i) {
        if (elements[i] < kPresentBit)
            continue;
        // The head's bit is set before the port opens, so a head whose port fails still stays in
        // the mask.
        ctl.m_HeadMask |= 1 << i;
        int16_t port = elements[i] & 0x7F;
        try {
            OpenControllerPort(i, port, kControllerSettings);
        } catch (const CVbError& e) {
            // Every present head is tried. Only the first failure's number and text are kept, and
            // they are thrown after the loop.
            if (failure.empty()) {
                failure = kPortOpenFailure + std::to_string(e.Number()) + "端口" + std::to_string(port);
                failureNumber = e.Number();
            }
        }
    }
    if (!failure.empty())
        throw CVbError(failureNumber, failure);
}

void CControllerLink::OpenControllerPort(int head, int16_t port, const std::string& settings)
{
    // A head outside the range is ignored without an error.
    if (head < 0 || head >= kControllerHeads)
        return;
    m_S.m_Ctl.m_CurrentPort = head;
    Port(head).Open(port, settings);
}

bool CControllerLink::ReceiveControllerBytes(int32_t expected, double timeoutUs)
{
    CControllerPort& port = Port(m_S.m_Ctl.m_CurrentPort);
    const CEngineClock& clock = m_S.m_Clock;
    double start = clock.GetTimeMicroseconds();
    for (;;) {
        clock.DelayBusyWait(kPollUs);
        // The timeout is checked after each wait, so a call waits at least one poll.
        if (clock.GetTimeMicroseconds() - start > timeoutUs) {
            port.ClearInput();
            return false;
        }
        if (port.InBufferCount() >= expected)
            break;
    }
    // More bytes than expected clears the input and counts as a failure.
    if (port.InBufferCount() != expected) {
        port.ClearInput();
        return false;
    }
    std::vector<uint8_t> bytes = port.Input();
    if (static_cast<int32_t>(bytes.size()) != expected)
        return false;
    // The copy stops at the receive buffer's size.
    for (size_t k = 0; k < bytes.size() && k < m_S.m_Ctl.m_ReceiveBuffer.size(); ++k)
        m_S.m_Ctl.m_ReceiveBuffer[k] = bytes[k];
    return true;
}

void CControllerLink::SendTo(int head, const std::vector<uint8_t>& frame)
{
    m_S.m_Ctl.m_CurrentPort = head;
    CControllerPort& port = Port(head);
    // Old input is cleared first so that it cannot be taken for this frame's answer.
    port.ClearInput();
    port.Output(frame);
}

void CControllerLink::Exchange(int32_t mask, const std::function<const std::vector<uint8_t>&(int)>& frameOf,
                               int32_t length, uint8_t code, const std::string& message)
{
    for (int head = 0; head < kControllerHeads; ++head)
        if (HasHead(mask, head))
            SendTo(head, frameOf(head));
    for (int head = 0; head < kControllerHeads; ++head) {
        if (!HasHead(mask, head))
            continue;
        m_S.m_Ctl.m_CurrentPort = head;
        // Each answer must be exactly `length` bytes and start with `code`. The first head that
        // fails raises error 57 with `message`, and later heads' answers are not read.
        if (!ReceiveControllerBytes(length, kAnswerTimeoutUs) || m_S.m_Ctl.m_ReceiveBuffer[0] != code)
            ControllerFailure(message);
    }
}

void CControllerLink::SendCommandToHeads()
{
    const auto& buffer = m_S.m_Ctl.m_CommandBuffer;
    std::vector<uint8_t> frame(buffer.begin(), buffer.end());
    for (int head = 0; head < kControllerHeads; ++head)
        if (HasHead(m_S.m_Ctl.m_HeadMask, head))
            SendTo(head, frame);
}

int16_t CControllerLink::MarkingStop()
{
    // The stop command is 0xFE and four zeros, sent to every head in the mask.
    m_S.m_Ctl.m_CommandBuffer = {0xFE, 0, 0, 0, 0};
    SendCommandToHeads();
    m_S.m_Ctl.m_ControllerState = 1;
    return 0;
}

int16_t CControllerLink::UsbLaserOpen(int16_t on_off)
{
    auto& buffer = m_S.m_Ctl.m_CommandBuffer;
    buffer[0] = 0x0E;
    // Only 0 and 1 set the level bytes (255 on, 0 off). Any other value resends the bytes left
    // from the previous command.
    if (on_off == 0 || on_off == 1)
        buffer[1] = buffer[2] = on_off == 1 ? 255 : 0;
    buffer[3] = buffer[4] = 0;
    SendCommandToHeads();
    m_S.m_Ctl.m_ControllerState = 1;
    return 0;
}
