// The ear-mark trace tool end to end: dmtxwrite makes each tag's matrix code, the tool marks a template's
// tags on the simulated card through the engine's automation members and draws the laser-on path, dmtxread
// reads each code back from the drawing, and the numbers and drawings leave their marks where the template
// puts them.
#include "scan_engine/tools/earmarkclient.h"
#include "scan_engine/tools/lasertrace.h"
#include "scan_engine/tools/traceimage.h"

#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

constexpr double kDataScale = 50;  // counts per mm, DAC scale 1: the card reaches 655 mm either side
constexpr double kPixelsPerMm = 10;
constexpr double kCodeMm = 16;
const char* const kTrueTypeFace = "WenQuanYi Zen Hei";
constexpr double kTagWidth = 64;
constexpr double kTagHeight = 40;

class CTempFolder {
public:
    CTempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "earmark-trace-XXXXXX").string();
        m_Path = mkdtemp(pattern.data());
    }
    ~CTempFolder()
    {
        std::error_code ec;
        fs::remove_all(m_Path, ec);
    }
    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

// Runs a shell command; its standard output, and its exit status in `status`.
std::string RunCommand(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    status = pclose(pipe);
    return output;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// ---- Stroke font: the ten digits as polylines in a 12 x 20 box, slots 48-57 of a single-byte .sl file. ----
using CPolyline = std::vector<std::pair<int, int>>;

const std::array<std::vector<CPolyline>, 10> kDigitStrokes = {{
    {{{0, 0}, {12, 0}, {12, 20}, {0, 20}, {0, 0}}},
    {{{3, 17}, {6, 20}, {6, 0}}, {{3, 0}, {9, 0}}},
    {{{0, 20}, {12, 20}, {12, 10}, {0, 10}, {0, 0}, {12, 0}}},
    {{{0, 20}, {12, 20}, {12, 0}, {0, 0}}, {{0, 10}, {12, 10}}},
    {{{9, 0}, {9, 20}, {0, 6}, {12, 6}}},
    {{{12, 20}, {0, 20}, {0, 10}, {12, 10}, {12, 0}, {0, 0}}},
    {{{12, 20}, {0, 20}, {0, 0}, {12, 0}, {12, 10}, {0, 10}}},
    {{{0, 20}, {12, 20}, {4, 0}}},
    {{{0, 0}, {12, 0}, {12, 20}, {0, 20}, {0, 0}}, {{0, 10}, {12, 10}}},
    {{{12, 10}, {0, 10}, {0, 20}, {12, 20}, {12, 0}, {0, 0}}},
}};

std::string DigitShapes(const std::vector<CPolyline>& lines)
{
    std::string shapes;
    int x = 0, y = 0;
    for (const CPolyline& line : lines) {
        shapes += {2, 8, static_cast<char>(line[0].first - x), static_cast<char>(line[0].second - y), 1, 9};
        for (size_t i = 1; i < line.size(); ++i)
            shapes += {static_cast<char>(line[i].first - line[i - 1].first),
                       static_cast<char>(line[i].second - line[i - 1].second)};
        shapes += {0, 0};
        x = line.back().first;
        y = line.back().second;
    }
    shapes += {2, 0};
    return shapes;
}

std::string DigitFont()
{
    std::string index(256 * 3, '\0'), body;
    for (int d = 0; d < 10; ++d) {
        uint32_t p = static_cast<uint32_t>(index.size() + body.size() + 1);
        int slot = '0' + d;
        for (int b = 0; b < 3; ++b)
            index[slot * 3 + b] = static_cast<char>((p >> (8 * b)) & 0xFF);
        body += DigitShapes(kDigitStrokes[d]);
    }
    return index + body;
}

// ---- Template: pens, system values and fonts (.mc1), elements (.nam), a drawing (.plt). ----
std::string Mc1Text()
{
    std::ostringstream out;
    out << "Korvat Mark File Ver1.0\r\n";
    // Pen fields in file order: P2 P19 P23 P15 P18 P17 P16 P13 P12 P10 P11 P28 P14 P1 P0 P20 P24 P21 P25 P9 P3 P4
    // P5 P27 P26 P22 P29 P6 P7 P8: mark speed 5000 mm/s, jumps in one move, 20 µs laser delays, drawn once.
    for (int k = 0; k < 256; ++k)
        out << "0,0,0,20,20,20,20,0,0,0,0,0,0,0,\"pen " << k << "\",10,0,20,0,0,5000,0,0,0,0,0,1,0,0,0\r\n";
    // S1 S2 S3 S4 S7 S5 S6, then S13..S73.
    out << "0,300,300,0,0,0,0\r\n";
    for (int s = 13; s <= 73; ++s) {
        std::string value = "0";
        if (s == 16 || s == 17)
            value = "1";
        else if (s == 23)
            value = "10";
        else if (s == 21 || (s >= 25 && s <= 28) || s == 39)
            value = "#FALSE#";
        else if (s == 29)
            value = "#TRUE#";
        else if (s == 37 || s == 38)
            value = "1";
        else if (s == 40)
            value = std::to_string(static_cast<int>(kDataScale));
        else if (s == 44)
            value = "2000";
        else if (s == 65)
            value = "7";
        out << value << (s == 73 ? "\r\n" : ",");
    }
    out << "1\r\n-150,150,150,150,150,-150,-150,-150\r\n";
    out << "\"special_DFS\",\"special_Romans\",3,3,0\r\n100\r\n0,50,15,8,0\r\n";
    return out.str();
}

struct CElement {
    std::string kind, content;
    int flags = 0;
    double templateW = 1, templateH = 1;
    double arcD = 0, arcOx = 0, arcStart = 0, hatch = 0;
    std::string chineseFont, westernFont;
    double fontW = 0, fontH = 0, spacing = 0, arcOy = 0;
    std::string variable;
    std::array<double, 5> geometry{};  // x, y, width, height (mm), angle
};

std::string Number(double v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string NamRecord(const CElement& e)
{
    std::vector<std::string> f = {e.kind, "0", e.content, std::to_string(e.flags), Number(e.templateW),
                                  Number(e.templateH), Number(e.arcD), Number(e.arcOx), Number(e.arcStart), "0",
                                  Number(e.hatch), "0", "0", "0", e.chineseFont, e.westernFont, Number(e.fontW),
                                  Number(e.fontH), Number(e.spacing), Number(e.arcOy), Number(e.geometry[4]), "1",
                                  e.variable, "0", "0"};
    std::string line;
    for (size_t i = 0; i < f.size(); ++i)
        line += (i ? "\xFF" : "") + f[i];
    return line;
}

std::string NamText(const std::vector<CElement>& elements)
{
    std::string text = std::to_string(elements.size()) + "\r\n";
    for (const CElement& e : elements) {
        text += NamRecord(e) + "\r\n";
        for (double g : e.geometry)
            text += Number(g) + "\r\n";
    }
    return text;
}

// An ear-tag outline with a hole, in plot units 0..1000.
const char* const kDrawing = "IN;PU200,0;PD800,0;PD1000,500;PD800,1000;PD200,1000;PD0,500;PD200,0;"
                             "PU400,400;PD600,400;PD600,600;PD400,600;PD400,400;PU;";

// The boxes (mm) where each element of a tag leaves marks.
struct CTagLayout {
    double x, y;  // the code's lower left corner
    std::array<double, 4> code, number1, number2, drawing;
};

// How the two numbers of a tag are written: straight, vertical, on an arc or hatched, in the stroke font
// or the TrueType face. Tags take the styles in turn.
enum class EStyle { StrokeStraight, TrueTypeHatched, TrueTypeVertical, StrokeArc, TrueTypeStraightBold, TrueTypeArc };

CElement NumberElement(EStyle style, const std::string& variable, double x, double y, std::array<double, 4>& box)
{
    CElement e;
    e.kind = "Variable Text";
    e.variable = variable;
    e.chineseFont = kTrueTypeFace;
    e.westernFont = kTrueTypeFace;
    e.fontW = 2.5;
    e.fontH = 4;
    e.spacing = 0.5;
    e.hatch = 0.2;
    e.templateW = e.templateH = 10;
    e.geometry = {x, y, 10, 10, 0};
    box = {x - 0.5, y - 1.5, x + 19.5, y + 5.5};  // six characters of at most 2.5 + 0.5 mm, 4 mm high
    switch (style) {
    case EStyle::StrokeStraight:
        e.westernFont = "special_Romans";
        e.fontW = 4;  // the digits fill half of their design width
        break;
    case EStyle::TrueTypeHatched:
        e.flags = 16;
        break;
    case EStyle::TrueTypeStraightBold:
        e.flags = 64;
        break;
    case EStyle::TrueTypeVertical:
        e.flags = 512;
        e.fontH = 2.4;
        e.spacing = 0.3;
        box = {x - 0.5, y - 1.5, x + 4, y + 17};
        break;
    case EStyle::StrokeArc:
    case EStyle::TrueTypeArc:
        // Clockwise over the code from 130 degrees, on a circle of radius 14 mm about the element's origin.
        if (style == EStyle::StrokeArc) {
            e.westernFont = "special_Romans";
            e.fontW = 4;
        }
        e.flags = 1;
        e.arcD = 28;
        e.arcStart = 122;
        box = {x - 14, y + 9, x + 14, y + 19};
        break;
    }
    return e;
}

struct CTemplate {
    std::vector<CElement> elements;
    std::vector<CTagLayout> layouts;
};

// `count` tags in rows of `perRow`, 64 x 40 mm each, the first with its code at (x0, y0).
CTemplate MakeTemplate(int count, int perRow, double x0, double y0, const fs::path& drawing)
{
    const EStyle styles[][2] = {{EStyle::StrokeStraight, EStyle::TrueTypeHatched},
                                {EStyle::TrueTypeVertical, EStyle::StrokeStraight},
                                {EStyle::StrokeArc, EStyle::TrueTypeStraightBold},
                                {EStyle::TrueTypeArc, EStyle::TrueTypeHatched}};
    CTemplate t;
    std::vector<CElement> codes, numbers1, numbers2, drawings;
    for (int i = 0; i < count; ++i) {
        CTagLayout layout{};
        layout.x = x0 + kTagWidth * (i % perRow);
        layout.y = y0 - kTagHeight * (i / perRow);
        const EStyle* style = styles[i % 4];
        double x = layout.x, y = layout.y;
        CElement code;
        code.kind = "Barcode";
        code.hatch = 0.1;
        code.templateW = code.templateH = kCodeMm;
        code.geometry = {x, y, kCodeMm, kCodeMm, 0};
        layout.code = {x, y, x + kCodeMm, y + kCodeMm};
        codes.push_back(code);
        // An arc number runs over the code, a vertical one stands right of it, the others lie right of it.
        std::array<double, 2> p1 = {x + 20, y + 10}, p2 = {x + 20, y + 2};
        if (style[0] == EStyle::StrokeArc || style[0] == EStyle::TrueTypeArc)
            p1 = {x + kCodeMm / 2, y + kCodeMm / 2};
        if (style[0] == EStyle::TrueTypeVertical) {
            p1 = {x + 20, y};
            p2 = {x + 26, y + 2};
        }
        numbers1.push_back(NumberElement(style[0], "Var28", p1[0], p1[1], layout.number1));
        numbers2.push_back(NumberElement(style[1], "Var29", p2[0], p2[1], layout.number2));
        CElement plot;
        plot.kind = "plt file";
        plot.content = drawing.string();
        plot.templateW = plot.templateH = 1000;
        plot.geometry = {x + 46, y + 1, 13, 13, 0};
        layout.drawing = {x + 46, y + 1, x + 59, y + 14};
        drawings.push_back(plot);
        t.layouts.push_back(layout);
    }
    for (auto* list : {&codes, &numbers1, &numbers2, &drawings})
        t.elements.insert(t.elements.end(), list->begin(), list->end());
    return t;
}
}  // namespace

namespace {
// Dark pixels of the image inside a box given in millimetres.
class CTracePicture {
public:
    CTracePicture(const fs::path& png, const CTraceWindow& window) : m_Window(window)
    {
        m_Image.load(QString::fromStdString(png.string()));
        m_Image = m_Image.convertToFormat(QImage::Format_Grayscale8);
    }
    bool IsNull() const { return m_Image.isNull(); }
    QRect PixelBox(const std::array<double, 4>& box) const
    {
        QPoint topLeft(static_cast<int>((box[0] - m_Window.x0) * kPixelsPerMm), static_cast<int>((m_Window.y1 - box[3]) * kPixelsPerMm));
        QPoint bottomRight(static_cast<int>((box[2] - m_Window.x0) * kPixelsPerMm), static_cast<int>((m_Window.y1 - box[1]) * kPixelsPerMm));
        return QRect(topLeft, bottomRight).intersected(m_Image.rect());
    }
    int DarkPixels(const std::array<double, 4>& box) const
    {
        QRect r = PixelBox(box);
        int dark = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                dark += qGray(m_Image.pixel(x, y)) < 128 ? 1 : 0;
        return dark;
    }
    bool SaveCrop(const std::array<double, 4>& box, const fs::path& png) const
    {
        return m_Image.copy(PixelBox(box)).save(QString::fromStdString(png.string()), "PNG");
    }

private:
    CTraceWindow m_Window;
    QImage m_Image;
};

class EarMarkTraceToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Program = m_Temp.Path() / "program";
        fs::create_directories(m_Program / "font");
        fs::copy_file(VORKEL_LIBRARY_PATH, m_Program / "libvorkel.so");
        std::ofstream(m_Program / "font" / "romans.sl", std::ios::binary) << DigitFont();
        int status = 0;
        RunCommand(std::string(REGSVR_PATH) + " " + Quoted(m_Program) + " " + Quoted(m_Program / "libvorkel.so"), status);
        ASSERT_EQ(0, status);
    }

    // Writes the template and one code image per tag; returns the tags file.
    fs::path WriteJob(const CTemplate& t, const std::vector<std::string>& codeTexts)
    {
        std::ofstream(m_Temp.Path() / "tag.mc1", std::ios::binary) << Mc1Text();
        std::ofstream(m_Temp.Path() / "tag.nam", std::ios::binary) << NamText(t.elements);
        std::ofstream(m_Temp.Path() / "tag.plt", std::ios::binary) << kDrawing;
        fs::path tags = m_Temp.Path() / "tags.txt";
        std::ofstream list(tags);
        for (size_t i = 0; i < codeTexts.size(); ++i) {
            std::string image = "code" + std::to_string(i) + ".png";
            int status = 0;
            RunCommand("printf %s '" + codeTexts[i] + "' | dmtxwrite -s 16x16 -o " + Quoted(m_Temp.Path() / image), status);
            EXPECT_EQ(0, status) << codeTexts[i];
            list << image << '\t' << 100001 + i << '\t' << 200001 + i << '\n';
        }
        return tags;
    }

    int RunTool(const fs::path& tags, const fs::path& png, const CTraceWindow& w, std::string& output)
    {
        int status = 0;
        output = RunCommand(std::string(EARMARK_TRACE_PATH) + " --program-folder " + Quoted(m_Program) + " --template " +
                                Quoted(m_Temp.Path() / "tag.mc1") + " --tags " + Quoted(tags) + " --png " + Quoted(png) +
                                " --dac-per-mm " + Number(kDataScale) + " --px-per-mm " + Number(kPixelsPerMm) +
                                " --window " + Number(w.x0) + "," + Number(w.y0) + "," + Number(w.x1) + "," + Number(w.y1) +
                                " 2>&1",
                            status);
        return status;
    }

    CTempFolder m_Temp;
    fs::path m_Program;
};

