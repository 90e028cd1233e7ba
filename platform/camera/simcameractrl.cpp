/*
 * Simulated camera control: frames come from a source function, by default the BMP files of a
 * folder in name order, or a rendered mark when the folder holds none. Camera state sits under
 * m_Mutex and the attached window pointer under m_ViewMutex; no method here holds both at once.
 * Each change goes through Publish, which bumps the serial, snapshots a CCameraDisplay under
 * m_Mutex, and hands it to the window under m_ViewMutex only. Live view runs on the window's
 * timer: GrabContinue starts it, the window calls GrabStreamFrame for each further frame, and
 * GrabOneFrame, CloseCam, StopStream or DetachView end it. Templates are taught from a dragged
 * rectangle and searched for one best match.
 */
#include "platform/camera/simcameractrl.h"

#include "platform/camera/markimage.h"
#include "platform/system/fileio.h"
#include "platform/system/uiservices.h"
#include "vision/lumivex.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Passed to the shape model as the angle range on both sides.
constexpr short kAngleRange = 10;         // degrees either way
constexpr int kMinTemplateSide = 16;      // pixels
constexpr double kMinScore = 0.5;
constexpr int kFineSubpixel = 2;
constexpr double kZoomStep = 1.25;
constexpr double kMaxZoom = 16, kMinZoom = 1.0 / 8;

// The picture of an empty CameraSim folder: the mark a little off the centre, a little turned, lightly noisy.
std::shared_ptr<CImg> RenderedMark()
{
    CMarkScene scene;
    scene.m_Col = 652.4;
    scene.m_Row = 498.7;
    scene.m_Angle = 0.05;
    scene.m_NoiseSigma = 3;
    return RenderMarkImage(scene);
}

bool IsBmpName(const std::string& name)
{
    // At least one character must precede the extension, so ".bmp" alone is not taken.
    if (name.size() < 5)
        return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return ext == ".bmp";
}

std::vector<std::string> BmpNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overloads turn a missing or unreadable folder into an empty list instead of
    // an exception.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && IsBmpName(name))
            names.push_back(name);
    }
    // Sorted so the frame source can step through the names with upper_bound.
    std::sort(names.begin(), names.end());
    return names;
}

uint32_t LittleU32(const std::vector<unsigned char>& b, size_t at)
{
    // The top byte is widened to uint32_t before the 24-bit shift so the result does not depend on
    // the sign of an int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The grey value of each palette index of an 8-bit BMP file (luminance of the blue, green, red entries); empty when
// the file holds no palette or one that is the grey ramp already. Indices past the palette read black.
std::vector<unsigned char> GreyOfPaletteIndices(const std::string& path)
{
    constexpr size_t kInfoAt = 14, kColoursUsedAt = 46, kHeadBytes = 54, kEntries = 256;
    std::ifstream in(path, std::ios::binary);
    // Room for the 54-byte header, 256 four-byte palette entries and 16 more bytes; a shorter file
    // just reads fewer.
    std::vector<unsigned char> head(kHeadBytes + 4 * kEntries + 4 * 4);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (head.size() < kHeadBytes)
        return {};
    const uint64_t pixelOffset = LittleU32(head, 10);
    // The palette starts after the 14-byte file header plus the info header, whose size is the
    // first field at offset 14.
    const uint64_t paletteAt = kInfoAt + static_cast<uint64_t>(LittleU32(head, kInfoAt));
    const uint32_t used = LittleU32(head, kColoursUsedAt);
    // A count of 0 or more than 256 means the full 256; the count is then limited by the gap
    // before the pixels and by the bytes read.
    uint64_t entries = used == 0 || used > kEntries ? kEntries : used;
    entries = std::min<uint64_t>(entries, pixelOffset > paletteAt ? (pixelOffset - paletteAt) / 4 : 0);
    entries = std::min<uint64_t>(entries, head.size() > paletteAt ? (head.size() - paletteAt) / 4 : 0);
    std::vector<unsigned char> grey(kEntries, 0);
    bool ramp = entries == kEntries;
    for (size_t i = 0; i < entries; ++i) {
        const unsigned char* e = &head[paletteAt + 4 * i];
        // Entries are stored blue, green, red: a pure red entry (0, 0, 255) gives lround(0.299 ·
        // 255) = 76.
        grey[i] = static_cast<unsigned char>(std::lround(0.114 * e[0] + 0.587 * e[1] + 0.299 * e[2]));
        // Only a full 256-entry palette with every entry i, i, i counts as the grey ramp; then the
        // pixels already are their grey values.
        ramp = ramp && e[0] == i && e[1] == i && e[2] == i;
    }
    if (ramp)
        grey.clear();
    return grey;
}

// Replaces each pixel of an 8-bit image by the grey value of its palette index.
void ApplyPalette(CImg& image, const std::vector<unsigned char>& grey)
{
    for (int y = 0; y < image.GetHeight(); ++y) {
        unsigned char* row = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x)
            row[x] = grey[row[x]];
    }
}

