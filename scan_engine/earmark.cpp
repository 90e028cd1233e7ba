/*
 * Fills the print tables from a mark template, then marks ear tags from them. SetPrintInfo sorts
 * each template element into a column (matrix code, first number, second number, text, file) and
 * writes each column's element count as text in row 0. CopyEarMarkLines stores each tag's matrix
 * bytes and number texts. MakeEarMarkData then runs MarkTag for each tag, which marks the matrix,
 * the two numbers and the file in that order and checks m_S.m_bStop between them. ResetScanState
 * and EndPrint bring positions back to their start before and after a print.
 */
#include "scan_engine/earmark.h"

#include "platform/com/bstr.h"
#include "platform/com/hostservices.h"
#include "scan_engine/enginehelpers.h"
#include "scan_engine/frmcom.h"
#include "scan_engine/pltfile.h"
#include "scan_engine/stoplook.h"
#include "scan_engine/vbruntime.h"

#include <cmath>
#include <optional>

namespace {
constexpr double kPi = 3.14159265358979;
const char* const kNoFontText = "无相应字库！";
const char* const kBoxTitle = "marking system";

// The column of an element by its kind tag; -1 when it is left out.
int ColumnOf(const CElementRecord& e, const CellFlagConst& flags)
{
    // A variable text is sorted by the number after the first three characters of its variable
    // name, e.g. a tail of "28" gives COLUMN_NUMBER1; any other number leaves the element out.
    if (e.m_Kind == flags.VariableTextFlag()) {
        std::string name = e.m_VariableName.size() > 3 ? e.m_VariableName.substr(3) : std::string();
        double number = VbVal(name);
        if (number == 28)
            return COLUMN_NUMBER1;
        if (number == 29)
            return COLUMN_NUMBER2;
        return -1;
    }
    if (e.m_Kind == flags.BarFlag())
        return COLUMN_MATRIX;
    // Plot files and bitmaps share the file column, but MarkFile draws only plot files.
    if (e.m_Kind == flags.PltFlag() || e.m_Kind == flags.BmpFlag())
        return COLUMN_FILE;
    if (e.m_Kind == flags.WordFlag())
        return COLUMN_TEXT;
    return -1;
}
}  // namespace

void CEarMark::SetPrintInfo(CEarMarkObject& object, const std::string& templateFileName)
{
    // The flags are made on the first call and reused on later calls with the same object.
    if (!object.m_pFlags)
        object.m_pFlags = std::make_unique<CellFlagConst>();
    object.m_TemplateName = RemoveFileExt(templateFileName);
    ReadMarkTemplate(m_S, m_C, object.m_TemplateName);
    // The name count and table read here come from the template just loaded.
    int32_t n = m_C.m_NameCount;
    // Indexed 1..n like the name table; slot 0 is unused and -1 marks an element left out.
    std::vector<int> columns(static_cast<size_t>(n) + 1, -1);
    std::array<int32_t, kPrintColumns> counts{};
    // This first pass only sorts and counts, so a full column throws before any print table is
    // written.
    for (int32_t i = 1; i <= n; ++i) {
        ParseElementRecord(m_C.m_NameTable[i].m_Text, m_C.m_Element);
        columns[i] = ColumnOf(m_C.m_Element, *object.m_pFlags);
        // Rows 1..kPrintRowsLast are the only rows a column has, so one element more than that
        // raises error 9.
        if (columns[i] >= 0 && ++counts[columns[i]] > kPrintRowsLast)
            throw CVbError(VBERR_SUBSCRIPT);
    }
    // Rows start at 1 because row 0 of each column holds its count.
    object.m_RowCounters.fill(1);
    for (object.m_NameIndex = 1; object.m_NameIndex <= n; ++object.m_NameIndex) {
        int k = columns[object.m_NameIndex];
        if (k < 0)
            continue;
        // Post-increment gives the row, then moves on: the third element of a column lands in row
        // 3.
        int32_t r = object.m_RowCounters[k]++;
        const CNameEntry& entry = m_C.m_NameTable[object.m_NameIndex];
        m_C.m_PrintColumns[r][k] = entry.m_Text;
        // The five geometry values are read later as x, y, width, height and angle.
        for (int j = 0; j < 5; ++j)
            m_C.m_PrintGeometry[r][j][k] = entry.m_Geometry[j];
    }
    // A counter of 3 means two elements and writes "2"; an empty column writes "0".
    for (int k = 0; k < kPrintColumns; ++k)
        m_C.m_PrintColumns[0][k] = std::to_string(object.m_RowCounters[k] - 1);
}

