/*
 * Tests the simulated camera control in two setups. One fixture feeds it frames from a queue
 * through a scripted window. The other lets it read BMP files from the CameraSim folder of a
 * temporary program folder. The tests render locating marks at known sub-pixel poses, teach a
 * template from a dragged rectangle, and check where the search finds it. They also cover how the
 * template file is saved, damaged and loaded, how continuous grabbing starts and ends, and the
 * display state the window is told of. Image saving and reading, exposure limits, concurrent use
 * from two threads, folder order and palette greyscale are tested too.
 */
#include "platform/camera/markimage.h"
#include "platform/camera/simcameractrl.h"
#include "platform/camera/tests/cameratestdir.h"
#include "platform/system/uiservices.h"
#include "vision/lumivex.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Scene takes degrees and turns them into radians with this, and the tests turn the found radians
// back into degrees with it.
constexpr double kPi = 3.14159265358979;

// A window that answers the template drag with a scripted rectangle (or a cancel) and counts the states shown.
class CScriptedView : public ICameraView {
public:
    // Counts every state pushed to the window; m_Last keeps the newest, so tests can read its
    // zoom, cross, match and streaming flags.
    void ShowDisplay(const CCameraDisplay& display) override
    {
        ++m_Shown;
        m_Last = display;
    }
    // Returning std::nullopt stands for the user cancelling the drag; the display offered for the
    // choice is kept in m_Chooser.
    std::optional<CImageRect> ChooseTemplateRect(const CCameraDisplay& display) override
    {
        m_Chooser = display;
        return m_Rect;
    }
    std::optional<CImageRect> m_Rect;
    int m_Shown = 0;
    CCameraDisplay m_Last, m_Chooser;
};

// The noise sigma and seed go into the rendered scene, so poses with different seeds get different
// noise patterns.
std::shared_ptr<CImg> Scene(double col, double row, double degrees, double noise = 0, unsigned seed = 1)
{
    CMarkScene scene;
    scene.m_Col = col;
    scene.m_Row = row;
    scene.m_Angle = degrees * kPi / 180;
    scene.m_NoiseSigma = noise;
    scene.m_Seed = seed;
    return RenderMarkImage(scene);
}

// A flat frame with no edges. The buffer holds 1024 rows of 1280 bytes, and the call takes the
// height before the width.
std::shared_ptr<CImg> Uniform(int value)
{
    std::vector<unsigned char> bytes(1280 * 1024, static_cast<unsigned char>(value));
    std::shared_ptr<CImg> image(create_image(nullptr));
    image->CreateFromGrayBuffer(bytes.data(), 1024, 1280);
    return image;
}

// The upright mark at (640, 512) and the 129-pixel square around it.
constexpr CImageRect kTeachRect{576, 448, 704, 576};

// A control whose grabs serve the queued frames, with a scripted window attached and the camera open.
class SimCameraTest : public ::testing::Test {
protected:
    // m_Dir is declared first, so the program folder is already switched when m_Ctrl is built.
    // m_Frames is declared before m_Ctrl because the control's source lambda reads it.
    SimCameraTest()
    {
        m_Ctrl.AttachView(&m_View);
        m_Ctrl.OpenCam();
    }
    // m_View is declared after m_Ctrl, so it is destroyed first; detaching here keeps the control
    // from holding the window after that.
    ~SimCameraTest() override { m_Ctrl.DetachView(&m_View); }

    void Serve(std::shared_ptr<CImg> frame) { m_Frames.push_back(std::move(frame)); }
    // Teaches from the upright mark at (640, 512) inside kTeachRect; most tests call it first to
    // hold a template.
    void Teach()
    {
        Serve(Scene(640, 512, 0));
        ASSERT_TRUE(m_Ctrl.GrabOneFrame());
        m_View.m_Rect = kTeachRect;
        ASSERT_TRUE(m_Ctrl.EditTemplate(0));
    }
    // EXPECT rather than ASSERT, so a failed search is recorded and the caller still gets the
    // (empty) matches and count.
    CShapeMatches Find(long& count)
    {
        CShapeMatches matches;
        EXPECT_TRUE(m_Ctrl.FindShapeModel(0, matches, count));
        return matches;
    }

    CCameraTestDir m_Dir;
    std::deque<std::shared_ptr<CImg>> m_Frames;
    // Each grab pops the oldest queued frame; an empty queue returns null, which the control
    // treats as the camera delivering nothing.
    CSimCameraCtrl m_Ctrl{[this]() -> std::shared_ptr<CImg> {
        if (m_Frames.empty())
            return nullptr;
        auto frame = m_Frames.front();
        m_Frames.pop_front();
        return frame;
    }};
    CScriptedView m_View;
};

