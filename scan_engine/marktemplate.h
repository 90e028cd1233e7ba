#pragma once
// Print templates: `<name>.mc1` (pens, system values, correction quadrilaterals, default fonts) and
// `<name>.nam` (the element list), the decoding of one element record, the element kind tags, and the
// loading of a template pen into the marking parameters.
//
// `.mc1`: GBK text, values ended by a comma or a line end, strings optionally in double quotes, booleans
// #TRUE#/#FALSE#. Header "Korvat Mark File Ver1.0"; 256 x 30 pen values; 68 system values; quadrilateral
// count q; 8 q corner values; 5 font values; 1 ignored value; S9 S11 S10 S12 S8.
// `.nam`: GBK lines: the element count, then per element its record (25 fields separated by the byte 0xFF)
// and five geometry lines.
#include "scan_engine/contentstate.h"
#include "scan_engine/enginestate.h"

#include <string>

// Element kind tags.
class CellFlagConst {
public:
    std::string AddFlag() const { return "volatile number"; }
    std::string FixDrawFlag() const { return "standard plot"; }
    std::string VariableTextFlag1() const { return "Variable Text1"; }
    std::string VariableTextFlag2() const { return "Variable Text2"; }
    std::string VariableTextFlag() const { return "Variable Text"; }
    std::string BmpFlag() const { return "bmp file"; }
    std::string DateFlag() const { return "Date"; }
    std::string TimeFlag() const { return "Time"; }
    std::string VinFlag() const { return "vin"; }
    std::string WordFlag() const { return "TEXT"; }
    std::string PltFlag() const { return "plt file"; }
    std::string BarFlag() const { return "Barcode"; }
};

// Loads `name`.mc1 and `name`.nam. Nothing is reported: a missing file, an unreadable value, a pen's settle
// factor outside 0..100 ms or a data scale (S40) not above zero leaves the previous values; a wrong header skips
// the rest of the .mc1. Pen 1 becomes the active marking parameters.
void ReadMarkTemplate(CEngineState& engine, CContentState& content, const std::string& name);

// Decodes a record (UTF-8, fields separated by U+F8F5) into `element`; numbers by their leading number.
void ParseElementRecord(const std::string& record, CElementRecord& element);

// Pen k of the pen table into the marking parameters and the card (nothing when k is the current pen);
// error 9 outside 0..256.
void ApplyItemMarkParams(CEngineState& engine, const CContentState& content, int32_t k);

// A GBK name-file line in UTF-8, its 0xFF separators as U+F8F5.
std::string NameLineToUtf8(const std::string& gbk);