int32_t CEarMark::CopyEarMarkLines(SAFEARRAY* imageData, SAFEARRAY* strNumber1, SAFEARRAY* strNumber2,
                                   SAFEARRAY* arr_Size)
{
    CVbArrayView<uint8_t> sizes(arr_Size), bytes(imageData);
    CVbArrayView<BSTR> numbers1(strNumber1), numbers2(strNumber2);
    // sizes[0] is the line count and sizes[n + 1] the byte count of line n; all lines' bytes lie
    // end to end in imageData.
    int32_t lines = sizes.At(0);
    if (lines > kPrintRowsLast + 1)
        throw CVbError(VBERR_SUBSCRIPT);
    // This pass asks for every index the copy will read, so a short array fails here, before the
    // tables are cleared.
    int64_t k = 0;
    for (int32_t n = 0; n < lines; ++n) {
        int32_t c = sizes.At(n + 1);
        if (c > kEarMarkBytesLast + 1)
            throw CVbError(VBERR_SUBSCRIPT);
        // Only each line's last byte is asked for; offsets only grow, so reaching it covers the
        // bytes before it.
        if (c > 0)
            bytes.At(k + c - 1);
        k += c;
        numbers1.At(n);
        numbers2.At(n);
    }
    // Lines past `lines` are left cleared instead of keeping a previous call's data.
    for (auto& line : m_C.m_EarMarkBytes)
        line.fill(0);
    for (auto& line : m_C.m_EarMarkNumbers)
        line = {};
    k = 0;
    for (int32_t n = 0; n < lines; ++n) {
        int32_t c = sizes.At(n + 1);
        for (int32_t m = 0; m < c; ++m)
            m_C.m_EarMarkBytes[n][m] = bytes.At(k++);
        m_C.m_EarMarkNumbers[n][0] = Utf8FromBstr(numbers1.At(n));
        m_C.m_EarMarkNumbers[n][1] = Utf8FromBstr(numbers2.At(n));
    }
    return lines;
}

int32_t CEarMark::ColumnCount(int column) const
{
    // Reads the count that SetPrintInfo wrote in row 0.
    return static_cast<int32_t>(VbVal(m_C.m_PrintColumns[0][column]));
}

void CEarMark::ResetScanState()
{
    ResetPositions();
    CStopLook(m_S).StartJob();
}

void CEarMark::EndPrint()
{
    ResetPositions();
    m_S.m_bStop = 0;
}

void CEarMark::ResetPositions()
{
    // All three step markers start from now, so the next timed steps count from this reset.
    double now = m_S.m_Clock.GetTimeMicroseconds();
    m_S.m_StepMarkers = {now, now, now};
    if (m_S.m_Card.IsOpen())
        m_S.m_Card.ResetGalvoDac();
    m_S.m_CurX = m_S.m_CurY = 0;
    m_S.m_DrumPos = 0;
    m_S.m_LastCorrX = m_S.m_LastCorrY = 0;
}

bool CEarMark::MakeEarMarkData(int32_t lines)
{
    // Tags beyond the matrix-code count are not marked even if more lines were copied.
    int32_t tags = std::min(ColumnCount(COLUMN_MATRIX), lines);
    for (int32_t i = 1; i <= tags && !m_S.m_bStop; ++i)
        MarkTag(i);
    return !m_S.m_bStop;
}

void CEarMark::MarkTag(int32_t tag)
{
    // The parsed element stays in m_C.m_Element, where MarkEarTagMatrix takes its hatch spacing,
    // so it must be parsed first.
    ParseElementRecord(m_C.m_PrintColumns[tag][COLUMN_MATRIX], m_C.m_Element);
    ApplyItemMarkParams(m_S, m_C, m_C.m_Element.m_Pen);
    MarkEarTagMatrix(tag);
    // Tag 3 gets a first number only when that column holds at least three elements.
    if (ColumnCount(COLUMN_NUMBER1) >= tag && !m_S.m_bStop)
        MarkNumber(tag, COLUMN_NUMBER1);
    GetHostServices().PumpMessages();
    if (ColumnCount(COLUMN_NUMBER2) >= tag && !m_S.m_bStop)
        MarkNumber(tag, COLUMN_NUMBER2);
    GetHostServices().PumpMessages();
    if (ColumnCount(COLUMN_FILE) >= tag && !m_S.m_bStop)
        MarkFile(tag);
}

void CEarMark::MarkNumber(int32_t tag, int column)
{
    CElementRecord& e = m_C.m_Element;
    ParseElementRecord(m_C.m_PrintColumns[tag][column], e);
    // Tags count from 1 but copied lines from 0; column - 1 maps COLUMN_NUMBER1 to slot 0 and
    // COLUMN_NUMBER2 to slot 1.
    e.m_Content = m_C.m_EarMarkNumbers[tag - 1][column - 1];
    ApplyItemMarkParams(m_S, m_C, e.m_Pen);
    const auto& geometry = m_C.m_PrintGeometry[tag];
    float x = geometry[0][column], y = geometry[1][column];
    FontRecord chinese = e.m_Fonts[0], western = e.m_Fonts[1];
    // When the fonts are not found the number is skipped after the message box; the rest of the
    // tag is still marked.
    if (!m_C.m_Fonts.LookupFonts(chinese, western)) {
        GetHostServices().MessageBox(kNoFontText, kBoxTitle, EMsgBoxButtons::Ok, EMsgBoxIcon::Information);
        return;
    }
    e.m_Fonts[0] = chinese;
    e.m_Fonts[1] = western;
    // The scale is the placed size over the template's size, taking the template size as positive.
    auto sx = static_cast<float>(VbDivide(geometry[2][column], std::fabs(e.m_TemplateWidth)));
    auto sy = static_cast<float>(VbDivide(geometry[3][column], std::fabs(e.m_TemplateHeight)));
    e.m_Angle = geometry[4][column];
    std::optional<COutlineGlyphs> outlines;
    if (m_pPaths)
        outlines.emplace(m_Out, *m_pPaths, e.m_HatchSpacing);
    CTextToStrokes text(m_Out, m_C, outlines ? &*outlines : nullptr);
    // A repeat count of 0 or less marks nothing.
    for (int32_t r = 0; r < m_S.m_Mark.m_RepeatCount; ++r)
        text.TextToStrokes(x, y, sx, sy);
}