// An 8-bit grey copy of a BMP file, or null. An 8-bit file's pixels are palette indices: they are shown as the
// grey of their colours, so a file with a palette other than the grey ramp keeps its brightness.
std::shared_ptr<CImg> ReadGreyBmp(const std::string& path)
{
    std::unique_ptr<CImg> image(create_image(nullptr));
    if (!image->ReadBmp(path.c_str()))
        return nullptr;
    if (image->GetBitCount() == 8) {
        const std::vector<unsigned char> grey = GreyOfPaletteIndices(path);
        if (!grey.empty())
            ApplyPalette(*image, grey);
        return std::shared_ptr<CImg>(std::move(image));
    }
    // Other bit depths are converted, and the result is accepted only if it comes out 8-bit.
    std::shared_ptr<CImg> grey(create_gray_image(image.get()));
    if (!grey || grey->GetBitCount() != 8)
        return nullptr;
    return grey;
}

bool IsPlainFileName(const std::string& name)
{
    // Rejecting separators and dot names keeps SaveImage writing directly inside the given folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string InFolder(const std::string& folder, const std::string& name) { return folder + "/" + name; }

}  // namespace

CSimCameraCtrl::FrameSource MakeFolderFrameSource(std::function<std::string()> folder)
{
    // Shared by every copy of the returned function, so the file position and cached picture
    // survive copies.
    struct State {
        std::string m_LastName;
        std::shared_ptr<CImg> m_pRendered;
    };
    auto state = std::make_shared<State>();
    return [folder = std::move(folder), state]() -> std::shared_ptr<CImg> {
        // The folder is listed again on each grab, so added or removed files take effect at once.
        const std::string dir = folder();
        const std::vector<std::string> names = BmpNames(dir);
        if (names.empty()) {
            // The rendered mark is made once and then returned each time the folder is empty.
            if (!state->m_pRendered)
                state->m_pRendered = RenderedMark();
            return state->m_pRendered;
        }
        // The first name after the last one shown, wrapping to the front: with a.bmp and b.bmp,
        // grabs give a.bmp, b.bmp, a.bmp, and a deleted last file still leads to its successor.
        auto next = std::upper_bound(names.begin(), names.end(), state->m_LastName);
        state->m_LastName = next != names.end() ? *next : names.front();
        return ReadGreyBmp(InFolder(dir, state->m_LastName));
    };
}

CSimCameraCtrl::CSimCameraCtrl()
    : CSimCameraCtrl(MakeFolderFrameSource([] { return InFolder(GetProgramDir(), kImageFolder); }))
{
}

CSimCameraCtrl::CSimCameraCtrl(FrameSource source) : m_Source(std::move(source)) {}

CSimCameraCtrl::~CSimCameraCtrl() = default;

void CSimCameraCtrl::ReadImageFile()
{
    std::string path;
    if (!GetUiServices().GetOpenFilePath("位图文件 (*.bmp)", path))
        return;
    std::shared_ptr<CImg> pFrame = ReadGreyBmp(path);
    if (!pFrame) {
        GetUiServices().ShowErrorMsg("图像文件读取失败: " + path);
        return;
    }
    // SetFrame clears any earlier match, since it was found on a different image.
    SetFrame(std::move(pFrame));
}

