// NCC models: search accuracy and angle sense on rendered scenes, model files, damaged files, diagnostics.
#include "lumivex.h"
#include "scenes.h"
#include "testutil.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double kPi = 3.1415926;

// Builds a model from a synthetic 160 by 80 template with the given level count and angle range in
// degrees. EXPECT_EQ is used because gtest's ASSERT macros cannot be used in a function that
// returns a value, so callers must check the pointer with ASSERT_TRUE before using it.
std::unique_ptr<CExtNCCMode> BuildNcc(int levels, short a0, short a1)
{
    auto image = lvxtest::TemplateImage(160, 80, 50, 100, true);
    CExtNCCMode* model = nullptr;
    // The unique_ptr takes ownership, so the caller deletes the model.
    EXPECT_EQ(1, create_ncc_model(image.get(), &model, levels, a0, a1));
    return std::unique_ptr<CExtNCCMode>(model);
}

}  // namespace

TEST(NccModel, FindsTurnedTemplateWithinAPixelAndAStep)
{
    // GetAngleRange reports the range back in the same degree units it was built with, not in
    // radians.
    auto model = BuildNcc(3, -30, 30);
    ASSERT_TRUE(model);
    double start = 0, end = 0;
    model->GetAngleRange(&start, &end);
    EXPECT_EQ(-30, start);
    EXPECT_EQ(30, end);
    // One degree in radians. Each found angle must lie within one such step, plus 0.1 percent
    // slack for rounding.
    const double step = 1.0 * kPi / 180;  // 100 / 100 degrees
    for (double degrees : {0.0, 12.0, -21.0}) {
        // Places the template turned by the given angle in radians, with its centre at row 170,
        // column 210, as the checks below expect.
        auto scene = lvxtest::RenderScene(360, 400, 170, 210, degrees * kPi / 180, 100, 1.0, true);
        double rows[3], cols[3], angles[3], scores[3];
        // count is both input and output: on input it is the capacity of the four result arrays,
        // and on output it is the number of matches written.
        int count = 3;
        // The search is given the same level count the model was built with.
        ASSERT_EQ(1, find_NCC_model(scene.get(), model.get(), 3, rows, cols, angles, scores, &count, 0, 0, 0,
                                    nullptr));
        ASSERT_GE(count, 1) << degrees;
        EXPECT_NEAR(170, rows[0], 1.0) << degrees;
        EXPECT_NEAR(210, cols[0], 1.0) << degrees;
        EXPECT_NEAR(degrees * kPi / 180, angles[0], step * 1.001) << degrees;
        EXPECT_GT(scores[0], 0.8);
    }
    // A constant image has no contrast, so normalised correlation against it is undefined. The
    // search must report zero matches rather than a spurious one.
    auto flat = lvxtest::RenderImage(200, 200, [](double, double) { return 100; });
    double r, c, a, s;
    int count = 1;
    find_NCC_model(flat.get(), model.get(), 3, &r, &c, &a, &s, &count, 0, 0, 0, nullptr);
    EXPECT_EQ(0, count);
    // A capacity of 0 asks for no matches, so count must stay 0 even on a scene that does hold the
    // template.
    count = 0;
    auto scene = lvxtest::RenderScene(300, 300, 150, 150, 0, 100);
    find_NCC_model(scene.get(), model.get(), 3, &r, &c, &a, &s, &count, 0, 0, 0, nullptr);
    EXPECT_EQ(0, count);
    count = 1;
    // A negative level count makes the search fail with 0.
    EXPECT_EQ(0, find_NCC_model(scene.get(), model.get(), -1, &r, &c, &a, &s, &count, 0, 0, 0, nullptr));
}

