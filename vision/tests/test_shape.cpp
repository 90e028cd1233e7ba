// Shape models: lists, search accuracy on rendered scenes, model files.
#include "lumivex.h"
#include "scenes.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

using lvxtest::CTempDir;

namespace {

// Every degree-to-radian conversion in these tests uses this constant, so rendered scenes and
// expected angles share the same value of pi.
constexpr double kPi = 3.1415926;

// Each call builds from the same TemplateImage(160, 80, 50, 100) template. The arguments are the
// level count, the angle range a0..a1 in degrees and the scale range s0..s1. The last three
// creation arguments stay at 0, 0, 1.
std::unique_ptr<CExtShapeMode> BuildModel(int levels, short a0, short a1, float s0, float s1)
{
    auto image = lvxtest::TemplateImage(160, 80, 50, 100);
    CExtShapeMode* model = nullptr;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void. A failed creation is recorded here, and the null pointer that comes back is
    // caught by the caller's ASSERT_TRUE.
    EXPECT_EQ(1, create_scaled_shape_model(image.get(), &model, levels, a0, a1, s0, s1, 0, 0, 1));
    // The creator hands out a raw pointer. Wrapping it here makes each test own and delete the
    // model, including when a later assertion ends the test early.
    return std::unique_ptr<CExtShapeMode>(model);
}

}  // namespace

TEST(ShapeModel, DefaultModelListsAndContrast)
{
    auto image = lvxtest::TemplateImage(160, 80, 50, 100);
    CExtShapeMode* raw = nullptr;
    ASSERT_EQ(1, create_scaled_shape_model_default(image.get(), &raw));
    std::unique_ptr<CExtShapeMode> model(raw);
    double a0, a1, s0, s1;
    model->GetAngleRange(&a0, &a1);
    model->GetScaleRange(&s0, &s1);
    // With no ranges given, the default creator spans -5 to 5 degrees and starts the scale range
    // at 0.8.
    EXPECT_EQ(-5, a0);
    EXPECT_EQ(5, a1);
    EXPECT_FLOAT_EQ(0.8f, static_cast<float>(s0));
    int high = 0, low = 0;
    model->GetContrast(&high, &low);
    EXPECT_GT(high, low);
    EXPECT_GT(low, 0);
    int width = 0, height = 0;
    // The template's domain gives a 100 x 100 box. A box of that size is also assumed in the file
    // layout tests below, with its 101 x 101 edge map.
    model->GetRoiSize(&width, &height);
    EXPECT_EQ(100, width);
    EXPECT_EQ(100, height);
    EXPECT_GE(model->LevelCount(), 1);
    EXPECT_EQ(1, model->GetKind());
}

// Each call differs from a valid creation in one argument, so each refusal is tied to one rule.
// The reversed angle range 5..-5, the reversed scale range 1.1..0.9, the pair 30, 40 in place of
// 0, 0, and finally an image with no domain.
TEST(ShapeModel, RefusedArgumentsCreateNothing)
{
    auto image = lvxtest::TemplateImage(160, 80, 50, 100);
    CExtShapeMode* model = nullptr;
    EXPECT_EQ(0, create_scaled_shape_model(image.get(), &model, 3, 5, -5, 0.9f, 1.1f, 0, 0, 1));
    EXPECT_EQ(0, create_scaled_shape_model(image.get(), &model, 3, -5, 5, 1.1f, 0.9f, 0, 0, 1));
    EXPECT_EQ(0, create_scaled_shape_model(image.get(), &model, 3, -5, 5, 0.9f, 1.1f, 30, 40, 1));
    // With the domain cleared, the explicit creator and the default creator must both refuse the
    // image.
    image->ClearDomain();
    EXPECT_EQ(0, create_scaled_shape_model(image.get(), &model, 3, -5, 5, 0.9f, 1.1f, 0, 0, 1));
    EXPECT_EQ(0, create_scaled_shape_model_default(image.get(), &model));
    // A uniform template has no edge: level 0 fails and nothing is created.
    auto flat = lvxtest::RenderImage(100, 100, [](double, double) { return 90; });
    // A single run: row 50, columns 20 to 80, in RegionRun's (row, first, last) order.
    const RegionRun run{50, 20, 80};
    flat->SetDomain(&run, 1);
    EXPECT_EQ(0, create_scaled_shape_model(flat.get(), &model, 3, -5, 5, 1, 1, 0, 0, 1));
    // A refused creation leaves the output pointer untouched, so it is still the null it started
    // as.
    EXPECT_EQ(nullptr, model);
}