// The angles stay inside the taught range of -10 to 10 degrees. The poses mix noise-free and noisy
// scenes at fractional positions, so the 0.3-pixel bound tests sub-pixel accuracy.
TEST_F(SimCameraTest, MarksAtSubPixelPosesWithinTenDegreesAreFoundWithinAThirdOfAPixel)
{
    Teach();
    struct Pose {
        double col, row, degrees, noise;
    } poses[] = {{640.3, 512.7, 0, 0},      {400.25, 300.6, 7.3, 5},  {900.8, 700.15, -9.5, 5},
                 {200.5, 850.45, 4.2, 5},   {1100.1, 120.9, -3.7, 5}, {655.55, 498.35, 9.8, 0}};
    // ++seed gives the six poses the seeds 8 to 13, one noise pattern each.
    unsigned seed = 7;
    for (const Pose& p : poses) {
        Serve(Scene(p.col, p.row, p.degrees, p.noise, ++seed));
        ASSERT_TRUE(m_Ctrl.GrabOneFrame());
        long count = -1;
        const CShapeMatches m = Find(count);
        ASSERT_EQ(count, 1) << p.col << "," << p.row;
        ASSERT_EQ(m.m_Rows.size(), 1u);
        EXPECT_LE(std::hypot(m.m_Columns[0] - p.col, m.m_Rows[0] - p.row), 0.3)
            << "found " << m.m_Columns[0] << "," << m.m_Rows[0] << " for " << p.col << "," << p.row;
        EXPECT_NEAR(m.m_Angles[0] * 180 / kPi, p.degrees, 1.5);
        // Exactly 1, since the template is taught at scale 1 only.
        EXPECT_DOUBLE_EQ(m.m_Scales[0], 1.0);
        EXPECT_GT(m.m_Scores[0], 0.5);
    }
}

TEST_F(SimCameraTest, NothingFoundIsCountZeroWithEmptyArrays)
{
    Teach();
    // Black and mid-grey frames both lack edges, so neither may produce a match.
    for (int value : {0, 128}) {
        Serve(Uniform(value));
        ASSERT_TRUE(m_Ctrl.GrabOneFrame());
        long count = -1;
        const CShapeMatches m = Find(count);
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(m.m_Rows.empty() && m.m_Columns.empty() && m.m_Angles.empty() && m.m_Scales.empty() &&
                    m.m_Scores.empty());
        // An empty search also clears the match the display would mark.
        EXPECT_FALSE(m_Ctrl.GetDisplay().m_bMatch);
    }
}

TEST_F(SimCameraTest, SearchWithoutImageOrTemplateFails)
{
    CShapeMatches matches;
    long count = -1;
    EXPECT_FALSE(m_Ctrl.FindShapeModel(0, matches, count)) << "no image";
    // Even a refused search writes 0 to count.
    EXPECT_EQ(count, 0);
    Serve(Scene(640, 512, 0));
    ASSERT_TRUE(m_Ctrl.GrabOneFrame());
    EXPECT_FALSE(m_Ctrl.FindShapeModel(0, matches, count)) << "no template";
}

TEST_F(SimCameraTest, GrabNeedsAnOpenCameraAndAFrame)
{
    // While the camera is closed, the grab must not take the queued frame. Otherwise the queue
    // would be empty and GrabContinue below would fail.
    m_Ctrl.CloseCam();
    Serve(Scene(640, 512, 0));
    EXPECT_FALSE(m_Ctrl.GrabOneFrame());
    EXPECT_FALSE(m_Ctrl.GetDisplay().m_pFrame);
    m_Ctrl.OpenCam();
    EXPECT_TRUE(m_Ctrl.GrabContinue());
    EXPECT_TRUE(m_Ctrl.GetDisplay().m_pFrame);
    // The one queued frame was used by GrabContinue, so the source now returns null.
    EXPECT_FALSE(m_Ctrl.GrabOneFrame()) << "the source has no more frames";
}

