#pragma once
// Frames between a conveyor track and its PLC: "$(KQ" + one code character + ")#", CR LF following what the
// program writes. The messages the track sends (the number is internal; only the code goes on the wire) and
// the frames it receives.
#include <cstddef>
#include <string>
#include <vector>

enum ETrackPlcMsg {
    kPlcMsgAutoStart = 0,  // track 1's port only
    kPlcMsgAutoEnd = 1,    // track 1's port only
    kPlcMsgUnload = 3,
    kPlcMsgTrayOpen = 4,
    kPlcMsgTrayClamp = 5,
    kPlcMsgCancelUnload = 6,
    kPlcMsgVacuumOn = 7,
    kPlcMsgVacuumOff = 8,
    kPlcMsgAlarmOn = 9,
    kPlcMsgAlarmOff = 10,
};

// The code and the log text of a message of track 1 or 2; false for an unused number.
bool GetTrackPlcMsg(int track, int msg, char& code, std::string& logText);
// "$(KQ" + code + ")#" + CR LF.
std::string MakeTrackPlcFrame(char code);

// What a received frame reports.
enum class ETrackPlcReport { None, UnloadEnd, UnloadErr };
// "$(KQ3D1)#" or "$(KQ4D1)#" (either on either track): unload end; "$(KQ3E)#" or "$(KQ4E)#": unloader error.
ETrackPlcReport ClassifyTrackPlcFrame(const std::string& frame);

// Cuts the bytes a track PLC sends into whole frames, in order: a frame is everything up to and including a
// "#"; one that arrives split over several reads is joined. The bytes held while no "#" has come are bounded:
// beyond the bound the oldest are dropped, keeping a begun frame ("$" onward) when it fits.
class CTrackFrameReader {
public:
    static constexpr size_t kMaxHeld = 64;

    // Appends the bytes and returns the frames they completed.
    std::vector<std::string> Append(const char* pBytes, size_t len);
    size_t GetHeldSize() const { return m_Held.size(); }

private:
    void Bound();

    std::string m_Held;
};
