/*
 * Loads a marking template: the .mc1 file of pen and system values, then the .nam name table, and
 * applies pen 1's marking parameters. ReadMc1 walks the file as a flat list of values split by
 * commas or line ends, in a fixed order. It converts each value to its field's type and stores it
 * in the content state and, for fields the engine uses, in its parameter record. A value that
 * fails to convert or is out of bounds leaves its field as it was. ParseElementRecord reads one
 * element's numbered fields, and ApplyItemMarkParams sends a pen's values to the card when the pen
 * changes.
 */
#include "scan_engine/marktemplate.h"

#include "platform/system/gbkcodec.h"
#include "scan_engine/cardparams.h"
#include "scan_engine/enginehelpers.h"
#include "scan_engine/frmcom.h"
#include "scan_engine/vbruntime.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>

namespace {
const char* const kHeader = "Korvat Mark File Ver1.0";
const std::string kFieldSeparator = "\xEF\xA3\xB5";  // U+F8F5

enum class EValueType { Text, I16, I32, F32, F64, Bool };

// Pen fields in the order the .mc1 holds them.
const int kPenFieldOrder[30] = {2, 19, 23, 15, 18, 17, 16, 13, 12, 10, 11, 28, 14, 1, 0,
                                20, 24, 21, 25, 9, 3, 4, 5, 27, 26, 22, 29, 6, 7, 8};

EValueType PenFieldType(int p)
{
    if (p == 0)
        return EValueType::Text;
    if (p == 19)
        return EValueType::I16;
    if (p == 1 || p == 2 || (p >= 12 && p <= 18) || p == 23 || p == 29)
        return EValueType::I32;
    return EValueType::F32;
}

// The engine busy-waits a pen's settle factor in milliseconds (P25) after every pen change. 100 ms is well
// above the longest wait the engine makes on its own (70 ms when a laser of type 1 starts); a factor beyond
// it, negative or no number is a damaged value that would stall every pen change for seconds or for ever.
constexpr double kMaxSettleFactor = 100.0;

// A converted pen value that its role allows.
bool IsPenValueInBounds(int p, double v) { return p != 25 || (v >= 0 && v <= kMaxSettleFactor); }

EValueType SystemFieldType(int s)
{
    if (s <= 7 || s == 23 || s == 31 || s == 32 || s == 37 || s == 38 || (s >= 45 && s <= 56))
        return EValueType::I32;
    if (s == 9 || s == 12 || s == 13 || s >= 57)
        return EValueType::I16;
    if (s == 21 || (s >= 25 && s <= 29) || s == 39)
        return EValueType::Bool;
    if (s == 30 || (s >= 41 && s <= 44))
        return EValueType::F64;
    return EValueType::F32;
}

// The values of a .mc1 file one after another.
class CValueReader {
public:
    explicit CValueReader(const std::string& bytes) : m_Text(bytes) {}
    bool AtEnd() const { return m_Pos >= m_Text.size(); }
    std::string Next()
    {
        // Leading blanks and tabs are skipped. A quoted value runs to the next quote, and anything
        // after it up to the separator is dropped, so "a"x, reads as a.
        while (m_Pos < m_Text.size() && (m_Text[m_Pos] == ' ' || m_Text[m_Pos] == '\t'))
            ++m_Pos;
        std::string value;
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == '"') {
            size_t close = m_Text.find('"', m_Pos + 1);
            // An unclosed quote takes the rest of the text.
            value = m_Text.substr(m_Pos + 1, close == std::string::npos ? std::string::npos : close - m_Pos - 1);
            m_Pos = close == std::string::npos ? m_Text.size() : close + 1;
            while (m_Pos < m_Text.size() && !IsEnd(m_Text[m_Pos]))
                ++m_Pos;
        } else {
            while (m_Pos < m_Text.size() && !IsEnd(m_Text[m_Pos]))
                value += m_Text[m_Pos++];
            // Unquoted values lose trailing blanks, so quotes are the only way to keep them.
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
                value.pop_back();
        }
        SkipEnd();
        return GbkToUtf8(value);
    }

private:
    static bool IsEnd(char c) { return c == ',' || c == '\r' || c == '\n'; }
    void SkipEnd()
    {
        if (m_Pos >= m_Text.size())
            return;
        // A CR LF pair counts as one separator, so line ends of that kind yield no empty value.
        if (m_Text[m_Pos] == '\r' && m_Pos + 1 < m_Text.size() && m_Text[m_Pos + 1] == '\n')
            ++m_Pos;
        ++m_Pos;
    }

    std::string m_Text;
    size_t m_Pos = 0;
};