bool CSimCameraCtrl::EditTemplate(unsigned char mode)
{
    if (mode != 0)
        return false;
    CCameraDisplay display;
    {
        std::lock_guard lock(m_Mutex);
        if (!m_pFrame)
            return false;
        // The display snapshot keeps the frame alive through its shared_ptr, so the model is
        // taught from the image the user dragged on even if a grab replaces m_pFrame during the
        // drag.
        display = MakeDisplay();
    }
    std::optional<CImageRect> rect;
    {
        // The window runs the drag on its own thread; the control's lock stays free meanwhile.
        ICameraView* pView = nullptr;
        {
            std::lock_guard lock(m_ViewMutex);
            pView = m_pView;
        }
        if (!pView)
            return false;
        // This blocks until the drag ends, with neither lock held.
        rect = pView->ChooseTemplateRect(display);
    }
    if (!rect)
        return false;
    const CImg& frame = *display.m_pFrame;
    // The corners may come in either order and may lie outside the frame: a drag from (100, 80) to
    // (60, 200) gives columns 60 .. 100 and rows 80 .. 200, 41 × 121 pixels.
    const int left = std::max(0, std::min(rect->m_Left, rect->m_Right));
    const int right = std::min(frame.GetWidth() - 1, std::max(rect->m_Left, rect->m_Right));
    const int top = std::max(0, std::min(rect->m_Top, rect->m_Bottom));
    const int bottom = std::min(frame.GetHeight() - 1, std::max(rect->m_Top, rect->m_Bottom));
    if (right - left + 1 < kMinTemplateSide || bottom - top + 1 < kMinTemplateSide)
        return false;
    std::unique_ptr<CImg> image(create_image(&frame));
    std::vector<RegionRun> runs;
    // One run per row limits the copy's domain to the chosen rectangle, so only it forms the
    // model.
    for (int row = top; row <= bottom; ++row)
        runs.push_back({static_cast<int16_t>(row), static_cast<int16_t>(left), static_cast<int16_t>(right)});
    image->SetDomain(runs.data(), static_cast<int>(runs.size()));
    CExtShapeMode* pModel = nullptr;
    if (!create_scaled_shape_model(image.get(), &pModel, 0, -kAngleRange, kAngleRange, 1.0f, 1.0f, 0, 0, 1) ||
        !pModel)
        return false;
    // The new model replaces the old one only after it was built; on any earlier failure the old
    // model stays.
    std::lock_guard lock(m_Mutex);
    m_pModel.reset(pModel);
    return true;
}

bool CSimCameraCtrl::SaveTemplate(const std::string& folder)
{
    std::lock_guard lock(m_Mutex);
    if (!m_pModel || folder.empty())
        return false;
    // The library reports success as 1.
    return m_pModel->SaveToFile(InFolder(folder, kTemplateFile).c_str()) == 1;
}

bool CSimCameraCtrl::LoadTemplate(const std::string& folder)
{
    std::lock_guard lock(m_Mutex);
    // A failed load keeps the current model.
    return !folder.empty() && LoadTemplateFile(InFolder(folder, kTemplateFile));
}

// Called with m_Mutex held, from LoadTemplate and OpenCam.
bool CSimCameraCtrl::LoadTemplateFile(const std::string& path)
{
    std::unique_ptr<CExtShapeMode> pModel(CExtShapeMode::CreateShapeModeFromFile(path.c_str()));
    if (!pModel)
        return false;
    m_pModel = std::move(pModel);
    return true;
}

bool CSimCameraCtrl::FitWindow()
{
    bool bShown = false;
    {
        std::lock_guard lock(m_Mutex);
        m_Zoom = 1.0;
        bShown = m_pFrame != nullptr;
    }
    Publish();
    return bShown;
}

bool CSimCameraCtrl::ZoomIn()
{
    bool bShown = false;
    {
        std::lock_guard lock(m_Mutex);
        // Each step multiplies by 1.25; after 12 steps the zoom is about 14.55, and the 13th would
        // reach 18.2, so it stops at 16.
        m_Zoom = std::min(m_Zoom * kZoomStep, kMaxZoom);
        bShown = m_pFrame != nullptr;
    }
    Publish();
    return bShown;
}

bool CSimCameraCtrl::ZoomOut()
{
    bool bShown = false;
    {
        std::lock_guard lock(m_Mutex);
        m_Zoom = std::max(m_Zoom / kZoomStep, kMinZoom);
        bShown = m_pFrame != nullptr;
    }
    Publish();
    return bShown;
}

bool CSimCameraCtrl::SaveImage(const std::string& folder, const std::string& name)
{
    std::shared_ptr<CImg> pFrame;
    {
        std::lock_guard lock(m_Mutex);
        pFrame = m_pFrame;
    }
    // The frame is copied out of the lock so the file write does not hold up grabs.
    if (!pFrame || folder.empty() || !IsPlainFileName(name))
        return false;
    return pFrame->WriteBmp(InFolder(folder, name + ".bmp").c_str()) == 1;
}