TEST(ShapeSearch, FindsTurnedTemplateCounterClockwise)
{
    // The full -180..180 range at a fixed scale of 1 lets any turn of the template be found,
    // including the negative and past-90-degree poses below.
    auto model = BuildModel(4, -180, 180, 1, 1);
    ASSERT_TRUE(model);
    struct Pose {
        double row, col, degrees;
    };
    // Fractional rows and columns check the sub-pixel position, not only the pixel grid.
    for (const Pose& p : {Pose{210.4, 180.7, 20}, Pose{150.25, 260.6, -73.3}, Pose{230, 200, 161}}) {
        auto scene = lvxtest::RenderScene(400, 420, p.row, p.col, p.degrees * kPi / 180, 100);
        double row = 0, col = 0, angle = 0, scale = 0, score = 0;
        // Mode 2 is the finer sub-pixel mode. The noisy-mark test shows its results on a 0.01
        // grid, against 0.1 for mode 1.
        ASSERT_EQ(1, find_scaled_shape_model(scene.get(), model.get(), 4, &row, &col, &angle, &scale, &score, 0.6,
                                             0, 2));
        EXPECT_NEAR(p.row, row, 0.3) << p.degrees;
        EXPECT_NEAR(p.col, col, 0.3) << p.degrees;
        // std::remainder folds the angle error into -pi..pi, so an equivalent angle one turn away
        // counts as exact. For example, 161 degrees reported as -199 degrees gives an error of -2
        // pi, which folds to 0. The tolerance is half a degree.
        EXPECT_NEAR(0, std::remainder(angle - p.degrees * kPi / 180, 2 * kPi), 0.5 * kPi / 180) << p.degrees;
        // The scale range is 1..1, so the reported scale must be exactly 1.
        EXPECT_EQ(1.0, scale);
        EXPECT_GT(score, 0.8);
    }
}

// Scales from 0 to 2: the scale 0 has no template positions to turn back, so the sub-pixel fit meets positions
// that are not numbers; it reads no gradient there and the match keeps a finite pose and score.
TEST(ShapeSearch, ScalesFromZeroKeepTheSubPixelFitFinite)
{
    // The angle is fixed at 0, and the scale runs from 0 up to 2 over two levels.
    auto model = BuildModel(2, 0, 0, 0, 2);
    ASSERT_TRUE(model);
    auto scene = lvxtest::RenderScene(300, 300, 140.3, 150.6, 0, 100);
    // The score starts at -1, so a search that never writes it fails the lower bound.
    double row = 0, col = 0, angle = 0, scale = 0, score = -1;
    ASSERT_EQ(1, find_scaled_shape_model(scene.get(), model.get(), 2, &row, &col, &angle, &scale, &score, 0.6, 0, 2));
    EXPECT_NEAR(140.3, row, 1);
    EXPECT_NEAR(150.6, col, 1);
    EXPECT_NEAR(1, scale, 0.05);
    EXPECT_GT(score, 0.6);
    EXPECT_LE(score, 1);
}