TEST(NccModel, RefusalsAndSingleRotation)
{
    auto image = lvxtest::TemplateImage(160, 80, 50, 100);
    CExtNCCMode* model = nullptr;
    // A start angle above the end angle is refused.
    EXPECT_EQ(0, create_ncc_model(image.get(), &model, 3, 5, -5));
    // With the image's domain cleared there is nothing to learn from, so even a valid range fails
    // and the output pointer is left null.
    image->ClearDomain();
    EXPECT_EQ(0, create_ncc_model(image.get(), &model, 3, -5, 5));
    EXPECT_EQ(nullptr, model);
    // Equal start and end angles give a model with a single rotation, and the search must report
    // exactly that angle, to within 1e-6 radians.
    auto one = BuildNcc(2, 4, 4);
    ASSERT_TRUE(one);
    auto scene = lvxtest::RenderScene(300, 300, 150, 140, 4 * kPi / 180, 100);
    double r, c, a, s;
    int count = 1;
    find_NCC_model(scene.get(), one.get(), 2, &r, &c, &a, &s, &count, 0, 0, 0, nullptr);
    ASSERT_EQ(1, count);
    EXPECT_NEAR(4 * kPi / 180, a, 1e-6);
}

TEST(NccModelFile, GoldenBytesSizeRoundTripAndDamage)
{
    auto model = BuildNcc(3, -5, 5);
    ASSERT_TRUE(model);
    lvxtest::CTempDir dir;
    const std::string path = dir.File("m.ncc");
    // SaveToFile returns 1 on success.
    ASSERT_EQ(1, model->SaveToFile(path.c_str()));
    const auto bytes = lvxtest::ReadBytes(path);
    // The first four bytes are the identifier, pinned to fixed golden values.
    const std::vector<unsigned char> head = {0x4E, 0x43, 0x43, 0x01};
    EXPECT_EQ(head, std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4));
    // Three little-endian 32-bit fields at offsets 24 to 35, and the eight bytes after them, are
    // pinned to golden values. Any change to the layout or to the model built here shows up as a
    // mismatch.
    const std::vector<unsigned char> counts = {0xF4, 1, 0, 0, 0x1E, 0, 0, 0, 0x0A, 0, 0, 0};
    EXPECT_EQ(counts, std::vector<unsigned char>(bytes.begin() + 24, bytes.begin() + 36));
    const std::vector<unsigned char> angles = {0, 0, 0xA0, 0xC0, 0, 0, 0xA0, 0x40};
    EXPECT_EQ(angles, std::vector<unsigned char>(bytes.begin() + 36, bytes.begin() + 44));
    // 48 + R C + 4 + 6 N + per level 8 + A (36 + 16 P) + 4.
    size_t expected = 48 + 101 * 101 + 4 + 6 * 101;
    // The fixed part before the first level totals 48 + 10201 + 4 + 606 = 10859 bytes, so the
    // first level header starts there.
    size_t at = expected;
    // The top level index is read from offset 20. The loop walks levels 0 to top inclusive, which
    // is top + 1 levels.
    const int top = static_cast<int>(lvxtest::U32At(bytes, 20));
    for (int l = 0; l <= top; ++l) {
        // Each level starts with two counts, A and P, and occupies 8 + A (36 + 16 P) bytes. For
        // example, A = 2 and P = 5 give 8 + 2 * 116 = 240 bytes.
        const uint32_t A = lvxtest::U32At(bytes, at);
        const uint32_t P = lvxtest::U32At(bytes, at + 4);
        expected += 8 + A * (36 + 16 * P);
        at = expected;
    }
    // Four trailing bytes follow the last level, and the size must match exactly, so any extra or
    // missing field fails here.
    EXPECT_EQ(expected + 4, bytes.size());

    // CreateNCCModeFromFile hands back a raw owning pointer, which is null when the file is
    // refused.
    std::unique_ptr<CExtNCCMode> loaded(CExtNCCMode::CreateNCCModeFromFile(path.c_str()));
    ASSERT_TRUE(loaded);
    const std::string again = dir.File("again.ncc");
    // Saving the loaded model must reproduce the file byte for byte, which shows that loading
    // keeps every field.
    ASSERT_EQ(1, loaded->SaveToFile(again.c_str()));
    EXPECT_EQ(bytes, lvxtest::ReadBytes(again));

    const std::string bad = dir.File("bad.ncc");
    // Tries about 300 evenly spaced truncation points, including the empty file at cut 0. The step
    // is at least 1, so for a 30000-byte file the step is 100. Every truncated file must be
    // refused.
    for (size_t cut = 0; cut < bytes.size(); cut += std::max<size_t>(1, bytes.size() / 300)) {
        lvxtest::WriteBytes(bad, std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut));
        EXPECT_EQ(nullptr, CExtNCCMode::CreateNCCModeFromFile(bad.c_str())) << cut;
    }
    // Writes a 32-bit value least significant byte first at pos into a fresh copy and loads it.
    // The unique_ptr frees a model that is wrongly accepted.
    auto patched = [&](size_t pos, uint32_t value) {
        auto copy = bytes;
        for (int i = 0; i < 4; ++i)
            copy[pos + i] = static_cast<unsigned char>(value >> (8 * i));
        lvxtest::WriteBytes(bad, copy);
        return std::unique_ptr<CExtNCCMode>(CExtNCCMode::CreateNCCModeFromFile(bad.c_str()));
    };
    // A top level index of 10, or 0xFFFFFFFF (-1 as a signed value), must make the load return
    // null.
    EXPECT_EQ(nullptr, patched(20, 10));
    EXPECT_EQ(nullptr, patched(20, 0xFFFFFFFFu));
    // A huge count right after the 48 + R C block, and a huge rotation count in the first level
    // header, must both make the load return null instead of driving the read.
    EXPECT_EQ(nullptr, patched(48 + 101 * 101, 0x7FFFFFFFu));
    EXPECT_EQ(nullptr, patched(48 + 101 * 101 + 4 + 6 * 101, 0x7FFFFFFFu));
    // Any third identifier byte is accepted.
    auto third = bytes;
    third[2] = 'Z';
    lvxtest::WriteBytes(bad, third);
    EXPECT_NE(nullptr, std::unique_ptr<CExtNCCMode>(CExtNCCMode::CreateNCCModeFromFile(bad.c_str())));
}