// The continuous grab: started by GrabContinue, one frame per call of the window's timer, ended by each of
// the ways below; the window is told of the start and of the end.
TEST_F(SimCameraTest, ContinuousGrabServesFramesToTheAttachedWindowUntilItIsEnded)
{
    // The three ways a stream can end; each loop run reopens the camera and queues frames with
    // grey values 10, 20 and 30.
    const std::function<void()> enders[] = {
        [this] { EXPECT_FALSE(m_Ctrl.GrabOneFrame()) << "no frame queued; the grab still ends the stream"; },
        [this] { m_Ctrl.CloseCam(); },
        [this] { m_Ctrl.StopStream(&m_View); },
    };
    for (const auto& end : enders) {
        m_Ctrl.OpenCam();
        for (int i = 0; i < 3; ++i)
            Serve(Uniform(10 * (i + 1)));
        // Before GrabContinue, a stream frame is refused and the queue stays at three frames.
        EXPECT_FALSE(m_Ctrl.GrabStreamFrame(&m_View)) << "nothing streams yet";
        EXPECT_EQ(m_Frames.size(), 3u);
        // GrabContinue grabs the first frame itself, so the window already shows the frame of grey
        // value 10.
        ASSERT_TRUE(m_Ctrl.GrabContinue());
        EXPECT_TRUE(m_Ctrl.IsStreaming());
        EXPECT_TRUE(m_View.m_Last.m_bStreaming);
        EXPECT_EQ(m_View.m_Last.m_pFrame->GetRowPtr(0)[0], 10);
        CScriptedView other;
        EXPECT_FALSE(m_Ctrl.GrabStreamFrame(&other)) << "only the attached window drives the stream";
        m_Ctrl.StopStream(&other);
        EXPECT_TRUE(m_Ctrl.IsStreaming()) << "nor can another window end it";
        ASSERT_TRUE(m_Ctrl.GrabStreamFrame(&m_View));
        EXPECT_EQ(m_View.m_Last.m_pFrame->GetRowPtr(0)[0], 20);
        ASSERT_TRUE(m_Ctrl.GrabStreamFrame(&m_View));
        EXPECT_EQ(m_View.m_Last.m_pFrame->GetRowPtr(0)[0], 30);
        // The queue is empty now; the failed frame leaves streaming on, which the next check
        // confirms.
        EXPECT_FALSE(m_Ctrl.GrabStreamFrame(&m_View)) << "the source has no more frames";
        EXPECT_TRUE(m_Ctrl.IsStreaming()) << "a failed frame does not end the stream";

        // The count before ending, so the check after the ender shows the window was told of the
        // end.
        const int shown = m_View.m_Shown;
        end();
        EXPECT_FALSE(m_Ctrl.IsStreaming());
        EXPECT_GT(m_View.m_Shown, shown);
        EXPECT_FALSE(m_View.m_Last.m_bStreaming);
        Serve(Uniform(40));
        EXPECT_FALSE(m_Ctrl.GrabStreamFrame(&m_View));
        // The frame of value 40 stays queued, which shows no grab happened after the stream ended.
        EXPECT_EQ(m_Frames.size(), 1u) << "an ended stream grabs nothing";
        m_Frames.clear();
    }
}

TEST_F(SimCameraTest, ContinuousGrabStartsOnlyWithAFrameAndEndsWhenTheWindowGoes)
{
    // Closed camera: the start is refused even though a frame is queued.
    m_Ctrl.CloseCam();
    Serve(Uniform(10));
    EXPECT_FALSE(m_Ctrl.GrabContinue()) << "camera closed";
    EXPECT_FALSE(m_Ctrl.IsStreaming());
    m_Ctrl.OpenCam();
    m_Frames.clear();
    EXPECT_FALSE(m_Ctrl.GrabContinue()) << "no frame";
    EXPECT_FALSE(m_Ctrl.IsStreaming());

    Serve(Uniform(10));
    ASSERT_TRUE(m_Ctrl.GrabContinue());
    // Detaching the window ends the stream, since stream frames come only from the attached
    // window.
    m_Ctrl.DetachView(&m_View);
    EXPECT_FALSE(m_Ctrl.IsStreaming()) << "nothing would drive it any more";
    m_Ctrl.AttachView(&m_View);
    // After reattaching, the last state the window saw is not streaming.
    EXPECT_FALSE(m_View.m_Last.m_bStreaming);
}

TEST_F(SimCameraTest, TemplateEditNeedsAnImageAndALargeEnoughRectangleAndKeepsTheOldOneOtherwise)
{
    m_View.m_Rect = kTeachRect;
    // A rectangle is scripted, but no image has been grabbed yet.
    EXPECT_FALSE(m_Ctrl.EditTemplate(0)) << "no image";
    Teach();
    // Refused in turn: a cancelled drag, a rectangle 11 pixels wide, and one reaching past the
    // right and bottom edges of the 1280 x 1024 image.
    const std::optional<CImageRect> refused[] = {std::nullopt, CImageRect{600, 500, 610, 600},
                                                 CImageRect{1270, 1000, 1400, 1100}};
    for (const auto& rect : refused) {
        m_View.m_Rect = rect;
        EXPECT_FALSE(m_Ctrl.EditTemplate(0));
    }
    m_View.m_Rect = kTeachRect;
    EXPECT_FALSE(m_Ctrl.EditTemplate(1)) << "only the rectangle mode";
    Serve(Uniform(90));
    ASSERT_TRUE(m_Ctrl.GrabOneFrame());
    // The flat grey frame has no edges inside kTeachRect, so teaching fails.
    EXPECT_FALSE(m_Ctrl.EditTemplate(0)) << "no edges in the rectangle";
    Serve(Scene(300.4, 700.6, 5));
    ASSERT_TRUE(m_Ctrl.GrabOneFrame());
    long count = 0;
    const CShapeMatches m = Find(count);
    // After all these refusals, the first template still finds a mark at a new pose and angle.
    ASSERT_EQ(count, 1) << "the template of the first teach is kept";
    EXPECT_LE(std::hypot(m.m_Columns[0] - 300.4, m.m_Rows[0] - 700.6), 0.3);
    m_Ctrl.DetachView(&m_View);
    EXPECT_FALSE(m_Ctrl.EditTemplate(0)) << "no window";
}