TEST(ShapeSearch, SeveralMatchesScalesAndEmptyScenes)
{
    // The model covers ±10 degrees and scales 0.8 to 1.2, so both copies in the scene below lie
    // inside its ranges.
    auto model = BuildModel(3, -10, 10, 0.8f, 1.2f);
    ASSERT_TRUE(model);
    // x below 250 draws an unturned, unscaled template centred at x 120, y 140. The right side
    // centres at x 370, y 150, turned by 6 degrees. Dividing u and v by 1.1 makes the pattern 1.1
    // times larger: a pixel 11 to the right of the centre samples the template at u = 10.
    auto scene = lvxtest::RenderImage(300, 500, [](double x, double y) {
        if (x < 250)
            return lvxtest::TemplateValue(x - 120, y - 140, 100);
        const double a = 6 * kPi / 180;
        const double u = (std::cos(a) * (x - 370) - std::sin(a) * (y - 150)) / 1.1;
        const double v = (std::sin(a) * (x - 370) + std::cos(a) * (y - 150)) / 1.1;
        return lvxtest::TemplateValue(u, v, 100);
    });
    double rows[4], cols[4], angles[4], scales[4], scores[4];
    // count is both input and output: it holds the array capacity on entry and the number of
    // matches on return.
    int count = 4;
    ASSERT_EQ(1, find_scaled_shape_model_m(scene.get(), model.get(), 3, rows, cols, angles, scales, scores, &count,
                                           0.7, 1, nullptr));
    ASSERT_EQ(2, count);
    for (int i = 0; i < 2; ++i) {
        const bool right = cols[i] > 250;
        // Columns correspond to x and rows to y, so the right match sits at column 370, row 150.
        EXPECT_NEAR(right ? 370 : 120, cols[i], 0.5);
        EXPECT_NEAR(right ? 150 : 140, rows[i], 0.5);
        // The tolerance 0.021 lies just above the 0.02 spacing of 21 scales over 0.8..1.2 that the
        // file test records for a box of this size.
        EXPECT_NEAR(right ? 1.1 : 1.0, scales[i], 0.021);
        EXPECT_NEAR(right ? 6 * kPi / 180 : 0, angles[i], 0.6 * kPi / 180);
    }
    // Matches come back best score first.
    EXPECT_GE(scores[0], scores[1]);
    // A region around the left match only.
    CExtRegion left(CRectangle1(CPoint2D(60, 80), CPoint2D(180, 200)));
    // The previous search overwrote count with 2, so the capacity must be set again.
    count = 4;
    find_scaled_shape_model_m(scene.get(), model.get(), 3, rows, cols, angles, scales, scores, &count, 0.7, 1, &left);
    ASSERT_EQ(1, count);
    EXPECT_NEAR(120, cols[0], 0.5);

    auto flat = lvxtest::RenderImage(200, 200, [](double, double) { return 120; });
    double row = -1, col = -1, angle = -1, scale = -1, score = -1;
    // A flat scene has no edges. The call still succeeds, but it writes no outputs, so row keeps
    // its -1.
    ASSERT_EQ(1, find_scaled_shape_model(flat.get(), model.get(), 3, &row, &col, &angle, &scale, &score, 0.5, 0, 1));
    EXPECT_EQ(-1, row);
    count = 3;
    find_scaled_shape_model_m(flat.get(), model.get(), 3, rows, cols, angles, scales, scores, &count, 0.5, 1, nullptr);
    EXPECT_EQ(0, count);
    // A negative level count is refused with 0.
    EXPECT_EQ(0, find_scaled_shape_model(flat.get(), model.get(), -1, &row, &col, &angle, &scale, &score, 0.5, 0, 1));
}