bool CSimCameraCtrl::ShowCross(unsigned char show, long width, long height, long x, long y, unsigned char last)
{
    {
        std::lock_guard lock(m_Mutex);
        m_bCross = show != 0;
        // Negative arm lengths become 0; negative x or y put the cross at the image centre, and a
        // nonzero last makes it follow the latest match.
        m_CrossW = std::max(0L, width);
        m_CrossH = std::max(0L, height);
        m_CrossX = x;
        m_CrossY = y;
        m_bCrossAtMatch = last != 0;
    }
    Publish();
    return true;
}

bool CSimCameraCtrl::FindShapeModel(long mode, CShapeMatches& matches, long& count)
{
    (void)mode;
    matches = {};
    count = 0;
    {
        std::lock_guard lock(m_Mutex);
        if (!m_pFrame || !m_pModel)
            return false;
        int top = 0;
        // The search starts at the model's top pyramid level.
        m_pModel->GetNumLevels(&top);
        double row = 0, col = 0, angle = 0, scale = 0, score = -1;
        find_scaled_shape_model(m_pFrame.get(), m_pModel.get(), top, &row, &col, &angle, &scale, &score, kMinScore, 0,
                                kFineSubpixel);
        // Untouched (-1) when nothing was found; a match scores within the search's 0 .. 1.
        m_bMatch = score >= 0 && score <= 1;
        if (m_bMatch) {
            matches = {{row}, {col}, {angle}, {scale}, {score}};
            count = 1;
            m_MatchRow = row;
            m_MatchCol = col;
            m_MatchAngle = angle;
        }
    }
    Publish();
    // True even when nothing was found, with count 0; false only without a frame or a template.
    return true;
}

bool CSimCameraCtrl::GrabOneFrame() { return Grab(EGrab::kOne); }

bool CSimCameraCtrl::GrabContinue() { return Grab(EGrab::kStart); }

bool CSimCameraCtrl::GrabStreamFrame(const ICameraView* pView)
{
    {
        std::lock_guard lock(m_ViewMutex);
        // A window that is no longer attached gets nothing, so a leftover timer of an old window
        // cannot grab.
        if (m_pView != pView)
            return false;
    }
    return Grab(EGrab::kNext);
}

bool CSimCameraCtrl::Grab(EGrab kind)
{
    bool bGrabbed = false;
    bool bStreamChanged = false;
    {
        // The source is asked under the lock too: grabs of both threads take the files one after the other.
        std::lock_guard lock(m_Mutex);
        // A stream frame is taken only while streaming, so a timer tick after the stream ended
        // grabs nothing.
        if (kind == EGrab::kNext && !m_bStreaming)
            return false;
        if (kind == EGrab::kOne) {
            // A single grab ends the stream whether or not it gets a frame.
            bStreamChanged = m_bStreaming;
            m_bStreaming = false;
        }
        // Nothing is grabbed while the camera is closed or without a source; a frame that is not
        // 8-bit is dropped.
        std::shared_ptr<CImg> pFrame = m_bOpen && m_Source ? m_Source() : nullptr;
        bGrabbed = pFrame && pFrame->GetBitCount() == 8;
        if (bGrabbed) {
            m_pFrame = std::move(pFrame);
            // A new frame clears the match, since it was found on the previous image.
            m_bMatch = false;
            if (kind == EGrab::kStart) {
                // Streaming starts only if the first frame arrived, so a failed GrabContinue
                // leaves the stream off.
                bStreamChanged = !m_bStreaming;
                m_bStreaming = true;
            }
        }
    }
    // A change of streaming alone is published too, so the window can start or stop its timer.
    if (bGrabbed || bStreamChanged)
        Publish();
    return bGrabbed;
}

void CSimCameraCtrl::StopStream(const ICameraView* pView)
{
    {
        std::lock_guard lock(m_ViewMutex);
        if (m_pView != pView)
            return;
    }
    EndStream();
}

void CSimCameraCtrl::EndStream()
{
    {
        std::lock_guard lock(m_Mutex);
        // Publishing only on a real change avoids a redundant display when the stream already
        // ended.
        if (!m_bStreaming)
            return;
        m_bStreaming = false;
    }
    Publish();
}