TEST_F(SimCameraTest, TemplateRoundTripThroughCatchTempShm)
{
    Teach();
    ASSERT_TRUE(m_Ctrl.SaveTemplate(m_Dir.Path()));
    // The saved file begins with the two bytes "sm".
    std::ifstream file(m_Dir.File("CatchTemp.shm"), std::ios::binary);
    char id[2] = {};
    file.read(id, 2);
    EXPECT_EQ(std::string(id, 2), "sm");

    std::shared_ptr<CImg> scene = Scene(512.35, 384.8, -6.5, 5);
    // A second control whose source returns the same scene on every grab; it starts without a
    // template.
    CSimCameraCtrl other([scene] { return scene; });
    EXPECT_FALSE(other.HasTemplate());
    // Loading works before the camera is opened.
    ASSERT_TRUE(other.LoadTemplate(m_Dir.Path()));
    ASSERT_TRUE(other.OpenCam());
    ASSERT_TRUE(other.GrabOneFrame());
    CShapeMatches matches;
    long count = 0;
    ASSERT_TRUE(other.FindShapeModel(0, matches, count));
    ASSERT_EQ(count, 1);
    EXPECT_LE(std::hypot(matches.m_Columns[0] - 512.35, matches.m_Rows[0] - 384.8), 0.3);
}

TEST_F(SimCameraTest, MissingOrDamagedTemplateFileIsRefusedAndTheTemplateKept)
{
    EXPECT_FALSE(m_Ctrl.SaveTemplate(m_Dir.Path())) << "nothing taught";
    // Both fail at the start: nothing has been taught, and no file exists yet.
    EXPECT_FALSE(m_Ctrl.LoadTemplate(m_Dir.Path())) << "no file";
    Teach();
    ASSERT_TRUE(m_Ctrl.SaveTemplate(m_Dir.Path()));
    const std::string path = m_Dir.File("CatchTemp.shm");
    const auto size = std::filesystem::file_size(path);
    std::vector<char> bytes(size);
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
    // Keeps the first four bytes of a real file, then fills the rest with 64 bytes of 0x7f.
    std::vector<char> garbage(bytes.begin(), bytes.begin() + 4);
    garbage.insert(garbage.end(), 64, '\x7f');
    // The file cut in half, cut to three bytes, the garbage above, and four bytes with another id;
    // each must be refused.
    const std::vector<char> damaged[] = {std::vector<char>(bytes.begin(), bytes.begin() + static_cast<long>(size / 2)),
                                         std::vector<char>(bytes.begin(), bytes.begin() + 3), garbage,
                                         std::vector<char>{'x', 'y', 0, 0}};
    for (const auto& content : damaged) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(content.data(), static_cast<long>(content.size()));
        EXPECT_FALSE(m_Ctrl.LoadTemplate(m_Dir.Path())) << content.size();
        // Each failed load leaves the taught template in place, as the search after the loop
        // confirms.
        EXPECT_TRUE(m_Ctrl.HasTemplate());
    }
    Serve(Scene(700.2, 400.7, 3));
    ASSERT_TRUE(m_Ctrl.GrabOneFrame());
    long count = 0;
    Find(count);
    EXPECT_EQ(count, 1);
    // An empty folder is refused even though a template is held.
    EXPECT_FALSE(m_Ctrl.SaveTemplate("")) << "no folder";
}