TEST(ShapeModelFile, GoldenHeaderRoundTripAndNoDiagnostics)
{
    auto model = BuildModel(3, -5, 5, 0.8f, 1.2f);
    ASSERT_TRUE(model);
    // The user data 7 is read back below as the file's last four bytes.
    model->SetUserData(7);
    CTempDir dir;
    const std::string path = dir.File("model.shm");
    ASSERT_EQ(1, model->SaveToFile(path.c_str()));
    const auto bytes = lvxtest::ReadBytes(path);
    // The first four bytes identify the format. The damage test shows that changing the second one
    // makes loading refuse the file.
    const std::vector<unsigned char> head = {0x73, 0x6D, 0x01, 0x01};
    EXPECT_EQ(head, std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4));
    // Box, top level, then candidate limit 500, sample count 40, minimum level size 10.
    const std::vector<unsigned char> counts = {0xF4, 0x01, 0, 0, 0x28, 0, 0, 0, 0x0A, 0, 0, 0};
    EXPECT_EQ(counts, std::vector<unsigned char>(bytes.begin() + 24, bytes.begin() + 36));
    const std::vector<unsigned char> scales = {0xCD, 0xCC, 0x4C, 0x3F, 0x9A, 0x99, 0x99, 0x3F};
    // Offsets 56 and 60 hold the scale range as little-endian floats. The non-finite test names
    // offset 60 as the scale maximum.
    EXPECT_EQ(scales, std::vector<unsigned char>(bytes.begin() + 56, bytes.begin() + 64));
    EXPECT_EQ(1, bytes[64]);  // minimum chain length
    // A 100 x 100 box: angle step 1 degree, 11 angles from -5 to 5 and 21 scales 0.8 .. 1.2 at level 0.
    const size_t level0 = 65 + 101 * 101 + 4 + 6 * 101;
    EXPECT_EQ(11u, lvxtest::U32At(bytes, level0));
    EXPECT_EQ(21u, lvxtest::U32At(bytes, level0 + 4));
    EXPECT_EQ(0x3F800000u, lvxtest::U32At(bytes, 52));  // angle step 1.0
    EXPECT_EQ(7u, lvxtest::U32At(bytes, bytes.size() - 4));

    std::unique_ptr<CExtShapeMode> loaded(CExtShapeMode::CreateShapeModeFromFile(path.c_str()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(7, loaded->GetUserData());
    EXPECT_EQ(model->LevelCount(), loaded->LevelCount());
    const std::string again = dir.File("again.shm");
    ASSERT_EQ(1, loaded->SaveToFile(again.c_str()));
    // A load followed by a save reproduces the file byte for byte, so loading keeps every stored
    // field.
    EXPECT_EQ(bytes, lvxtest::ReadBytes(again));

    // The loaded model finds what the built one finds.
    auto scene = lvxtest::RenderScene(300, 300, 140, 150, 3 * kPi / 180, 100);
    double r1 = 0, c1 = 0, a1 = 0, s1 = 0, q1 = 0, r2 = 0, c2 = 0, a2 = 0, s2 = 0, q2 = 0;
    find_scaled_shape_model(scene.get(), model.get(), 3, &r1, &c1, &a1, &s1, &q1, 0.6, 0, 2);
    find_scaled_shape_model(scene.get(), loaded.get(), 3, &r2, &c2, &a2, &s2, &q2, 0.6, 0, 2);
    // Exact equality: the loaded model must search identically to the built one, not just closely.
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(a1, a2);
    EXPECT_NEAR(140, r1, 0.3);

    // Nothing else was written: the folder holds only the two model files.
    EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
    // Saving into a folder that does not exist reports failure with 0.
    EXPECT_EQ(0, model->SaveToFile((dir.File("missing") + "/x.shm").c_str()));
}

TEST(ShapeModelFile, DamagedFilesGiveNull)
{
    auto model = BuildModel(2, -3, 3, 1, 1);
    ASSERT_TRUE(model);
    CTempDir dir;
    const std::string path = dir.File("m.shm");
    ASSERT_EQ(1, model->SaveToFile(path.c_str()));
    const auto bytes = lvxtest::ReadBytes(path);
    const std::string bad = dir.File("bad.shm");
    // Every cut, a wrong identifier, top level 10 and -1, huge counts.
    for (size_t cut = 0; cut < bytes.size(); cut += std::max<size_t>(1, bytes.size() / 300)) {
        lvxtest::WriteBytes(bad, std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut));
        EXPECT_EQ(nullptr, CExtShapeMode::CreateShapeModeFromFile(bad.c_str())) << cut;
    }
    // Writes value little-endian over four bytes at the given offset of a fresh copy. The result
    // is returned owned, so a file that loads unexpectedly is not leaked.
    auto patched = [&](size_t at, uint32_t value) {
        auto copy = bytes;
        for (int i = 0; i < 4; ++i)
            copy[at + i] = static_cast<unsigned char>(value >> (8 * i));
        lvxtest::WriteBytes(bad, copy);
        return std::unique_ptr<CExtShapeMode>(CExtShapeMode::CreateShapeModeFromFile(bad.c_str()));
    };
    // Offset 20 holds the top level. Both 10 and all-ones (-1 as a signed value) must be refused.
    EXPECT_EQ(nullptr, patched(20, 10));
    EXPECT_EQ(nullptr, patched(20, 0xFFFFFFFFu));
    EXPECT_EQ(nullptr, patched(12, 0x7FFFFFFFu));  // col_max: an edge map larger than the file
    const size_t edgeMap = 65 + 101 * 101;
    EXPECT_EQ(nullptr, patched(edgeMap, 0x7FFFFFFFu));       // run count
    // 0x40000000 angles would need far more bytes than the file holds.
    EXPECT_EQ(nullptr, patched(edgeMap + 4 + 6 * 101, 0x40000000u));  // angle count of level 0
    auto wrongId = bytes;
    wrongId[1] = 'x';
    lvxtest::WriteBytes(bad, wrongId);
    EXPECT_EQ(nullptr, CExtShapeMode::CreateShapeModeFromFile(bad.c_str()));
    EXPECT_EQ(nullptr, CExtShapeMode::CreateShapeModeFromFile(dir.File("none").c_str()));
}