// A value converted to its field type; false (field left unchanged) when it cannot be.
bool ConvertValue(const std::string& text, EValueType type, double& out)
{
    try {
        if (type == EValueType::Bool) {
            // Booleans use -1 for true. Besides the two markers, any nonzero number is true, and
            // text with no number is false.
            if (text == "#TRUE#")
                out = -1;
            else if (text == "#FALSE#")
                out = 0;
            else
                out = VbVal(text) != 0 ? -1 : 0;
            return true;
        }
        double v = VbVal(text);
        switch (type) {
        case EValueType::I16: out = VbCInt(v); break;
        case EValueType::I32: out = VbCLng(v); break;
        case EValueType::F32: out = VbCSng(v); break;
        default: out = v; break;
        }
        return true;
    } catch (const CVbError&) {
        return false;
    }
}

// The system values that the engine uses, into its parameter record. The value has its field's type
// (ConvertValue), so each field narrows it only to that type.
void ApplySystemValue(int s, double v, SystemParams& sys)
{
    auto f = [v] { return static_cast<float>(v); };
    auto i32 = [v] { return static_cast<int32_t>(v); };
    auto i16 = [v] { return static_cast<int16_t>(v); };
    switch (s) {
    case 1: sys.m_Orientation = i32(); break;
    case 2: sys.m_FieldWidth = i32(); break;
    case 3: sys.m_FieldHeight = i32(); break;
    case 9: sys.m_LaserType = i16(); break;
    case 10: sys.m_MaxLaserPower = f(); break;
    case 11: sys.m_MaxLaserFrequency = f(); break;
    case 12: sys.m_FixedPulseWidth = i16(); break;
    case 16: sys.m_DacScaleX = f(); break;
    case 17: sys.m_DacScaleY = f(); break;
    case 18: sys.m_FlyingSpeedX = f(); break;
    case 19: sys.m_FlyingSpeedY = f(); break;
    case 23: sys.m_Mode = i32(); break;
    case 24: sys.m_LaserSleepTime = f(); break;
    case 28: sys.m_DirectionLevel = i16(); break;
    case 29: sys.m_LaserOnLevel = i16(); break;
    case 33: case 34: case 35: case 36: sys.m_FieldK[s - 33] = f(); break;
    // The division count is kept between 1 and one past the last quadrilateral index.
    case 37: sys.m_FieldDivisions = std::clamp<int32_t>(i32(), 1, kQuadsLast + 1); break;
    case 39: sys.m_DacWriteWait = i16(); break;
    case 40: sys.m_DataScale = f(); break;
    // Kept as a double, with no narrowing.
    case 44: sys.m_DrumStepsPerRev = v; break;
    case 48: sys.m_StepperRampLength = i32(); break;
    case 52: sys.m_StepperStartPeriod = i32(); break;
    case 61: sys.m_StepOutputBit = i16(); break;
    case 62: sys.m_DirectionOutputBit = i16(); break;
    case 65: sys.m_LaserOutputBit = i16(); break;
    case 66: sys.m_SleepOutputBit = i16(); break;
    case 68: sys.m_ForwardLimitInput = i16(); break;
    case 69: sys.m_BackwardLimitInput = i16(); break;
    default: break;
    }
}

void ReadSystemValue(CValueReader& in, int s, CEngineState& engine, CContentState& content)
{
    double v = 0;
    // A value that does not convert has still been consumed, so the next field reads the next
    // value.
    if (!ConvertValue(in.Next(), SystemFieldType(s), v))
        return;
    // Every point is converted at the data scale: one the engine cannot compute with keeps the one it had.
    if (s == 40 && !IsUsableDataScale(static_cast<float>(v)))
        return;
    if (s == 38 && v < 1)
        v = 1;
    content.m_SysValues[s] = v;
    ApplySystemValue(s, v, engine.m_Sys);
}

void ReadPens(CValueReader& in, CContentState& content)
{
    // The first kPenTableLast pens each take 30 values in file order; P0 is kept as text,
    // unconverted.
    for (PenRecord& pen : std::span(content.m_Pens.data(), kPenTableLast)) {
        for (int p : kPenFieldOrder) {
            std::string text = in.Next();
            if (p == 0) {
                pen.m_P0 = text;
                continue;
            }
            double v = 0;
            // A pen value is written only when it converts and passes its bound: a settle factor
            // of 250 or -1 leaves the old one.
            if (ConvertValue(text, PenFieldType(p), v) && IsPenValueInBounds(p, v))
                pen.m_P[p] = v;
        }
    }
}

