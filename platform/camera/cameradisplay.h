#pragma once
// What the simulated camera's image window shows, and that window as the control sees it.
#include <cstdint>
#include <memory>
#include <optional>

class CImg;

// A rectangle of image pixels, both corners inclusive.
struct CImageRect {
    int m_Left = 0;
    int m_Top = 0;
    int m_Right = 0;
    int m_Bottom = 0;
};

// One state of the image window: the shown frame (never changed once shown) and what is drawn over it.
struct CCameraDisplay {
    uint64_t m_Serial = 0;               // grows with every state; a window keeps the newest it was given
    std::shared_ptr<const CImg> m_pFrame;  // 8-bit grey; null before the first image
    bool m_bCross = false;
    double m_CrossX = 0, m_CrossY = 0;   // image pixels
    double m_CrossW = 0, m_CrossH = 0;   // arm spans, image pixels
    bool m_bMatch = false;               // the last search found the template
    double m_MatchRow = 0, m_MatchCol = 0, m_MatchAngle = 0;  // pixels, rad
    double m_Zoom = 1.0;                 // relative to the frame fitted into the window
};

// The image window of a camera control.
class ICameraView {
public:
    virtual ~ICameraView() = default;
    // A new state to show. Called from any thread, without the control's lock held.
    virtual void ShowDisplay(const CCameraDisplay& display) = 0;
    // Lets the user drag the template rectangle over the display's frame and blocks until the drag ends;
    // nothing when it was cancelled.
    virtual std::optional<CImageRect> ChooseTemplateRect(const CCameraDisplay& display) = 0;
};