void CEarMark::MarkFile(int32_t tag)
{
    CElementRecord& e = m_C.m_Element;
    ParseElementRecord(m_C.m_PrintColumns[tag][COLUMN_FILE], e);
    ApplyItemMarkParams(m_S, m_C, e.m_Pen);
    const auto& geometry = m_C.m_PrintGeometry[tag];
    // The angle is rounded to whole degrees before radians: 90.4 gives 90, so c = 0 and s = 1.
    double a = VbCLng(geometry[4][COLUMN_FILE]) * kPi / 180.0;
    double S = m_Out.DataScale();
    CPltPlacement at;
    at.x0 = geometry[0][COLUMN_FILE];
    at.y0 = geometry[1][COLUMN_FILE];
    // Unlike MarkNumber, the scale here includes the data scale and the template size keeps its
    // sign.
    at.kx = static_cast<float>(VbDivide(geometry[2][COLUMN_FILE] * S, e.m_TemplateWidth));
    at.ky = static_cast<float>(VbDivide(geometry[3][COLUMN_FILE] * S, e.m_TemplateHeight));
    at.c = static_cast<float>(std::cos(a));
    at.s = static_cast<float>(std::sin(a));
    for (int32_t r = 0; r < m_S.m_Mark.m_RepeatCount; ++r) {
        // A bitmap element runs the loop but draws nothing.
        if (e.m_Kind != m_Flags.PltFlag())
            continue;
        CPltFileReader(m_Out, e, m_S.m_Sys.m_DrumStepsPerRev, m_S.m_Mark.m_DrumPlacementWait).ReadPltFile(e.m_Content, at);
    }
}

void CEarMark::MoveFromCurrent(float x, float y) { m_Out.MoveMarkTo(m_Out.CurrentX(), m_Out.CurrentY(), x, y); }

void CEarMark::MarkEarTagMatrix(int32_t line)
{
    // Only rows 1..kPrintRowsLast exist in the print geometry.
    if (line < 1 || line > kPrintRowsLast)
        throw CVbError(VBERR_SUBSCRIPT);
    const auto& geometry = m_C.m_PrintGeometry[line];
    float x = geometry[0][COLUMN_MATRIX], y = geometry[1][COLUMN_MATRIX];
    float w = geometry[2][COLUMN_MATRIX], h = geometry[3][COLUMN_MATRIX];
    float cw = w / 16, ch = h / 16;
    float s = m_C.m_Element.m_HatchSpacing;
    // The number of inset squares per cell: cell width 1.6 and spacing 0.2 give 1.6 / 0.2 / 2 = 4,
    // so q runs 0..4 and draws five squares.
    int32_t rings = static_cast<int32_t>(std::floor(VbDivide(VbDivide(cw, s), 2)));
    // Three frames, each one spacing further out, with a jump to the corner before the pen goes
    // down.
    for (int k = 0; k < 3; ++k) {
        float d = s * static_cast<float>(k);
        MoveFromCurrent(x - d, y - d);
        m_Out.SetPen(1);
        MoveFromCurrent(x + w + d, m_Out.CurrentY());
        MoveFromCurrent(m_Out.CurrentX(), y + h + d);
        MoveFromCurrent(x - d, m_Out.CurrentY());
        MoveFromCurrent(m_Out.CurrentX(), y - d);
        m_Out.SetPen(0);
    }
    // 32 bytes per tag: two per row of 16 cells, the most significant bit leftmost.
    const auto& bytes = m_C.m_EarMarkBytes[line - 1];
    for (int r = 0; r < 16; ++r)
        for (int b = 0; b < 2; ++b)
            for (int t = 0; t < 8; ++t) {
                if (!(bytes[2 * r + b] & (0x80 >> t)))
                    continue;
                // 15 - r puts row 0 at the highest y.
                float px = x + cw * static_cast<float>(8 * b + t), py = y + ch * static_cast<float>(15 - r);
                // Squares inset by one spacing each fill the cell from its edge inward.
                for (int32_t q = 0; q <= rings; ++q) {
                    float e = s * static_cast<float>(q);
                    MoveFromCurrent(px + e, py + e);
                    m_Out.SetPen(1);
                    MoveFromCurrent(px + cw - e, py + e);
                    MoveFromCurrent(px + cw - e, py + ch - e);
                    MoveFromCurrent(px + e, py + ch - e);
                    MoveFromCurrent(px + e, py + e);
                    m_Out.SetPen(0);
                }
            }
}
