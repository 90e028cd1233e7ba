// earmark_trace: marks a print template's tags on the simulated card through the scan engine's automation
// members, as a headless client would, and draws the laser-on path of the card as a PNG.
//
//   earmark_trace --program-folder DIR --template FILE.mc1 --tags FILE --png FILE
//                 [--dac-per-mm N] [--px-per-mm N] [--spot-mm N] [--window X0,Y0,X1,Y1]
//                 [--laser-output BIT] [--laser-on-high]
//
// DIR holds the class table that registers the engine; the tags file lists one tag a line (see
// earmarkclient.h). The image shows the window given in millimetres, else the box of the laser-on path
// with a 2 mm margin; --dac-per-mm is the card's DAC codes per millimetre (the template's data scale times
// its DAC scale). The laser is output 7, on while its latch bit is low, unless told otherwise.
#include "platform/com/hostservices.h"
#include "scan_engine/tools/earmarkclient.h"
#include "scan_engine/tools/lasertrace.h"
#include "scan_engine/tools/traceimage.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {
constexpr double kMarginMm = 2.0;

const char* const kUsage =
    "usage: earmark_trace --program-folder DIR --template FILE --tags FILE --png FILE\n"
    "                     [--dac-per-mm N] [--px-per-mm N] [--spot-mm N] [--window X0,Y0,X1,Y1]\n"
    "                     [--laser-output BIT] [--laser-on-high]\n"
    "  --program-folder DIR  the engine's program folder: ComClasses.reg registering libvorkel.so (dorvi_regsvr DIR\n"
    "                        LIB), and the stroke fonts the template names in DIR/font/\n"
    "  --template FILE       the print template: FILE.mc1 (pens, system values, fonts) and FILE.nam (its elements)\n"
    "                        beside it; either name may be given\n"
    "  --tags FILE           one tag a line: <code image><TAB><number 1><TAB><number 2>; the code image is a 16 x 16\n"
    "                        DataMatrix PNG (dmtxwrite -s 16x16), relative names from the tags file's folder\n"
    "  --png FILE            the picture of the laser-on path to write\n"
    "  --dac-per-mm N        the card's DAC codes per millimetre: the template's data scale times its DAC scale\n"
    "                        (default 280); it turns card positions into millimetres\n"
    "  --px-per-mm N         picture pixels per millimetre (default 10)\n"
    "  --spot-mm N           the drawn line width in millimetres (default 0.15)\n"
    "  --window X0,Y0,X1,Y1  the part shown, in millimetres (default: the laser-on path with a 2 mm margin)\n"
    "  --laser-output BIT    the card output that switches the laser (default 7), on while low unless\n"
    "                        --laser-on-high\n"
    "Exits 0 when every tag was marked and the picture written, 1 with the reason when the job failed, 2 on a\n"
    "wrong command line.\n";

struct COptions {
    std::string m_ProgramFolder, m_Template, m_Tags, m_Png;
    CTraceImageSettings m_Image;
    std::optional<CTraceWindow> m_Window;
    int m_LaserOutput = 7;
    bool m_bLaserOnHigh = false;
};

bool ParseNumber(const std::string& text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0';
}

bool ParseWindow(const std::string& text, CTraceWindow& window)
{
    std::stringstream in(text);
    std::string part;
    double v[4];
    for (double& value : v)
        if (!std::getline(in, part, ',') || !ParseNumber(part, value))
            return false;
    window = {v[0], v[1], v[2], v[3]};
    return in.eof() && v[2] > v[0] && v[3] > v[1];
}

