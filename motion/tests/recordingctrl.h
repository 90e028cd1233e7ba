/*
 * Every override logs a text line through Call, which always returns true, so a call is recorded
 * even when it then reports failure. The answer comes from the flag for that kind of call, or is
 * true.
 */
#pragma once
// A camera control of the tests: records its calls and answers as scripted.
#include "platform/camera/cameractrl.h"
#include "platform/system/clock.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// A control that records its calls and answers as scripted.
class CRecordingCtrl : public ICameraCtrl {
public:
    void ReadImageFile() override { Call("ReadImageFile"); }
    bool EditTemplate(unsigned char mode) override { return Call("EditTemplate " + std::to_string(mode)); }
    // Saving a template and saving an image share m_bSave.
    bool SaveTemplate(const std::string& folder) override { return Call("SaveTemplate " + folder) && m_bSave; }
    bool LoadTemplate(const std::string& folder) override { return Call("LoadTemplate " + folder) && m_bLoad; }
    bool FitWindow() override { return Call("FitWindow"); }
    bool ZoomIn() override { return Call("ZoomIn"); }
    bool ZoomOut() override { return Call("ZoomOut"); }
    bool SaveImage(const std::string& folder, const std::string& name) override
    {
        return Call("SaveImage " + folder + " " + name) && m_bSave;
    }
    bool ShowCross(unsigned char show, long w, long h, long x, long y, unsigned char last) override
    {
        std::ostringstream os;
        // The unsigned char flags print as numbers: ShowCross(1, 640, 480, 10, 20, 0) records
        // "ShowCross 1,640,480,10,20,0".
        os << "ShowCross " << int(show) << ',' << w << ',' << h << ',' << x << ',' << y << ',' << int(last);
        return Call(os.str());
    }
    bool FindShapeModel(long mode, CShapeMatches& matches, long& count) override
    {
        Call("FindShapeModel " + std::to_string(mode));
        matches = m_Matches;
        // The count is the number of scripted rows, whatever m_bFind answers.
        count = static_cast<long>(m_Matches.m_Rows.size());
        return m_bFind;
    }
    void PrepareGrab() override { Call("PrepareGrab"); }
    bool GrabOneFrame() override
    {
        Call("GrabOneFrame");
        // Stamped with the program clock even when the grab reports failure; -1 means no grab yet.
        m_GrabAtMs = GetClock().NowMs();
        return m_bGrab;
    }
    bool GrabContinue() override { return Call("GrabContinue"); }
    bool OpenCam() override { return Call("OpenCam") && m_bOpen; }
    bool CloseCam() override { return Call("CloseCam"); }
    bool SetExposure(long value) override { return Call("SetExposure " + std::to_string(value)); }

    bool Call(const std::string& text)
    {
        m_Calls.push_back(text);
        return true;
    }
    std::vector<std::string> m_Calls;
    // Each flag defaults to success; a test clears one to script that failure.
    bool m_bOpen = true, m_bLoad = true, m_bSave = true, m_bGrab = true, m_bFind = true;
    CShapeMatches m_Matches;
    int64_t m_GrabAtMs = -1;
};