TEST(NccModelFile, RotationBoxesAndPointsOutOfRangeGiveNull)
{
    auto model = BuildNcc(2, -5, 5);
    ASSERT_TRUE(model);
    lvxtest::CTempDir dir;
    const std::string path = dir.File("m.ncc");
    ASSERT_EQ(1, model->SaveToFile(path.c_str()));
    const auto bytes = lvxtest::ReadBytes(path);
    // Level 0: rotation count, point count, then the first rotation: box rows, box columns, point count, three
    // doubles, then its points (row, column, value).
    const size_t level0 = 48 + 101 * 101 + 4 + 6 * 101;
    // The rotation header follows the level's two 4-byte counts.
    const size_t rotation = level0 + 8;
    // The first point follows the 36-byte rotation header: two 4-byte box sizes, a 4-byte count
    // and three 8-byte doubles.
    const size_t point = rotation + 36;
    // The box sizes are read from the unaltered file, so the out-of-range cases below can use
    // boxRows + 1 and boxCols + 1.
    const uint32_t boxRows = lvxtest::U32At(bytes, rotation);
    const uint32_t boxCols = lvxtest::U32At(bytes, rotation + 4);
    const std::string bad = dir.File("bad.ncc");
    // Each case holds a name, an offset and a 32-bit value. Values with the top bit set read as
    // negative when signed; for example, 0xFFFFFF00 is -256.
    const std::vector<std::tuple<const char*, size_t, uint32_t>> cases = {
        {"negative box rows", rotation, 0xFFFFFF00u},
        {"box rows INT_MIN", rotation, 0x80000000u},
        {"negative box columns", rotation + 4, 0xFFFFFFFFu},
        {"box columns beyond range", rotation + 4, 0x7FFFFFFFu},
        {"point row INT_MIN", point, 0x80000000u},
        {"point row below the box", point, 0xFFFFFFFFu},
        {"point row past the box", point, boxRows + 1},
        {"point column INT_MIN", point + 4, 0x80000000u},
        {"point column past the box", point + 4, boxCols + 1},
        {"col_min INT_MIN", 4, 0x80000000u},
    };
    // Each case patches a fresh copy, so exactly one field is wrong at a time.
    for (const auto& [name, at, value] : cases) {
        auto copy = bytes;
        for (int i = 0; i < 4; ++i)
            copy[at + i] = static_cast<unsigned char>(value >> (8 * i));
        lvxtest::WriteBytes(bad, copy);
        EXPECT_EQ(nullptr, std::unique_ptr<CExtNCCMode>(CExtNCCMode::CreateNCCModeFromFile(bad.c_str()))) << name;
    }
    // The edges of the range still read.
    auto edge = bytes;
    for (int i = 0; i < 4; ++i)
        edge[point + i] = static_cast<unsigned char>(boxRows >> (8 * i));
    lvxtest::WriteBytes(bad, edge);
    EXPECT_NE(nullptr, std::unique_ptr<CExtNCCMode>(CExtNCCMode::CreateNCCModeFromFile(bad.c_str())));
}