// Directions 1e8 long would score a match 1e8 times better than perfect: such a template is refused, and nothing
// is matched with it.
TEST_F(SimCameraTest, TemplateWithPointDirectionsLongerThanOneIsRefusedAndMatchesNothing)
{
    Teach();
    ASSERT_TRUE(m_Ctrl.SaveTemplate(m_Dir.Path()));
    const std::string path = m_Dir.File("CatchTemp.shm");
    std::vector<char> bytes(std::filesystem::file_size(path));
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Reads a native 32-bit int at a byte offset of the saved file.
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return static_cast<size_t>(v);
    };
    // Level 0 follows the 65-byte header, the box's edge map and the domain runs (6 bytes each).
    const size_t edgeMap = (i32(16) - i32(8) + 1) * (i32(12) - i32(4) + 1);
    // Following the layout in the comment above: 65 header bytes, the edge map, a 4-byte run count
    // read just after the edge map, then 6 bytes per run.
    const size_t level0 = 65 + edgeMap + 4 + 6 * i32(65 + edgeMap);
    // The pose count is the product of the two ints at the start of level 0.
    const size_t poses = i32(level0) * i32(level0 + 4);
    const size_t points = level0 + 12 + 16 * poses;
    // Goes through every 48-byte point record of every pose, multiplying the doubles at record
    // offsets 32 and 40 by 1e8.
    for (size_t k = 0; k < poses * i32(level0 + 8); ++k)
        for (size_t at : {points + 48 * k + 32, points + 48 * k + 40}) {
            double v;
            std::memcpy(&v, bytes.data() + at, 8);
            v *= 1e8;
            std::memcpy(bytes.data() + at, &v, 8);
        }
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<long>(bytes.size()));

    std::shared_ptr<CImg> scene = Scene(512.35, 384.8, -6.5);
    CSimCameraCtrl other([scene] { return scene; });
    // The fresh control refuses the changed file, so it holds no template.
    EXPECT_FALSE(other.LoadTemplate(m_Dir.Path()));
    ASSERT_TRUE(other.OpenCam());
    ASSERT_TRUE(other.GrabOneFrame());
    CShapeMatches matches;
    long count = -1;
    // The search result is not checked, but count must still come back as 0 with no match marked.
    other.FindShapeModel(0, matches, count);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(other.GetDisplay().m_bMatch);
}

TEST_F(SimCameraTest, OpeningReadsTheProgramFoldersTemplateWhenNoneIsHeld)
{
    Teach();
    ASSERT_TRUE(m_Ctrl.SaveTemplate(m_Dir.Path()));
    // This control's source never delivers a frame; only its template is tested.
    CSimCameraCtrl other([] { return nullptr; });
    // m_Dir is the program folder, so the template saved above is the one OpenCam reads.
    ASSERT_TRUE(other.OpenCam());
    EXPECT_TRUE(other.HasTemplate());
}

TEST_F(SimCameraTest, ImageIsSavedAsBmpUnderAPlainName)
{
    // Refused before any frame has been grabbed.
    EXPECT_FALSE(m_Ctrl.SaveImage(m_Dir.Path(), "OutputImg")) << "no image";
    Serve(Scene(640.5, 512.5, 2));
    ASSERT_TRUE(m_Ctrl.GrabOneFrame());
    ASSERT_TRUE(m_Ctrl.SaveImage(m_Dir.Path(), "OutputImg"));
    std::unique_ptr<CImg> read(create_image(nullptr));
    ASSERT_TRUE(read->ReadBmp(m_Dir.File("OutputImg.bmp").c_str()));
    const CImg& shown = *m_Ctrl.GetDisplay().m_pFrame;
    ASSERT_EQ(read->GetWidth(), 1280);
    ASSERT_EQ(read->GetHeight(), 1024);
    // Compares whole rows at the edges and near the centre between the shown frame and the file
    // read back.
    for (int y : {0, 500, 512, 1023})
        EXPECT_TRUE(std::equal(shown.GetRowPtr(y), shown.GetRowPtr(y) + 1280, read->GetRowPtr(y))) << y;
    // Each name is empty, names a parent folder or holds a path separator, so each is refused.
    for (const char* name : {"", "..", "../OutputImg", "a/b", "a\\b"})
        EXPECT_FALSE(m_Ctrl.SaveImage(m_Dir.Path(), name)) << name;
    // Shows that "../OutputImg" did not write into the parent folder.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_Dir.Path()).parent_path() / "OutputImg.bmp"));
}