TEST(ShapeModelFile, BoxesAndPointsOutOfRangeGiveNull)
{
    auto model = BuildModel(2, -3, 3, 1, 1);
    ASSERT_TRUE(model);
    CTempDir dir;
    const std::string path = dir.File("m.shm");
    ASSERT_EQ(1, model->SaveToFile(path.c_str()));
    const auto bytes = lvxtest::ReadBytes(path);
    // Level 0: angle count A, scale count S, point count, A x S boxes (min dx, min dy, max dx, max dy), then the
    // points (dx, dy, five doubles).
    const size_t level0 = 65 + 101 * 101 + 4 + 6 * 101;
    // A and S give the number of poses. One 16-byte box follows for each pose, after the three
    // 4-byte counts.
    const uint32_t A = lvxtest::U32At(bytes, level0);
    const uint32_t S = lvxtest::U32At(bytes, level0 + 4);
    const size_t box = level0 + 12;
    const size_t point = box + 16 * static_cast<size_t>(A) * S;
    // The first box's real bounds are read so the point can be moved just one step outside it.
    const uint32_t maxDx = lvxtest::U32At(bytes, box + 8);
    const uint32_t minDy = lvxtest::U32At(bytes, box + 4);
    const std::string bad = dir.File("bad.shm");
    const std::vector<std::tuple<const char*, size_t, uint32_t>> cases = {
        {"min dx INT_MIN", box, 0x80000000u},
        {"min dy INT_MIN", box + 4, 0x80000000u},
        {"max dx INT_MAX", box + 8, 0x7FFFFFFFu},
        {"max dy INT_MIN", box + 12, 0x80000000u},
        {"point dx INT_MIN", point, 0x80000000u},
        {"point dx right of its box", point, maxDx + 1},
        {"point dy above its box", point + 4, minDy - 1},
        {"row_min INT_MIN", 8, 0x80000000u},
    };
    // Each case patches its own copy of the saved bytes, so every damaged file has exactly one
    // wrong field.
    for (const auto& [name, at, value] : cases) {
        auto copy = bytes;
        for (int i = 0; i < 4; ++i)
            copy[at + i] = static_cast<unsigned char>(value >> (8 * i));
        lvxtest::WriteBytes(bad, copy);
        EXPECT_EQ(nullptr, std::unique_ptr<CExtShapeMode>(CExtShapeMode::CreateShapeModeFromFile(bad.c_str())))
            << name;
    }
}