TEST_F(EarMarkTraceToolTest, AHundredTagsAreMarkedAndTheirCodesReadBack)
{
    const int count = 100, perRow = 10;
    const double x0 = -312, y0 = 180;
    CTemplate t = MakeTemplate(count, perRow, x0, y0, m_Temp.Path() / "tag.plt");
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back("DV-" + std::to_string(10001 + i));
    fs::path tags = WriteJob(t, texts);
    CTraceWindow window{x0 - 6, y0 - kTagHeight * ((count - 1) / perRow) - 4, x0 + kTagWidth * perRow - 2, y0 + 28};
    fs::path png = m_Temp.Path() / "trace.png";
    std::string output;
    ASSERT_EQ(0, RunTool(tags, png, window, output)) << output;
    EXPECT_NE(std::string::npos, output.find("marked 100 tags")) << output;
    fs::copy_file(png, "earmark-trace.png", fs::copy_options::overwrite_existing);  // left for a look

    CTracePicture picture(png, window);
    ASSERT_FALSE(picture.IsNull());
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE("tag " + std::to_string(i + 1));
        const CTagLayout& tag = t.layouts[i];
        const std::array<double, 4> quiet = {tag.code[0] - 2, tag.code[1] - 2, tag.code[2] + 2, tag.code[3] + 2};
        fs::path crop = m_Temp.Path() / ("read" + std::to_string(i) + ".png");
        ASSERT_TRUE(picture.SaveCrop(quiet, crop));
        int status = 0;
        EXPECT_EQ(texts[i], RunCommand("dmtxread -N1 -m 5000 " + Quoted(crop), status));
        EXPECT_GT(picture.DarkPixels(tag.number1), 100);
        EXPECT_GT(picture.DarkPixels(tag.number2), 100);
        EXPECT_GT(picture.DarkPixels(tag.drawing), 200);
        EXPECT_EQ(0, picture.DarkPixels({tag.x + 28, tag.y + 20, tag.x + 60, tag.y + 28})) << "between the tags";
    }
}