bool ParseOptions(int argc, char** argv, COptions& o, std::string& error)
{
    std::map<std::string, std::string*> texts = {{"--program-folder", &o.m_ProgramFolder}, {"--template", &o.m_Template},
                                                 {"--tags", &o.m_Tags}, {"--png", &o.m_Png}};
    std::map<std::string, double*> numbers = {{"--dac-per-mm", &o.m_Image.m_DacPerMm},
                                              {"--px-per-mm", &o.m_Image.m_PixelsPerMm},
                                              {"--spot-mm", &o.m_Image.m_SpotMm}};
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--laser-on-high") {
            o.m_bLaserOnHigh = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = name + ": value missing";
            return false;
        }
        std::string value = argv[++i];
        double number = 0;
        if (auto t = texts.find(name); t != texts.end()) {
            *t->second = value;
        } else if (auto n = numbers.find(name); n != numbers.end()) {
            if (!ParseNumber(value, number) || !(number > 0)) {
                error = name + ": a positive number expected, not \"" + value + "\"";
                return false;
            }
            *n->second = number;
        } else if (name == "--window") {
            CTraceWindow window;
            if (!ParseWindow(value, window)) {
                error = "--window: X0,Y0,X1,Y1 in millimetres expected, not \"" + value + "\"";
                return false;
            }
            o.m_Window = window;
        } else if (name == "--laser-output") {
            if (!ParseNumber(value, number) || number < 0 || number > 15 || number != static_cast<int>(number)) {
                error = "--laser-output: an output 0-15 expected, not \"" + value + "\"";
                return false;
            }
            o.m_LaserOutput = static_cast<int>(number);
        } else {
            error = name + ": unknown option";
            return false;
        }
    }
    for (const auto& [name, text] : texts)
        if (text->empty()) {
            error = name + " is required";
            return false;
        }
    return true;
}

// The files a job needs before anything is marked: the engine's class table in the program folder (and the
// library it names), and both files of the template. Names the first that is missing.
bool CheckJobFiles(const COptions& o, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = o.m_ProgramFolder;
    if (!fs::is_directory(folder, ec)) {
        error = o.m_ProgramFolder + ": no such program folder";
        return false;
    }
    const fs::path table = folder / "ComClasses.reg";
    if (!fs::is_regular_file(table, ec)) {
        error = table.string() + " is missing: register the engine in the program folder first (dorvi_regsvr " +
                o.m_ProgramFolder + " <path of libvorkel.so>)";
        return false;
    }
    const fs::path stem = fs::path(o.m_Template).replace_extension();
    for (const char* ext : {".mc1", ".nam"}) {
        fs::path file = stem;
        file += ext;
        if (!fs::is_regular_file(file, ec)) {
            error = "template " + o.m_Template + ": " + file.string() + " is missing";
            return false;
        }
    }
    return true;
}

int Fail(const std::string& reason)
{
    std::fprintf(stderr, "earmark_trace: %s\n", reason.c_str());
    return 1;
}

int Run(const COptions& o)
{
    std::string error;
    std::vector<CEarTag> tags;
    if (!CheckJobFiles(o, error) || !ReadTagsFile(o.m_Tags, tags, error))
        return Fail(error);
    if (tags.empty())
        return Fail(o.m_Tags + ": no tag");
    CLaserTrace trace(o.m_LaserOutput, !o.m_bLaserOnHigh);
    CHeadlessHost host;
    host.SetPump([&] { trace.Drain(); });
    SetHostServices(&host);
    bool bMarked = false;
    {
        CEarMarkClient client;
        bMarked = client.Create(o.m_ProgramFolder, error) && client.Initialize(error) &&
                  client.SetTemplate(o.m_Template, error) && client.PrintTags(tags, error);
    }
    trace.Drain();
    SetHostServices(nullptr);
    if (!bMarked)
        return Fail(error);
    // The engine reads a template it cannot use without failing the call: a job whose laser never came on failed.
    if (trace.Runs().empty())
        return Fail("the engine marked nothing (the laser never came on): check the template " + o.m_Template +
                    " and the fonts it names in the program folder's font/ folder");
    CTraceWindow window = o.m_Window ? *o.m_Window : TraceBounds(trace.Runs(), o.m_Image.m_DacPerMm, kMarginMm);
    if (!WriteTracePng(trace.Runs(), window, o.m_Image, o.m_Png, error))
        return Fail(error);
    std::printf("marked %zu tags: %zu laser-on runs, %zu moves; %s shows x %g..%g mm, y %g..%g mm at %g px/mm\n",
                tags.size(), trace.Runs().size(), trace.MoveCount(), o.m_Png.c_str(), window.x0, window.x1, window.y0,
                window.y1, o.m_Image.m_PixelsPerMm);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    COptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "earmark_trace: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    return Run(options);
}
