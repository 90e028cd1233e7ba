#pragma once
// The camera and vision control: it grabs images, shows them with an optional cross, teaches a shape
// template from the shown image and finds it again, and keeps template and images in a folder. Results are
// the control's success flags. One control may be called from the runner and the user-interface threads;
// an implementation serialises its calls.
#include <string>
#include <vector>

// What a template search found, one element per match, best first.
struct CShapeMatches {
    std::vector<double> m_Rows;     // image row, pixels
    std::vector<double> m_Columns;  // image column, pixels
    std::vector<double> m_Angles;   // rad
    std::vector<double> m_Scales;
    std::vector<double> m_Scores;   // 0..1
};

class ICameraCtrl {
public:
    virtual ~ICameraCtrl() = default;
    // Shows an image file the user picks.
    virtual void ReadImageFile() = 0;
    // Lets the user mark the template region on the shown image (mode 0) and teaches it.
    virtual bool EditTemplate(unsigned char mode) = 0;
    virtual bool SaveTemplate(const std::string& folder) = 0;
    virtual bool LoadTemplate(const std::string& folder) = 0;
    virtual bool FitWindow() = 0;
    virtual bool ZoomIn() = 0;
    virtual bool ZoomOut() = 0;
    virtual bool SaveImage(const std::string& folder, const std::string& name) = 0;
    virtual bool ShowCross(unsigned char show, long width, long height, long x, long y, unsigned char last) = 0;
    // Searches the last grabbed image; count is the number of matches.
    virtual bool FindShapeModel(long mode, CShapeMatches& matches, long& count) = 0;
    virtual void PrepareGrab() = 0;
    // A single frame; it also ends a continuous grab.
    virtual bool GrabOneFrame() = 0;
    // Starts the live view: frame after frame until GrabOneFrame or CloseCam.
    virtual bool GrabContinue() = 0;
    virtual bool OpenCam() = 0;
    virtual bool CloseCam() = 0;
    virtual bool SetExposure(long value) = 0;
};