// Every number the search computes with must be finite and within its range: gradient thresholds, angles, scales
// and the points' gradients and unit directions (at most 1 long).
TEST(ShapeModelFile, NonFiniteAndOutOfRangeValuesGiveNull)
{
    auto model = BuildModel(2, -3, 3, 1, 1);
    ASSERT_TRUE(model);
    CTempDir dir;
    const std::string path = dir.File("m.shm");
    ASSERT_EQ(1, model->SaveToFile(path.c_str()));
    const auto bytes = lvxtest::ReadBytes(path);
    const size_t level0 = 65 + 101 * 101 + 4 + 6 * 101;
    // poses = A x S, the number of boxes and of point sets at level 0.
    const size_t poses = static_cast<size_t>(lvxtest::U32At(bytes, level0)) * lvxtest::U32At(bytes, level0 + 4);
    const size_t point = level0 + 12 + 16 * poses;
    // Each point takes 48 bytes: two 4-byte offsets and five doubles, for every pose and every
    // point. A four-byte values follow, then the level scale.
    const size_t scales = point + 48 * poses * lvxtest::U32At(bytes, level0 + 8) + 4 * lvxtest::U32At(bytes, level0);
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::tuple<const char*, size_t, double, bool>> cases = {
        // name, offset, value, written as a double (else as a float)
        {"high threshold not a number", 36, nan, false},
        {"low threshold infinite", 40, inf, false},
        {"low threshold negative", 40, -1, false},
        {"angle step infinite", 52, inf, false},
        {"scale max not a number", 60, nan, false},
        {"point gx not a number", point + 8, nan, true},
        {"point inverse length infinite", point + 24, inf, true},
        {"point nx -1.3e10", point + 32, -1.3e10, true},
        {"point ny 2", point + 40, 2, true},
        {"level scale infinite", scales, inf, false},
    };
    const std::string bad = dir.File("bad.shm");
    // bDouble selects an 8-byte double or a 4-byte float write, matching the width of the field at
    // that offset.
    for (const auto& [name, at, value, bDouble] : cases) {
        auto copy = bytes;
        if (bDouble) {
            std::memcpy(copy.data() + at, &value, 8);
        } else {
            // Converting to float keeps NaN, infinity and -1 as they are, so each case still
            // carries its bad value.
            const float f = static_cast<float>(value);
            std::memcpy(copy.data() + at, &f, 4);
        }
        lvxtest::WriteBytes(bad, copy);
        EXPECT_EQ(nullptr, std::unique_ptr<CExtShapeMode>(CExtShapeMode::CreateShapeModeFromFile(bad.c_str())))
            << name;
    }
}

TEST(ShapeModel, LevelCountsAboveTheTableStopAtItsEnd)
{
    auto image = lvxtest::TemplateImage(160, 80, 50, 100);
    CExtShapeMode* raw = nullptr;
    // Asking for 200 levels must still succeed, with the count cut to at most 9.
    ASSERT_EQ(1, create_scaled_shape_model(image.get(), &raw, 200, -5, 5, 1, 1, 0, 0, 1));
    std::unique_ptr<CExtShapeMode> model(raw);
    EXPECT_LE(model->LevelCount(), 9);
    EXPECT_GE(model->LevelCount(), 1);
}