// A job that cannot be marked ends with a non-zero status and the reason, never with the success line; the help
// tells what the template, the tags file and the scale are.
TEST_F(EarMarkTraceToolTest, FailuresExitNonZeroWithTheReasonAndTheHelpDescribesTheInputs)
{
    const fs::path tags = WriteJob(MakeTemplate(1, 1, 0, 0, m_Temp.Path() / "tag.plt"), {"DV-1"});
    const CTraceWindow window{-10, -10, 70, 40};
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"template missing", [&] { fs::remove(m_Temp.Path() / "tag.mc1"); },
         (m_Temp.Path() / "tag.mc1").string() + " is missing"},
        {"element file missing", [&] { fs::remove(m_Temp.Path() / "tag.nam"); },
         (m_Temp.Path() / "tag.nam").string() + " is missing"},
        {"program folder without the class table", [&] { fs::remove(m_Program / "ComClasses.reg"); },
         (m_Program / "ComClasses.reg").string() + " is missing: register the engine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteJob(MakeTemplate(1, 1, 0, 0, m_Temp.Path() / "tag.plt"), {"DV-1"});
        c.damage();
        std::string output;
        const int status = RunTool(tags, m_Temp.Path() / "trace.png", window, output);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
        EXPECT_NE(std::string::npos, output.find(c.reason)) << output;
        EXPECT_EQ(std::string::npos, output.find("marked ")) << output;
    }
    int status = 0;
    const std::string help = RunCommand(std::string(EARMARK_TRACE_PATH) + " 2>&1", status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << help;
    for (const char* part : {"--template FILE", "FILE.mc1", "FILE.nam", "--tags FILE", "<code image><TAB><number 1>",
                             "--dac-per-mm N", "data scale times its DAC scale", "ComClasses.reg"})
        EXPECT_NE(std::string::npos, help.find(part)) << part << " in\n" << help;
}

// The sample job of the repository is marked with the commands its README gives.
TEST_F(EarMarkTraceToolTest, TheSampleJobIsMarkedAsItsReadmeSays)
{
    const fs::path sample = EARMARK_SAMPLE_DIR;
    fs::copy_file(sample / "font" / "romans.sl", m_Program / "font" / "romans.sl", fs::copy_options::overwrite_existing);
    const fs::path png = m_Temp.Path() / "sample.png";
    int status = 0;
    const std::string output = RunCommand("cd " + Quoted(sample) + " && " + EARMARK_TRACE_PATH + " --program-folder " +
                                              Quoted(m_Program) + " --template tag.mc1 --tags tags.txt --png " +
                                              Quoted(png) + " --dac-per-mm 50 2>&1",
                                          status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(std::string::npos, output.find("marked 4 tags: ")) << output;
    EXPECT_FALSE(QImage(QString::fromStdString(png.string())).isNull());
}
}  // namespace