void CSimCameraCtrl::SetFrame(std::shared_ptr<CImg> pFrame)
{
    {
        std::lock_guard lock(m_Mutex);
        m_pFrame = std::move(pFrame);
        m_bMatch = false;
    }
    Publish();
}

bool CSimCameraCtrl::OpenCam()
{
    std::lock_guard lock(m_Mutex);
    m_bOpen = true;
    // An existing model is kept; a missing or bad template file in the program folder is ignored
    // and the camera still opens.
    if (!m_pModel)
        LoadTemplateFile(InFolder(GetProgramDir(), kTemplateFile));
    return true;
}

bool CSimCameraCtrl::CloseCam()
{
    {
        std::lock_guard lock(m_Mutex);
        m_bOpen = false;
    }
    // Closing also ends a live view, since Grab would no longer get frames.
    EndStream();
    return true;
}

bool CSimCameraCtrl::SetExposure(long value)
{
    // Only the range is checked and the value is stored.
    if (value < 0 || value > kMaxExposure)
        return false;
    std::lock_guard lock(m_Mutex);
    m_Exposure = value;
    return true;
}

void CSimCameraCtrl::AttachView(ICameraView* pView)
{
    {
        std::lock_guard lock(m_ViewMutex);
        m_pView = pView;
    }
    // Publishing here gives the new window the current state at once.
    Publish();
}

void CSimCameraCtrl::DetachView(ICameraView* pView)
{
    {
        std::lock_guard lock(m_ViewMutex);
        if (m_pView != pView)
            return;
        m_pView = nullptr;
    }
    // The stream ran on the window's timer: without the window nothing would grab the next frame.
    std::lock_guard lock(m_Mutex);
    m_bStreaming = false;
}

CCameraDisplay CSimCameraCtrl::GetDisplay() const
{
    std::lock_guard lock(m_Mutex);
    return MakeDisplay();
}

// Callers hold m_Mutex. The cross is shown only over a frame; at the match when asked for and one
// exists, else at the given point, with a negative coordinate meaning the centre, 639.5 for a
// 1280-pixel width.
CCameraDisplay CSimCameraCtrl::MakeDisplay() const
{
    CCameraDisplay display;
    display.m_Serial = m_Serial;
    display.m_pFrame = m_pFrame;
    display.m_bMatch = m_bMatch;
    display.m_MatchRow = m_MatchRow;
    display.m_MatchCol = m_MatchCol;
    display.m_MatchAngle = m_MatchAngle;
    display.m_Zoom = m_Zoom;
    display.m_bStreaming = m_bStreaming;
    display.m_bCross = m_bCross && m_pFrame;
    if (display.m_bCross) {
        display.m_CrossW = static_cast<double>(m_CrossW);
        display.m_CrossH = static_cast<double>(m_CrossH);
        if (m_bCrossAtMatch && m_bMatch) {
            display.m_CrossX = m_MatchCol;
            display.m_CrossY = m_MatchRow;
        } else {
            display.m_CrossX = m_CrossX < 0 ? (m_pFrame->GetWidth() - 1) / 2.0 : static_cast<double>(m_CrossX);
            display.m_CrossY = m_CrossY < 0 ? (m_pFrame->GetHeight() - 1) / 2.0 : static_cast<double>(m_CrossY);
        }
    }
    return display;
}

void CSimCameraCtrl::Publish()
{
    CCameraDisplay display;
    {
        std::lock_guard lock(m_Mutex);
        // The serial is raised under the same lock as the snapshot, so a later display always
        // carries a higher serial than an earlier one.
        ++m_Serial;
        display = MakeDisplay();
    }
    // Holding m_ViewMutex during ShowDisplay makes DetachView wait until a call to the window has
    // returned.
    std::lock_guard lock(m_ViewMutex);
    if (m_pView)
        m_pView->ShowDisplay(display);
}

long CSimCameraCtrl::GetExposure() const
{
    std::lock_guard lock(m_Mutex);
    return m_Exposure;
}

bool CSimCameraCtrl::IsOpen() const
{
    std::lock_guard lock(m_Mutex);
    return m_bOpen;
}

bool CSimCameraCtrl::HasTemplate() const
{
    std::lock_guard lock(m_Mutex);
    return m_pModel != nullptr;
}

bool CSimCameraCtrl::IsStreaming() const
{
    std::lock_guard lock(m_Mutex);
    return m_bStreaming;
}
