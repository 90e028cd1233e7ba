// Text: a text of 10,000 characters in the Chinese TrueType face built into character outlines (goal: at most
// twice the anchor, Qt's QPainterPath::addText with toSubpathPolygons on the same text), and one character
// of a generated 1 MB single-line font, which reads the whole file (goal: well under 100 ms; anchor: reading
// the file alone).
#include "core/tests/tempdir.h"
#include "objects/fonttype.h"
#include "objects/objtxt.h"
#include "objects/tests/fontfakes.h"
#include "platform/font/fontoutline.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

namespace {

const char* kFace = "WenQuanYi Zen Hei";

std::string LongText()
{
    const std::string sample = "激光打标机控制软件中文字体Laser Marking 0123456789";
    std::string text;
    int cnt = 0;
    for (size_t i = 0; cnt < 10000; ++cnt) {
        const auto lead = static_cast<unsigned char>(sample[i]);
        const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        text += sample.substr(i, len);
        i = (i + len) % sample.size();
    }
    return text;
}

void BM_TextTrueType(benchmark::State& state)
{
    CFreeTypeFontProvider fonts;
    fonts.AddFontFile("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc");
    SetFontOutlineProvider(&fonts);
    GetFontTypeMgr().CreatFontTypes();
    GetFontTypeMgr().SelectFont("FontTrueType", kFace);
    CObjTxt txt;
    txt.SetCurFont();
    CVariableString vs;
    vs.SetText(LongText());
    txt.SetVariableString(vs);
    for (auto _ : state) {
        txt.Update();
        benchmark::DoNotOptimize(txt.GetObjList().GetCount());
    }
    state.counters["chars"] = txt.GetObjList().GetCount();
    GetFontTypeMgr().Clear();
    SetFontOutlineProvider(nullptr);
}

void BM_AnchorQtAddText(benchmark::State& state)
{
    QFont font(kFace);
    font.setPixelSize(1000);
    const QString text = QString::fromStdString(LongText());
    qsizetype polygons = 0;
    for (auto _ : state) {
        QPainterPath path;
        path.addText(0, 0, font, text);
        polygons = path.toSubpathPolygons().size();
        benchmark::DoNotOptimize(polygons);
    }
    state.counters["polygons"] = static_cast<double>(polygons);
}

// A font folder holding a 1 MB single-line font of 255 long glyphs.
class CBigSlFont {
public:
    CBigSlFont()
    {
        std::map<unsigned char, std::vector<uint8_t>> glyphs;
        for (int c = 1; c < 256; ++c) {
            std::vector<uint8_t> stream = {2, 0x10, 1};
            stream.insert(stream.end(), 4000, static_cast<uint8_t>(c % 2 ? 0x21 : 0x2F));
            stream.push_back(0);
            glyphs[static_cast<unsigned char>(c)] = stream;
        }
        m_Dir.WriteBytes("font/big.sl", MakeSlFont(glyphs));
        GetFontTypeMgr().CreatFontTypes();
        GetFontTypeMgr().SelectFont("FontDorvi", "big.sl");
    }
    ~CBigSlFont() { GetFontTypeMgr().Clear(); }
    std::string Path() const { return m_Dir.File("font/big.sl"); }

private:
    CTempDir m_Dir;
};

void BM_SlFontCharacter1MB(benchmark::State& state)
{
    CBigSlFont font;
    size_t pts = 0;
    for (auto _ : state) {
        CStrokePtList list;
        GetFontTypeMgr().GetCharPts("A", list);
        benchmark::DoNotOptimize(pts = list.size());
    }
    state.counters["points"] = static_cast<double>(pts);
}

void BM_AnchorReadFile1MB(benchmark::State& state)
{
    CBigSlFont font;
    for (auto _ : state) {
        std::ifstream in(font.Path(), std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
}

BENCHMARK(BM_TextTrueType)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorQtAddText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlFontCharacter1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorReadFile1MB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