TEST_F(SimCameraTest, ReadImageFileShowsTheFileInGreyAndKeepsTheImageOnAFileItCannotRead)
{
    // ReadImageFile asks these scripted services for a file path and reports read errors through
    // them.
    CScriptedUiServices ui;
    SetUiServices(&ui);
    // The first byte of each pixel is 200 and the other two are 100.
    std::vector<unsigned char> rgb(40 * 30 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(i % 3 == 0 ? 200 : 100);
    std::unique_ptr<CImg> colour(create_image(nullptr));
    colour->CreateFromRgbBuffer(rgb.data(), 30, 40);
    ASSERT_TRUE(colour->WriteBmp(m_Dir.File("colour.bmp").c_str()));
    std::ofstream(m_Dir.File("broken.bmp")) << "BM not really";

    ui.QueueFilePath(m_Dir.File("colour.bmp"));
    m_Ctrl.ReadImageFile();
    std::shared_ptr<const CImg> shown = m_Ctrl.GetDisplay().m_pFrame;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetBitCount(), 8);
    EXPECT_EQ(shown->GetWidth(), 40);
    // The shown grey must equal the library's own conversion of the colour image.
    std::unique_ptr<CImg> grey(create_gray_image(colour.get()));
    EXPECT_EQ(shown->GetGrayPixel(5, 5), grey->GetGrayPixel(5, 5));
    // 0.30 x 200 = 60, 0.59 x 100 = 59 and 0.11 x 100 = 11, which add up to 130.
    EXPECT_EQ(shown->GetGrayPixel(5, 5), 130) << "0.30 x 200 + 0.59 x 100 + 0.11 x 100";

    // The broken file gives exactly one message naming it. The cancelled choice (empty path) gives
    // none. Neither replaces the shown frame, compared here by pointer.
    ui.QueueFilePath(m_Dir.File("broken.bmp"));
    m_Ctrl.ReadImageFile();
    ui.QueueFilePath("");  // cancelled
    m_Ctrl.ReadImageFile();
    EXPECT_EQ(m_Ctrl.GetDisplay().m_pFrame, shown);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].find("broken.bmp"), std::string::npos);
    // Restored, so later tests do not use the scripted services.
    SetUiServices(nullptr);
}

TEST_F(SimCameraTest, ExposureIsKeptWithinItsRange)
{
    EXPECT_TRUE(m_Ctrl.SetExposure(60000));
    EXPECT_EQ(m_Ctrl.GetExposure(), 60000);
    // One below zero and one above kMaxExposure are refused; kMaxExposure itself is accepted
    // below.
    for (long bad : {-1L, 2000001L})
        EXPECT_FALSE(m_Ctrl.SetExposure(bad));
    EXPECT_TRUE(m_Ctrl.SetExposure(2000000));
    EXPECT_EQ(m_Ctrl.GetExposure(), 2000000);
}

TEST_F(SimCameraTest, WindowIsToldOfCrossZoomAndFoundTemplate)
{
    // Fails before any frame is shown.
    EXPECT_FALSE(m_Ctrl.FitWindow()) << "nothing shown";
    Teach();
    // -1, -1 centres the cross at ((1280 - 1) / 2, (1024 - 1) / 2) = (639.5, 511.5).
    ASSERT_TRUE(m_Ctrl.ShowCross(1, 30, 40, -1, -1, 0));
    CCameraDisplay d = m_View.m_Last;
    EXPECT_TRUE(d.m_bCross);
    EXPECT_DOUBLE_EQ(d.m_CrossX, 639.5);
    EXPECT_DOUBLE_EQ(d.m_CrossY, 511.5);
    EXPECT_DOUBLE_EQ(d.m_CrossW, 30);
    EXPECT_DOUBLE_EQ(d.m_CrossH, 40);
    Serve(Scene(300.25, 200.75, 0));
    ASSERT_TRUE(m_Ctrl.GrabOneFrame());
    long count = 0;
    Find(count);
    // With last set, the cross moves to the found match near (300.25, 200.75) instead of the
    // centre.
    ASSERT_TRUE(m_Ctrl.ShowCross(1, 30, 30, -1, -1, 1));
    d = m_View.m_Last;
    EXPECT_TRUE(d.m_bMatch);
    EXPECT_NEAR(d.m_CrossX, 300.25, 0.3);
    EXPECT_NEAR(d.m_CrossY, 200.75, 0.3);
    ASSERT_TRUE(m_Ctrl.ZoomIn());
    // Zoom steps by a factor of 1.25: one ZoomIn gives 1.25, then two ZoomOut calls give 1.25 /
    // 1.25 / 1.25 = 0.8.
    EXPECT_DOUBLE_EQ(m_View.m_Last.m_Zoom, 1.25);
    ASSERT_TRUE(m_Ctrl.ZoomOut());
    ASSERT_TRUE(m_Ctrl.ZoomOut());
    EXPECT_DOUBLE_EQ(m_View.m_Last.m_Zoom, 0.8);
    ASSERT_TRUE(m_Ctrl.FitWindow());
    EXPECT_DOUBLE_EQ(m_View.m_Last.m_Zoom, 1.0);
    ASSERT_TRUE(m_Ctrl.ShowCross(0, 30, 30, -1, -1, 0));
    EXPECT_FALSE(m_View.m_Last.m_bCross);
    // Every published change raises the serial, so the window can tell a newer state from an older
    // one.
    EXPECT_GT(m_View.m_Last.m_Serial, d.m_Serial);
}