void ReadMc1(CEngineState& engine, CContentState& content, const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return;
    CValueReader in(std::string(std::istreambuf_iterator<char>(file), {}));
    // A file whose first value is not the header text is ignored entirely.
    if (in.Next() != kHeader)
        return;
    ReadPens(in, content);
    // Field 38 is raised to at least 1 before reading, so it holds at least 1 even if the file's
    // value fails to convert; ReadSystemValue raises a read value below 1 as well.
    if (content.m_SysValues[38] < 1)
        content.m_SysValues[38] = 1;
    // System fields come in this fixed file order: 1-7 shuffled, 13-73, 37 again, then the
    // quadrilaterals, fonts and 8-12.
    for (int s : {1, 2, 3, 4, 7, 5, 6})
        ReadSystemValue(in, s, engine, content);
    for (int s = 13; s <= 73; ++s)
        ReadSystemValue(in, s, engine, content);
    ReadSystemValue(in, 37, engine, content);
    // Every quadrilateral's values are consumed; those beyond the table are not kept.
    int64_t count = std::max<int64_t>(0, static_cast<int64_t>(content.m_SysValues[37]));
    for (int64_t q = 0; q < count && !in.AtEnd(); ++q)
        for (int c = 0; c < 8; ++c) {
            double v = 0;
            if (ConvertValue(in.Next(), EValueType::F32, v) && q <= kQuadsLast)
                content.m_Quads[q][c] = static_cast<float>(v);
        }
    CTemplateFonts& fonts = content.m_TemplateFonts;
    fonts.m_First = in.Next();
    fonts.m_Second = in.Next();
    double v = 0;
    if (ConvertValue(in.Next(), EValueType::F32, v)) fonts.m_Height = static_cast<float>(v);
    if (ConvertValue(in.Next(), EValueType::F32, v)) fonts.m_Width = static_cast<float>(v);
    if (ConvertValue(in.Next(), EValueType::F32, v)) fonts.m_Spacing = static_cast<float>(v);
    // Without a first font name the sizes fall back to 3 by 3 with no spacing, overriding what was
    // read.
    if (fonts.m_First.empty()) {
        fonts.m_First = "special_DFS";
        fonts.m_Height = 3;
        fonts.m_Width = 3;
        fonts.m_Spacing = 0;
    }
    if (fonts.m_Second.empty())
        fonts.m_Second = "special_Romans";
    // One value is read and discarded here.
    in.Next();
    for (int s : {9, 11, 10, 12, 8})
        ReadSystemValue(in, s, engine, content);
}

bool IsNumberLine(const std::string& line, double& v)
{
    std::string t;
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r')
            t += c;
    if (t.empty())
        return false;
    char* end = nullptr;
    // After blanks and CR are removed, the whole line must be a number for strtod: "1.5" passes,
    // but "1.5mm" and an empty line do not.
    v = std::strtod(t.c_str(), &end);
    return end && *end == '\0';
}

void ReadNam(CContentState& content, const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return;
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    if (lines.empty())
        return;
    content.m_NameTable[0].m_Text = NameLineToUtf8(lines[0]);
    double count = VbVal(content.m_NameTable[0].m_Text);
    int64_t n = std::clamp<double>(count, 0, kNameTableLast);
    int32_t held = 0;
    for (int64_t i = 1; i <= n; ++i) {
        size_t at = static_cast<size_t>((i - 1) * 6 + 1);
        if (at >= lines.size())
            break;
        CNameEntry& entry = content.m_NameTable[i];
        entry.m_Text = NameLineToUtf8(lines[at]);
        // Geometry lines that are missing or not numbers keep their earlier values.
        for (size_t g = 0; g < 5 && at + 1 + g < lines.size(); ++g) {
            double v = 0;
            if (IsNumberLine(lines[at + 1 + g], v))
                entry.m_Geometry[g] = static_cast<float>(v);
        }
        held = static_cast<int32_t>(i);
    }
    // The count is the last entry that had a text line, so a short file gives fewer entries than
    // its header says.
    content.m_NameCount = held;
}

float FieldF32(const std::string& record, int16_t n) { return VbCSng(VbVal(GetField(record, n))); }
int32_t FieldI32(const std::string& record, int16_t n) { return VbCLng(VbVal(GetField(record, n))); }
}  // namespace

std::string NameLineToUtf8(const std::string& gbk)
{
    std::string out;
    size_t start = 0;
    for (;;) {
        // Each 0xFF byte splits the line. Each part is converted from GBK on its own, and each
        // split byte becomes kFieldSeparator.
        size_t p = gbk.find('\xFF', start);
        out += GbkToUtf8(gbk.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos)
            return out;
        out += kFieldSeparator;
        start = p + 1;
    }
}