TEST(ShapeSearch, ScenesSmallerThanTheTemplateFindNothing)
{
    auto model = BuildModel(3, -5, 5, 1, 1);
    ASSERT_TRUE(model);
    // A 40 x 50 scene cannot hold the 100 x 100 template. The search succeeds and reports no
    // match.
    auto tiny = lvxtest::RenderScene(40, 50, 20, 25, 0, 100);
    double rows[2], cols[2], angles[2], scales[2], scores[2];
    int count = 2;
    ASSERT_EQ(1, find_scaled_shape_model_m(tiny.get(), model.get(), 3, rows, cols, angles, scales, scores, &count,
                                           0.5, 2, nullptr));
    EXPECT_EQ(0, count);
}

// A ring-and-cross mark taught upright over 128 pixels and searched within +-10 degrees in noisy scenes: every
// pose is found within 0.3 pixel and within the level-0 angle step, on the grid of the sub-pixel mode.
TEST(ShapeSearch, NoisyMarkPosesWithinAThirdOfAPixelAndOneAngleStep)
{
    auto teach = lvxtest::RenderMark(240, 240, 120, 120, 0, 100);
    lvxtest::AddNoise(*teach, 5, 11);
    std::vector<RegionRun> runs;
    // Rows and columns 56 to 183 give a 128 x 128 square domain around the mark's centre at 120,
    // 120.
    for (int r = 120 - 64; r <= 120 + 63; ++r)
        runs.push_back({static_cast<int16_t>(r), static_cast<int16_t>(120 - 64), static_cast<int16_t>(120 + 63)});
    teach->SetDomain(runs.data(), static_cast<int>(runs.size()));
    CExtShapeMode* raw = nullptr;
    // A level count of 0 is passed here. The count the model ended with is read back with
    // GetNumLevels and given to the search.
    ASSERT_EQ(1, create_scaled_shape_model(teach.get(), &raw, 0, -10, 10, 1, 1, 0, 0, 1));
    std::unique_ptr<CExtShapeMode> model(raw);
    int top = 0;
    model->GetNumLevels(&top);
    // The angle tolerance is 100/127 degrees, about 0.787 degrees or 0.0137 radians.
    const double step = 100.0 / 127 * kPi / 180;
    struct Pose {
        double col, row, degrees;
    };
    // Among them poses whose angle the coarse levels lead away from (the window has to follow the best angle)
    // and poses between the model's angles.
    const Pose poses[] = {{170.61, 148.85, -6.10}, {155.62, 167.64, 9.41}, {165.57, 155.52, 4.64},
                          {176.30, 149.41, -2.95}, {146.21, 172.52, 8.51}, {158.23, 159.97, -7.44},
                          {150.37, 150.62, 6.30},  {163.09, 171.25, 0.40}};
    unsigned seed = 100;
    for (const Pose& p : poses) {
        auto scene = lvxtest::RenderMark(320, 330, p.row, p.col, p.degrees * kPi / 180, 100);
        // ++seed gives each scene its own noise, with seeds 101 to 108.
        lvxtest::AddNoise(*scene, 5, ++seed);
        for (int mode : {2, 1}) {
            double row = 0, col = 0, angle = 0, scale = 0, score = -1;
            find_scaled_shape_model(scene.get(), model.get(), top, &row, &col, &angle, &scale, &score, 0.5, 0, mode);
            // The position error is measured as a distance, so a 0.2 error in row and column
            // together (about 0.28) still passes.
            EXPECT_LE(std::hypot(row - p.row, col - p.col), 0.3) << p.degrees << " mode " << mode;
            EXPECT_NEAR(p.degrees * kPi / 180, angle, step) << p.degrees << " mode " << mode;
            EXPECT_GT(score, 0.9) << p.degrees;
            // A result on the mode's grid scaled by grid is a whole number. For example, column
            // 170.61 times 100 gives 17061 in mode 2.
            const double grid = mode == 2 ? 100 : 10;
            EXPECT_NEAR(std::round(col * grid), col * grid, 1e-3) << p.degrees << " mode " << mode;
            EXPECT_NEAR(std::round(row * grid), row * grid, 1e-3) << p.degrees << " mode " << mode;
        }
    }
}