// The runner thread catches while the user-interface thread grabs and zooms: the lock keeps each call whole.
TEST_F(SimCameraTest, RunnerAndWindowThreadsShareTheControl)
{
    Teach();
    std::shared_ptr<CImg> scene = Scene(820.6, 610.3, -4);
    // A separate control reads the template through the file, and every grab returns the same
    // scene.
    CSimCameraCtrl ctrl([scene] { return scene; });
    ASSERT_TRUE(ctrl.OpenCam());
    ASSERT_TRUE(m_Ctrl.SaveTemplate(m_Dir.Path()));
    ASSERT_TRUE(ctrl.LoadTemplate(m_Dir.Path()));
    ASSERT_TRUE(ctrl.GrabOneFrame());
    int found = 0;
    // Four searches on a second thread, each counted only when it finds the single mark within 0.3
    // pixels.
    std::thread runner([&] {
        for (int i = 0; i < 4; ++i) {
            CShapeMatches matches;
            long count = 0;
            if (ctrl.FindShapeModel(0, matches, count) && count == 1 &&
                std::hypot(matches.m_Columns[0] - 820.6, matches.m_Rows[0] - 610.3) <= 0.3)
                ++found;
        }
    });
    // At the same time this thread grabs, zooms and moves the cross to the match twenty times.
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(ctrl.GrabOneFrame());
        ctrl.ZoomIn();
        ctrl.ShowCross(1, 30, 30, -1, -1, 1);
    }
    runner.join();
    EXPECT_EQ(found, 4);
}

class SimCameraFolderTest : public ::testing::Test {
protected:
    std::string Folder() const { return m_Dir.File("CameraSim"); }
    // Writes a grey BMP of 8 rows and the given width with all pixels 77, so a grab's frame width
    // shows which file was served.
    void WriteBmp(const std::string& name, int width)
    {
        std::vector<unsigned char> bytes(static_cast<size_t>(width) * 8, 77);
        std::unique_ptr<CImg> image(create_image(nullptr));
        image->CreateFromGrayBuffer(bytes.data(), 8, width);
        std::filesystem::create_directories(Folder());
        ASSERT_TRUE(image->WriteBmp((Folder() + "/" + name).c_str()));
    }
    // Width of the frame each grab shows (0: the grab failed).
    std::vector<int> GrabWidths(CSimCameraCtrl& ctrl, int grabs)
    {
        std::vector<int> widths;
        for (int i = 0; i < grabs; ++i)
            widths.push_back(ctrl.GrabOneFrame() ? ctrl.GetDisplay().m_pFrame->GetWidth() : 0);
        return widths;
    }

    CCameraTestDir m_Dir;
};

TEST_F(SimCameraFolderTest, ImagesAreServedInNameOrderAndAgainFromTheFirst)
{
    WriteBmp("b.bmp", 20);
    WriteBmp("a.bmp", 10);
    // The upper-case extension still counts as an image, and the text file is skipped.
    WriteBmp("c.BMP", 30);
    std::ofstream(Folder() + "/notes.txt") << "not an image";
    CSimCameraCtrl ctrl;
    ASSERT_TRUE(ctrl.OpenCam());
    // Name order a, b, c gives widths 10, 20, 30, and the fourth grab wraps back to a.
    EXPECT_EQ(GrabWidths(ctrl, 4), (std::vector<int>{10, 20, 30, 10}));
    WriteBmp("bb.bmp", 25);
    std::ofstream(Folder() + "/ba.bmp") << "damaged";
    // The listing is read again and the position goes on after a, over b, ba, bb and c; the
    // damaged ba.bmp fails only its own grab.
    EXPECT_EQ(GrabWidths(ctrl, 4), (std::vector<int>{20, 0, 25, 30})) << "a damaged file fails its grab only";
}

TEST_F(SimCameraFolderTest, EmptyOrMissingFolderServesTheRenderedMark)
{
    CSimCameraCtrl ctrl;
    ASSERT_TRUE(ctrl.OpenCam());
    // With no folder at all, the grab serves the rendered mark.
    ASSERT_TRUE(ctrl.GrabOneFrame()) << "no folder";
    std::filesystem::create_directories(Folder());
    std::ofstream(Folder() + "/readme.txt") << "no images";
    ASSERT_TRUE(ctrl.GrabOneFrame()) << "no image in the folder";
    const CCameraDisplay display = ctrl.GetDisplay();
    ASSERT_TRUE(display.m_pFrame);
    EXPECT_EQ(display.m_pFrame->GetWidth(), 1280);
    EXPECT_EQ(display.m_pFrame->GetHeight(), 1024);

    // The rendered mark is a template to teach and find.
    CScriptedView view;
    ctrl.AttachView(&view);
    // A 129-pixel square around the rendered mark at column 652, row 499.
    view.m_Rect = CImageRect{652 - 64, 499 - 64, 652 + 64, 499 + 64};
    ASSERT_TRUE(ctrl.EditTemplate(0));
    ASSERT_TRUE(ctrl.GrabOneFrame());
    CShapeMatches matches;
    long count = 0;
    ASSERT_TRUE(ctrl.FindShapeModel(0, matches, count));
    ASSERT_EQ(count, 1);
    // The looser 1-pixel bound applies to the rendered mark, against 0.3 elsewhere.
    EXPECT_LE(std::hypot(matches.m_Columns[0] - 652, matches.m_Rows[0] - 499), 1.0);
    ctrl.DetachView(&view);
}

}  // namespace

