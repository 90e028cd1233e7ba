#pragma once
// Single-line stroke fonts: the font table that maps font names to files in the engine's font folder, the
// resolution of an element's two fonts, and the readers that turn one glyph of a `.sl` file (or of a
// dot-matrix font) into the glyph buffer.
//
// `.sl` file: no header, little-endian. Slot s has a 3-byte entry P at offset 3 s (0: absent; else the glyph's
// shape bytes start at offset P - 1). Shape codes: 0 end, 1 pen down, 2 pen up, 3/4/7 one skipped operand,
// 5/6 nothing, 8 dx dy, 9 dx dy pairs up to 0 0, 12 three skipped operands, any other a vector
// (length = high nibble, direction = low nibble).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The glyph of the character being handled. Byte 0 kind (1 stroke stream, 0 bitmap, 2 system font, 4 outline
// font file), 1 design width, 2 design height, 3-4 stream length (LE, end code included), 5 on the stream:
// 0 end, 1 pen down, 2 pen up, 8 dx dy, 9 dx dy pairs closed by 0 0 (signed bytes, font units, y up).
constexpr int kGlyphBufferLast = 4096;
using GlyphBuffer = std::array<uint8_t, kGlyphBufferLast + 1>;

enum EGlyphKind : uint8_t { GLYPH_BITMAP = 0, GLYPH_STROKE = 1, GLYPH_SYSTEM = 2, GLYPH_OUTLINE_FILE = 4 };
// Font kinds of a `FontRecord`.
enum EFontKind : int16_t {
    FONT_OUTLINE_FILE = -1,
    FONT_SYSTEM = 0,
    FONT_BITMAP_A = 1,
    FONT_DOUBLE_BYTE = 2,
    FONT_BITMAP_B = 4,
    FONT_SINGLE_BYTE = 8,
};

struct FontRecord {
    int16_t Found = 0;          // 0 / -1
    std::string Name;
    std::string Path;           // empty for a system font
    int16_t Kind = 0;
    int16_t DesignHeight = 0;   // font units
    int16_t DesignWidth = 0;
    int16_t FirstZone = 0;      // GB2312 row of slot 0
    int16_t Extra16 = 0;        // table column 6, read by nothing
    int32_t Extra32 = 0;        // table column 7, read by nothing
    float Height = 0;           // mm
    float Width = 0;            // mm
    float Spacing = 0;          // mm
    int16_t Flag = 0;
};

struct CFontTableRow {
    std::string m_Name;
    std::string m_File;
    int16_t m_Kind;
    int16_t m_Height;
    int16_t m_Width;
    int16_t m_FirstZone;
    int16_t m_Extra16;
    int32_t m_Extra32;
};

class CStrokeFonts {
public:
    // The font folder is `engineFolder` + "/font/"; the table gets its 60 rows.
    void InitFontTable(const std::string& engineFolder);
    bool HasTable() const { return !m_Table.empty(); }
    const std::vector<CFontTableRow>& Table() const { return m_Table; }
    const std::string& FontFolder() const { return m_Folder; }

    // Resolves both records (Chinese first): a table row whose file exists, else a file of that name in the
    // font folder (kind -1), else a system face name (kind 0). False when a name matched table rows none of
    // whose files exists. Error 9 before `InitFontTable`.
    bool LookupFonts(FontRecord& chinese, FontRecord& western) const;

private:
    std::string m_Folder;
    std::vector<CFontTableRow> m_Table;
};

// Fills `glyph` with the stroke stream of slot (zone - firstZone) x 94 + cell - 1 of the `.sl` file. A negative
// slot, an index entry past the file's end or 0, or a missing file give the end code alone; shape bytes past
// the file's end read as the end code. A stream longer than the buffer: error 9 (the buffer keeps what was
// written).
void ReadStrokeGlyph(int32_t zone, int32_t cell, const std::string& path, int16_t designWidth, int16_t designHeight,
                     int16_t firstZone, GlyphBuffer& glyph);
// The same on the font file's bytes (null: no file).
void ReadStrokeGlyph(int32_t zone, int32_t cell, const std::string* fontBytes, int16_t designWidth,
                     int16_t designHeight, int16_t firstZone, GlyphBuffer& glyph);

// Font files read once and kept while their size, inode and modification time stay the same.
class CFontFileCache {
public:
    // Null when the file cannot be read.
    std::shared_ptr<const std::string> Bytes(const std::string& path);

private:
    struct CEntry {
        std::shared_ptr<const std::string> m_pBytes;
        int64_t m_Size = 0;
        uint64_t m_Inode = 0;
        int64_t m_ModifiedNs = 0;
    };
    std::map<std::string, CEntry> m_Entries;
};

// Fills `glyph` with the w x h bitmap of (zone, cell) of a headerless dot-matrix font.
void ReadBitmapGlyph(int32_t zone, int32_t cell, const std::string& path, int16_t designWidth, int16_t designHeight,
                     int16_t firstZone, GlyphBuffer& glyph);

// Rounded displacement of a vector shape byte (length = high nibble, direction = low nibble).
std::array<int, 2> StrokeVectorStep(uint8_t code);