TEST(NccModel, DiagnosticImagesOnlyWithTheVariable)
{
    lvxtest::CTempDir dir;
    // The variable is unset first, so a value left in the environment cannot make the first model
    // or search write images.
    unsetenv("LUMIVEX_DEBUG_DIR");
    auto model = BuildNcc(2, -2, 2);
    auto scene = lvxtest::RenderScene(300, 300, 150, 150, 0, 100);
    double r, c, a, s;
    int count = 1;
    find_NCC_model(scene.get(), model.get(), 2, &r, &c, &a, &s, &count, 0, 0, 0, nullptr);
    // With the variable unset, nothing is written into the directory.
    EXPECT_EQ(0, std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
    setenv("LUMIVEX_DEBUG_DIR", dir.Path().c_str(), 1);
    // A second model is built and searched with the variable set, so both steps run with it in
    // effect.
    auto second = BuildNcc(2, -2, 2);
    count = 1;
    find_NCC_model(scene.get(), second.get(), 2, &r, &c, &a, &s, &count, 0, 0, 0, nullptr);
    // The environment is process-wide, so the variable is unset again before the checks, leaving
    // later tests unaffected.
    unsetenv("LUMIVEX_DEBUG_DIR");
    EXPECT_TRUE(std::filesystem::exists(dir.File("mod1.bmp")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("NCCPic0.bmp")));
}

TEST(NccModel, ReadsOnlyInsideTheImageAndRefusesTemplatesWithoutEdges)
{
    auto model = BuildNcc(2, -10, 10);
    ASSERT_TRUE(model);
    // The template half outside the scene, and a scene smaller than the template: nothing is read outside.
    auto edge = lvxtest::RenderScene(200, 200, 20, 190, 0, 100, 1.0, true);
    auto tiny = lvxtest::RenderScene(30, 40, 15, 20, 0, 100, 1.0, true);
    // A correctly normalised correlation never exceeds 1, so a score above 1 plus a little slack
    // would point to reads outside the image.
    for (CImg* scene : {edge.get(), tiny.get()}) {
        double r[4], c[4], a[4], s[4];
        int count = 4;
        ASSERT_EQ(1, find_NCC_model(scene, model.get(), 2, r, c, a, s, &count, 0, 0, 0, nullptr));
        for (int i = 0; i < count; ++i)
            EXPECT_LE(s[i], 1.0001);
    }
    auto flat = lvxtest::RenderImage(100, 100, [](double, double) { return 90; });
    // A single run on row 50 from column 20 to 80 of a constant image has no edges, so model
    // creation must fail and leave the pointer null.
    const RegionRun run{50, 20, 80};
    flat->SetDomain(&run, 1);
    CExtNCCMode* none = nullptr;
    EXPECT_EQ(0, create_ncc_model(flat.get(), &none, 2, -5, 5));
    EXPECT_EQ(nullptr, none);
}

// A photograph (tests/data/README.md) turned about its centre over the whole circle: a search at the model's full
// level count finds the template wherever it turned. The coarsest level of a photograph scores many rotations
// about alike, so it must neither start from a level too small to tell them apart nor keep only the best of them.
TEST(NccModel, FullLevelCountFindsAPhotographTurnedOverTheWholeCircle)
{
    // create_image returns an owning pointer, held by the unique_ptr.
    std::unique_ptr<CImg> photo(create_image(nullptr));
    ASSERT_EQ(1, photo->ReadBmp(VISION_TEST_DATA "/cameraman.bmp"));
    const int n = photo->GetWidth();
    ASSERT_EQ(n, photo->GetHeight());
    const int first = 92, last = 291;  // the template: the man's head and the camera, centred in the photograph
    // One run per row, from first to last, makes a square domain of 200 by 200 pixels.
    std::vector<RegionRun> runs;
    for (int r = first; r <= last; ++r)
        runs.push_back({static_cast<int16_t>(r), static_cast<int16_t>(first), static_cast<int16_t>(last)});
    photo->SetDomain(runs.data(), static_cast<int>(runs.size()));
    CExtNCCMode* made = nullptr;
    // The model is built with 0 passed as its level count and the full -180 to 180 degree range.
    // The search below is given 9 levels.
    ASSERT_EQ(1, create_ncc_model(photo.get(), &made, 0, -180, 180));
    std::unique_ptr<CExtNCCMode> model(made);
    std::vector<unsigned char> pixels(static_cast<size_t>(n) * n);
    // Rows are copied one at a time through GetRowPtr rather than assuming the image rows are
    // contiguous in memory.
    for (int y = 0; y < n; ++y)
        std::copy_n(photo->GetRowPtr(y), n, pixels.begin() + static_cast<long>(y) * n);
    // This cv::Mat wraps pixels without copying, so pixels must outlive upright.
    const cv::Mat upright(n, n, CV_8U, pixels.data());
    // The rotation centre is the middle of the pixel grid; for a 256-pixel side this would be
    // 127.5.
    const float centre = (n - 1) / 2.0f;
    const double expected = (first + last) / 2.0;  // the template's centre is the photograph's: it stays
    for (int degrees = 0; degrees < 360; degrees += 15) {
        cv::Mat turned;
        // Corners that the turned photograph no longer covers are filled with grey 128.
        cv::warpAffine(upright, turned, cv::getRotationMatrix2D({centre, centre}, degrees, 1.0), upright.size(),
                       cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(128));
        // warpAffine allocates a continuous matrix, so datastart to dataend is exactly n * n
        // bytes.
        auto scene = lvxtest::GreyImage(n, n, std::vector<unsigned char>(turned.datastart, turned.dataend));
        double row = 0, col = 0, angle = 0, score = 0;
        int count = 1;
        ASSERT_EQ(1, find_NCC_model(scene.get(), model.get(), 9, &row, &col, &angle, &score, &count, 0, 0, 0,
                                    nullptr));
        ASSERT_EQ(1, count) << degrees << " degrees";
        // The found centre must lie within 3 pixels of the photograph's centre.
        EXPECT_LT(std::hypot(row - expected, col - expected), 3.0)
            << degrees << " degrees: found at row " << row << ", column " << col << ", expected " << expected;
        // std::remainder wraps the difference into the range -pi to pi, so finding 345 degrees as
        // -15 degrees still counts. Comparing against +degrees requires the reported angle to turn
        // in the same sense as OpenCV's.
        EXPECT_NEAR(0, std::remainder(angle - degrees * kPi / 180, 2 * kPi), 3.5 * kPi / 180)
            << degrees << " degrees: found " << angle * 180 / kPi;
        // The score must exceed 0.8 at every tested turn.
        EXPECT_GT(score, 0.8) << degrees << " degrees";
    }
}