void ParseElementRecord(const std::string& record, CElementRecord& e)
{
    e.m_Kind = GetField(record, 0);
    e.m_Field1 = FieldI32(record, 1);
    e.m_Content = GetField(record, 2);
    e.m_Flags = FieldI32(record, 3);
    e.m_TemplateWidth = FieldF32(record, 4);
    e.m_TemplateHeight = FieldF32(record, 5);
    e.m_ArcDiameter = FieldF32(record, 6);
    e.m_ArcOffsetX = FieldF32(record, 7);
    e.m_ArcStartAngle = FieldF32(record, 8);
    e.m_Field9 = FieldF32(record, 9);
    e.m_HatchSpacing = FieldF32(record, 10);
    e.m_Field11 = FieldF32(record, 11);
    e.m_Field12 = FieldF32(record, 12);
    // Field 13 becomes a flag of -1 for any nonzero number and 0 otherwise, shared by both fonts
    // along with the sizes of fields 16-18.
    int16_t flag = VbVal(GetField(record, 13)) != 0 ? -1 : 0;
    e.m_Fonts[0].Name = GetField(record, 14);
    e.m_Fonts[1].Name = GetField(record, 15);
    float width = FieldF32(record, 16), height = FieldF32(record, 17), spacing = FieldF32(record, 18);
    for (FontRecord& font : e.m_Fonts) {
        font.Flag = flag;
        font.Width = width;
        font.Height = height;
        font.Spacing = spacing;
    }
    e.m_ArcOffsetY = FieldF32(record, 19);
    e.m_Angle = FieldF32(record, 20);
    e.m_Pen = FieldI32(record, 21);
    e.m_VariableName = GetField(record, 22);
    e.m_Field23 = FieldF32(record, 23);
    e.m_Field24 = FieldF32(record, 24);
}

void ApplyItemMarkParams(CEngineState& engine, const CContentState& content, int32_t k)
{
    CMarkParams& m = engine.m_Mark;
    // Asking for the pen already applied does nothing, so the card is not rewritten and no settle
    // wait is made.
    if (k == m.m_CurrentPen)
        return;
    // A pen out of range raises error 9 before any parameter changes.
    if (k < 0 || k > kPenTableLast)
        throw CVbError(VBERR_SUBSCRIPT);
    const std::array<double, 30>& p = content.m_Pens[k].m_P;
    m.m_MarkSpeed = static_cast<float>(p[3]);
    m.m_StepperBasePeriod = static_cast<float>(p[5]);
    m.m_JumpSpeed = static_cast<float>(p[9]);
    m.m_JumpWaitFactor = static_cast<float>(p[10]);
    m.m_JumpWaitLimit = static_cast<float>(p[11]);
    m.m_EndWaitLimit = static_cast<int32_t>(p[12]);
    m.m_EndWaitFactor = static_cast<int32_t>(p[13]);
    m.m_DrumPlacementWait = static_cast<int32_t>(p[14]);
    m.m_LaserOnLead = static_cast<int32_t>(p[15]);
    m.m_LaserOnLag = static_cast<int32_t>(p[16]);
    m.m_LaserOffLead = static_cast<int32_t>(p[17]);
    m.m_LaserOffLag = static_cast<int32_t>(p[18]);
    m.m_PulsesPerStep = static_cast<int16_t>(p[19]);
    m.m_LaserPower = static_cast<float>(p[20]);
    m.m_LaserFrequency = static_cast<float>(p[21]);
    m.m_PulseWidth = static_cast<float>(p[22]);
    m.m_PulseModeStep = static_cast<int32_t>(p[23]);
    m.m_SettleFactor = static_cast<float>(p[25]);
    m.m_RepeatCount = static_cast<int32_t>(p[29]);
    m.m_CurrentPen = k;
    // The parameters go to the card only after all fields and the current pen are set.
    CCardParams(engine).SetCardMarkParams();
    // Then the settle factor times 1000 is busy-waited; the factor was bounded to 0..100 when the
    // file was read.
    engine.m_Clock.DelayBusyWait(m.m_SettleFactor * 1000.0f);
}

void ReadMarkTemplate(CEngineState& engine, CContentState& content, const std::string& name)
{
    // Each step runs on its own, so a failed .mc1 read still lets pen 1 and the name table load.
    auto step = [](const std::function<void()>& body) {
        try {
            body();
        } catch (const std::exception&) {
            // A failing step of the template reader is skipped; the next one goes on.
        }
    };
    step([&] { ReadMc1(engine, content, name + ".mc1"); });
    // Resetting the current pen makes pen 1 apply even if it was the pen already applied.
    engine.m_Mark.m_CurrentPen = -1;
    step([&] { ApplyItemMarkParams(engine, content, 1); });
    step([&] { ReadNam(content, name + ".nam"); });
}
