#pragma once
// The engine-wide data of the ear-mark content, once per client thread like the rest of the engine state:
// fonts and glyph buffer, pen table, template tables, the current element and the print tables.
#include "scan_engine/strokefont.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One marking parameter set of a template, fields P0..P29 (P0 text, the others numbers of their field type).
struct PenRecord {
    std::string m_P0;
    std::array<double, 30> m_P{};
};

// One element of a name file, decoded (field numbers in comments).
struct CElementRecord {
    std::string m_Kind;              // 0, a `CellFlagConst` text
    int32_t m_Field1 = 0;            // 1
    std::string m_Content;           // 2, text or file name
    int32_t m_Flags = 0;             // 3
    float m_TemplateWidth = 0;       // 4, mm
    float m_TemplateHeight = 0;      // 5, mm
    float m_ArcDiameter = 0;         // 6, mm
    float m_ArcOffsetX = 0;          // 7, mm
    float m_ArcStartAngle = 0;       // 8, degrees
    float m_Field9 = 0;              // 9
    float m_HatchSpacing = 0;        // 10, mm; ring step of a matrix code
    float m_Field11 = 0, m_Field12 = 0;
    FontRecord m_Fonts[2];           // Chinese (14), western (15); 13, 16, 17, 18 into both
    float m_ArcOffsetY = 0;          // 19, mm; drum diameter of a plot drawing
    float m_Angle = 0;               // 20, degrees
    int32_t m_Pen = 0;               // 21
    std::string m_VariableName;      // 22
    float m_Field23 = 0, m_Field24 = 0;
};

// Element flags (field 3).
enum EElementFlag : int32_t {
    ELEMENT_ARC = 1,
    ELEMENT_ARC_INSIDE = 2,
    ELEMENT_DRUM = 8,
    ELEMENT_HATCH = 16,
    ELEMENT_ITALIC = 32,
    ELEMENT_BOLD = 64,
    ELEMENT_FILL_ONLY = 128,
    ELEMENT_ARC_COUNTER_CLOCKWISE = 256,
    ELEMENT_VERTICAL = 512,
};

struct CNameEntry {
    std::string m_Text;
    std::array<float, 5> m_Geometry{};  // x, y, width, height (mm), angle (degrees)
};

constexpr int kNameTableLast = 3000;
constexpr int kPenTableLast = 256;
constexpr int kQuadsLast = 300;
constexpr int kPrintRowsLast = 100;
constexpr int kPrintColumns = 5;
constexpr int kEarMarkBytesLast = 200;

struct CTemplateFonts {
    std::string m_First = "special_DFS";
    std::string m_Second = "special_Romans";
    float m_Height = 3, m_Width = 3, m_Spacing = 0;
};

struct CContentState {
    CStrokeFonts m_Fonts;
    CFontFileCache m_FontFiles;
    GlyphBuffer m_Glyph{};
    std::array<PenRecord, kPenTableLast + 1> m_Pens{};
    std::array<double, 74> m_SysValues{};              // S1..S73 as read from the last template
    std::array<std::array<float, 8>, kQuadsLast + 1> m_Quads{};
    CTemplateFonts m_TemplateFonts;
    std::vector<CNameEntry> m_NameTable = std::vector<CNameEntry>(kNameTableLast + 1);
    int32_t m_NameCount = 0;                           // entries 1..count hold elements
    CElementRecord m_Element;

    // Ear-mark print tables: rows 0..100 of five columns; row 0 the count.
    std::array<std::array<std::string, kPrintColumns>, kPrintRowsLast + 1> m_PrintColumns{};
    std::array<std::array<std::array<float, kPrintColumns>, 5>, kPrintRowsLast + 1> m_PrintGeometry{};
    std::array<std::array<uint8_t, kEarMarkBytesLast + 1>, kPrintRowsLast + 1> m_EarMarkBytes{};
    std::array<std::array<std::string, 2>, kPrintRowsLast + 1> m_EarMarkNumbers{};
};

// The calling thread's content data, made at its first use.
CContentState& ThreadContentState();
