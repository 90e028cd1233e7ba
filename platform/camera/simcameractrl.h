#pragma once
// The simulated camera and vision control. Each grab serves the next BMP file of the folder CameraSim in the
// program folder, in name order (after the last one the first again); without image files it serves a rendered
// locating mark. The template is a lumivex shape model taught from a rectangle the user drags on the shown
// image and kept as CatchTemp.shm in a folder; searches run on the last image grabbed or read.
// One lock serialises the calls of the runner and the user-interface threads; the image window (an
// ICameraView) is told of every change after the lock is released.
#include "platform/camera/cameractrl.h"
#include "platform/camera/cameradisplay.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CExtShapeMode;
class CImg;

class CSimCameraCtrl : public ICameraCtrl {
public:
    // A grab: the next 8-bit grey frame, or null when the camera delivers none.
    using FrameSource = std::function<std::shared_ptr<CImg>()>;

    static constexpr const char* kImageFolder = "CameraSim";
    static constexpr const char* kTemplateFile = "CatchTemp.shm";
    static constexpr long kMaxExposure = 2000000;

    // Frames from <program folder>/CameraSim.
    CSimCameraCtrl();
    explicit CSimCameraCtrl(FrameSource source);
    ~CSimCameraCtrl() override;
    CSimCameraCtrl(const CSimCameraCtrl&) = delete;
    CSimCameraCtrl& operator=(const CSimCameraCtrl&) = delete;

    void ReadImageFile() override;
    // Mode 0 only: the window's dragged rectangle becomes the template (angles -10..10 degrees, scale 1).
    // False without an image, a window, a large enough rectangle or edges in it; the old template stays.
    bool EditTemplate(unsigned char mode) override;
    bool SaveTemplate(const std::string& folder) override;
    // A template file that is missing or damaged leaves the current template.
    bool LoadTemplate(const std::string& folder) override;
    bool FitWindow() override;
    bool ZoomIn() override;
    bool ZoomOut() override;
    // Writes <folder>/<name>.bmp; name is a plain file name.
    bool SaveImage(const std::string& folder, const std::string& name) override;
    // A cross of width x height pixels at (x, y), at the image centre for -1, or at the last found template
    // when `last` is set and a search found it.
    bool ShowCross(unsigned char show, long width, long height, long x, long y, unsigned char last) override;
    // False without an image or a template; nothing found is true with count 0 and empty arrays.
    bool FindShapeModel(long mode, CShapeMatches& matches, long& count) override;
    void PrepareGrab() override {}
    bool GrabOneFrame() override;
    // The simulated scene stands still: one more frame is served.
    bool GrabContinue() override;
    // Opening also reads the program folder's CatchTemp.shm when the control holds no template yet.
    bool OpenCam() override;
    bool CloseCam() override;
    bool SetExposure(long value) override;

    // The image window; DetachView forgets it only when it is the attached one.
    void AttachView(ICameraView* pView);
    void DetachView(ICameraView* pView);

    CCameraDisplay GetDisplay() const;
    long GetExposure() const;
    bool IsOpen() const;
    bool HasTemplate() const;

private:
    bool Grab();
    void SetFrame(std::shared_ptr<CImg> pFrame);
    CCameraDisplay MakeDisplay() const;  // with the lock held
    void Publish();
    bool LoadTemplateFile(const std::string& path);  // with the lock held

    FrameSource m_Source;
    mutable std::mutex m_Mutex;
    std::shared_ptr<CImg> m_pFrame;
    std::unique_ptr<CExtShapeMode> m_pModel;
    bool m_bOpen = false;
    long m_Exposure = 0;
    bool m_bCross = false;
    long m_CrossW = 0, m_CrossH = 0, m_CrossX = -1, m_CrossY = -1;
    bool m_bCrossAtMatch = false;
    bool m_bMatch = false;
    double m_MatchRow = 0, m_MatchCol = 0, m_MatchAngle = 0;
    double m_Zoom = 1.0;
    uint64_t m_Serial = 0;

    std::mutex m_ViewMutex;
    ICameraView* m_pView = nullptr;
};

// The frames of a folder's BMP files in name order (after the last the first again); a rendered mark when the
// folder holds none; null for a file that cannot be read (the next grab goes on with the next file).
CSimCameraCtrl::FrameSource MakeFolderFrameSource(std::function<std::string()> folder);