namespace {

// An 8-bit BMP file of one row of pixels (palette indices) with the given palette (blue, green, red entries).
std::vector<unsigned char> PaletteBmp(const std::vector<unsigned char>& indices,
                                      const std::vector<std::array<unsigned char, 3>>& palette)
{
    // Rows are padded to a multiple of 4 bytes, so 6 indices take (6 + 3) / 4 * 4 = 8 bytes.
    const uint32_t stride = (static_cast<uint32_t>(indices.size()) + 3) / 4 * 4;
    // The 14-byte file header and 40-byte info header come before the palette of 4 bytes per
    // entry: 1078 bytes for 256 entries, 74 for 5.
    const uint32_t offset = 54 + 4 * static_cast<uint32_t>(palette.size());
    std::vector<unsigned char> b;
    auto u16 = [&](uint32_t v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    b.push_back('B');
    b.push_back('M');
    // File size, reserved, pixel offset; then width, a height of one row, one plane, 8 bits, no
    // compression, image size, zero resolutions, the palette entry count and zero important
    // colours.
    u32(offset + stride);
    u32(0);
    u32(offset);
    u32(40);
    u32(static_cast<uint32_t>(indices.size()));
    u32(1);
    u16(1);
    u16(8);
    u32(0);
    u32(stride);
    u32(0);
    u32(0);
    u32(static_cast<uint32_t>(palette.size()));
    u32(0);
    for (const auto& e : palette) {
        b.insert(b.end(), e.begin(), e.end());
        b.push_back(0);
    }
    b.insert(b.end(), indices.begin(), indices.end());
    // Pads the single row up to its stride with zeros.
    b.resize(offset + stride, 0);
    return b;
}

}  // namespace

TEST_F(SimCameraFolderTest, PaletteFilesAreShownInTheGreyOfTheirColours)
{
    // Index i maps to the grey 255 - i, so indices 0, 10, 200 and 255 show 255, 245, 55 and 0.
    std::vector<std::array<unsigned char, 3>> inverted;
    for (int i = 0; i < 256; ++i)
        inverted.push_back({static_cast<unsigned char>(255 - i), static_cast<unsigned char>(255 - i),
                            static_cast<unsigned char>(255 - i)});
    const std::vector<std::array<unsigned char, 3>> colours = {{0, 0, 0}, {200, 200, 200}, {0, 0, 255}, {255, 0, 0},
                                                               {0, 255, 0}};
    struct Case {
        const char* name;
        std::vector<unsigned char> indices;
        std::vector<std::array<unsigned char, 3>> palette;
        std::vector<int> grey;
    };
    // The a- and b- prefixes set the name order, so the grabs serve the cases in this order.
    const std::vector<Case> cases = {
        {"a-inverted.bmp", {0, 10, 200, 255}, inverted, {255, 245, 55, 0}},
        {"b-colours.bmp", {0, 1, 2, 3, 4, 7}, colours, {0, 200, 76, 29, 150, 0}},
    };
    std::filesystem::create_directories(Folder());
    for (const Case& c : cases) {
        const std::vector<unsigned char> bytes = PaletteBmp(c.indices, c.palette);
        std::ofstream(Folder() + "/" + c.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CSimCameraCtrl ctrl;
    ASSERT_TRUE(ctrl.OpenCam());
    for (const Case& c : cases) {
        ASSERT_TRUE(ctrl.GrabOneFrame()) << c.name;
        const auto frame = ctrl.GetDisplay().m_pFrame;
        ASSERT_TRUE(frame) << c.name;
        ASSERT_EQ(frame->GetWidth(), static_cast<int>(c.grey.size())) << c.name;
        std::vector<int> shown;
        for (int x = 0; x < frame->GetWidth(); ++x)
            shown.push_back(frame->GetGrayPixel(x, 0));
        EXPECT_EQ(shown, c.grey) << c.name;
    }
}
