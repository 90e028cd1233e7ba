/*
 * Builds the stroke-font table from a fixed row list, resolves an element's Chinese and Western
 * font records against it, and fills the glyph buffer from font files. A `.sl` glyph goes from its
 * slot's index entry through TranslateShapes into a writer that refuses bytes past the buffer,
 * while reads past the file yield the end code. The cache keeps each path's bytes until its size,
 * inode or modification time changes.
 */
#include "scan_engine/strokefont.h"

#include "scan_engine/enginehelpers.h"
#include "scan_engine/vbruntime.h"

#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace {
struct CRowSource {
    const char* name;
    const char* file;
    int16_t size;
    int16_t zone;
};

// Rows from index 43 (special_Complex) on are single-byte fonts, and the 43 before them are
// double-byte. Some names occur twice; LookupFonts takes the first such row whose file exists.
constexpr int kFirstWesternRow = 43;
const CRowSource kRows[] = {
    {"special_BS", "xc26.sl", 128, 1},      {"special_DH", "xc30.sl", 128, 1},
    {"special_DS", "xc29.sl", 128, 1},      {"special_DZY", "xc16.sl", 128, 1},
    {"special_DX", "xc01.sl", 16, 1},       {"special_DFS", "hz128f.sl", 128, 16},
    {"special_DXS", "xc02.sl", 90, 1},      {"special_DS1", "hz16s.sl", 16, 16},
    {"special_DS2", "hz16s1.sl", 16, 16},   {"special_FCH", "xc56.sl", 128, 1},
    {"special_FFS", "xc60.sl", 128, 1},     {"special_FH", "xc63.sl", 128, 1},
    {"special_FF", "xc52.sl", 128, 1},      {"special_FK", "xc62.sl", 128, 1},
    {"special_FDB", "xc53.sl", 128, 1},     {"special_FS", "xc61.sl", 128, 1},
    {"special_FW", "xc57.sl", 128, 1},      {"special_FXH", "xc59.sl", 128, 1},
    {"special_FXY", "xc54.sl", 128, 1},     {"special_FYX", "xc58.sl", 128, 1},
    {"special_FZY", "xc55.sl", 128, 1},     {"special_FZY", "xc51.sl", 128, 1},
    {"special_FST", "xc25.sl", 128, 1},     {"special_GBDS", "gbcbig.sl", 96, 1},
    {"special_HT", "xc24.sl", 128, 1},      {"special_JMXY", "xc12.sl", 128, 1},
    {"special_KT", "xc23.sl", 128, 1},      {"special_DB", "xc15.sl", 128, 1},
    {"special_DS", "xc19.sl", 128, 1},      {"special_MXS", "xc28.sl", 128, 1},
    {"special_SFS", "xc93.sl", 64, 1},      {"special_SHT", "xc92.sl", 64, 1},
    {"special_SKT", "xc91.sl", 64, 1},      {"special_SST", "xc90.sl", 64, 1},
    {"special_STI", "xc20.sl", 128, 1},     {"special_ST", "xc11.sl", 128, 1},
    {"special_WB", "xc13.sl", 128, 1},      {"special_XY", "xc17.sl", 128, 1},
    {"special_XST", "xc21.sl", 128, 1},     {"special_XST", "xc22.sl", 128, 1},
    {"special_XK", "xc18.sl", 128, 1},      {"special_YT", "xc27.sl", 128, 1},
    {"special_ZY", "xc14.sl", 128, 1},      {"special_Complex", "Complex.sl", 24, 1},
    {"special_Gbeitc", "Gbeitc.sl", 40, 1}, {"special_Gothice", "Gothice.sl", 24, 1},
    {"special_Gothicg", "Gothicg.sl", 24, 1}, {"special_Gothici", "Gothici.sl", 24, 1},
    {"special_Greekc", "Greekc.sl", 24, 1}, {"special_Greeks", "Greeks.sl", 24, 1},
    {"special_Italic", "Italic.sl", 24, 1}, {"special_Italicc", "Italicc.sl", 24, 1},
    {"special_Italict", "Italict.sl", 24, 1}, {"special_Monotxt", "monotxt.sl", 8, 1},
    {"special_Romanc", "romanc.sl", 24, 1}, {"special_Romand", "romand.sl", 24, 1},
    {"special_Romans", "romans.sl", 24, 1}, {"special_Romant", "romant.sl", 24, 1},
    {"special_Scriptc", "Scriptc.sl", 24, 1}, {"special_Scripts", "Scripts.sl", 24, 1},
};

// Sequential byte reads from a position of the file's bytes; bytes past the end read as 0.
class CShapeReader {
public:
    CShapeReader(const std::string& bytes, int64_t start) : m_Bytes(bytes), m_Pos(start) {}
    uint8_t Next()
    {
        // An out-of-range read still advances and yields 0, the end code, so translating a glyph
        // that runs off the file stops there.
        if (m_Pos < 0 || m_Pos >= static_cast<int64_t>(m_Bytes.size())) {
            ++m_Pos;
            return 0;
        }
        return static_cast<uint8_t>(m_Bytes[static_cast<size_t>(m_Pos++)]);
    }

private:
    const std::string& m_Bytes;
    int64_t m_Pos;
};

std::string ReadWholeFile(const std::string& path, bool& bFound)
{
    std::ifstream file(path, std::ios::binary);
    // bFound tells a file that could not be opened from an empty one; the stroke reader and the
    // cache treat the first as no font.
    bFound = static_cast<bool>(file);
    return bFound ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string();
}

// Writes the stroke stream from byte 5 on; error 9 past the buffer's end.
class CStreamWriter {
public:
    explicit CStreamWriter(GlyphBuffer& glyph) : m_Glyph(glyph) {}
    void Put(uint8_t b)
    {
        // Offsets 5 to 4096 hold 4092 stream bytes; a Put after the last of them throws error 9.
        if (m_Pos > kGlyphBufferLast)
            throw CVbError(VBERR_SUBSCRIPT);
        m_Glyph[m_Pos++] = b;
    }
    void Finish()
    {
        // The length counts every byte from offset 5, the end code included: a glyph of the end
        // code alone has length 1.
        int length = m_Pos - 5;
        m_Glyph[3] = static_cast<uint8_t>(length & 0xFF);
        m_Glyph[4] = static_cast<uint8_t>(length >> 8);
    }

private:
    GlyphBuffer& m_Glyph;
    int m_Pos = 5;
};

int32_t ReadIndexEntry(const std::string& bytes, int64_t slot)
{
    // Slot s occupies offsets 3s to 3s+2, and an entry not wholly inside the file reads as 0
    // (absent), so slot 2 needs at least 9 bytes.
    if (slot * 3 + 3 > static_cast<int64_t>(bytes.size()))
        return 0;
    auto b = [&](int64_t i) { return static_cast<int32_t>(static_cast<uint8_t>(bytes[static_cast<size_t>(i)])); };
    return b(slot * 3) | (b(slot * 3 + 1) << 8) | (b(slot * 3 + 2) << 16);
}

void TranslateShapes(CShapeReader& shapes, CStreamWriter& out)
{
    // Codes 0, 1, 2, 8 and 9 are copied with their operands, codes 3 to 7 and 12 are dropped with
    // theirs, and any other code becomes an 8 move of its vector step.
    for (;;) {
        uint8_t code = shapes.Next();
        switch (code) {
        case 0:
            out.Put(0);
            return;
        case 1:
        case 2:
            out.Put(code);
            break;
        case 3:
        case 4:
        case 7:
            shapes.Next();
            break;
        case 5:
        case 6:
            break;
        case 12:
            shapes.Next();
            shapes.Next();
            shapes.Next();
            break;
        case 8:
            out.Put(8);
            out.Put(shapes.Next());
            out.Put(shapes.Next());
            break;
        case 9:
            out.Put(9);
            for (;;) {
                uint8_t dx = shapes.Next();
                uint8_t dy = shapes.Next();
                if (dx == 0 && dy == 0)
                    break;
                out.Put(dx);
                out.Put(dy);
            }
            out.Put(0);
            out.Put(0);
            break;
        default: {
            // Negative steps are written as two's-complement bytes, -1 as 0xFF.
            std::array<int, 2> step = StrokeVectorStep(code);
            out.Put(8);
            out.Put(static_cast<uint8_t>(step[0] & 0xFF));
            out.Put(static_cast<uint8_t>(step[1] & 0xFF));
            break;
        }
        }
    }
}
}  // namespace

std::array<int, 2> StrokeVectorStep(uint8_t code)
{
    static const double kDx[16] = {1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1, -1, -0.5, 0, 0.5, 1, 1};
    int length = code >> 4;
    int d = code & 0x0F;
    // The y table is the x table four directions on: direction 0 gives (length, 0) and direction 4
    // gives (0, length).
    int dy = (d + 12) % 16;  // DY[d] = DX[(d - 4) mod 16]
    // Rounding is half to even, so code 0x13 (length 1, direction 3) gives dx round(0.5) = 0 and
    // dy 1.
    return {static_cast<int>(VbRoundHalfEven(length * kDx[d])), static_cast<int>(VbRoundHalfEven(length * kDx[dy]))};
}

void CStrokeFonts::InitFontTable(const std::string& engineFolder)
{
    m_Folder = engineFolder + "/font/";
    // Clearing first makes a second call rebuild the 60 rows instead of appending to them.
    m_Table.clear();
    int row = 0;
    for (const CRowSource& src : kRows) {
        bool bWestern = row++ >= kFirstWesternRow;
        m_Table.push_back({src.name, src.file, static_cast<int16_t>(bWestern ? FONT_SINGLE_BYTE : FONT_DOUBLE_BYTE),
                           src.size, src.size, src.zone, static_cast<int16_t>(bWestern ? 2 : 87), bWestern ? 256 : 0});
    }
}

bool CStrokeFonts::LookupFonts(FontRecord& chinese, FontRecord& western) const
{
    if (m_Table.empty())
        throw CVbError(VBERR_SUBSCRIPT);
    bool bResolved[2] = {false, false};
    FontRecord* records[2] = {&chinese, &western};
    for (int r = 0; r < 2; ++r) {
        FontRecord& rec = *records[r];
        // Found tells this lookup's table match only: a record that an earlier element's lookup resolved
        // would otherwise keep a system face from resolving.
        rec.Found = 0;
        for (const CFontTableRow& row : m_Table) {
            // Each matching row overwrites the record and sets Found; only a row whose file exists
            // ends the search. If no matching row's file exists, the record keeps the last match's
            // values with Found -1, the second pass skips it and the result is false.
            if (row.m_Name != rec.Name)
                continue;
            rec.Kind = row.m_Kind;
            rec.DesignHeight = row.m_Height;
            rec.DesignWidth = row.m_Width;
            rec.FirstZone = row.m_FirstZone;
            rec.Extra16 = row.m_Extra16;
            rec.Extra32 = row.m_Extra32;
            rec.Path = m_Folder + row.m_File;
            rec.Found = -1;
            if (PathExists(rec.Path)) {
                bResolved[r] = true;
                break;
            }
        }
    }
    for (int r = 0; r < 2; ++r) {
        FontRecord& rec = *records[r];
        if (bResolved[r] || rec.Found)
            continue;
        // Reached only when no table row has the name: an existing file of that name becomes an
        // outline font. Anything else, an empty name included, becomes a system face with no path
        // and Found 0.
        if (!rec.Name.empty() && PathExists(m_Folder + rec.Name)) {
            rec.Kind = FONT_OUTLINE_FILE;
            rec.Path = m_Folder + rec.Name;
            rec.Found = -1;
        } else {
            rec.Kind = FONT_SYSTEM;
            rec.Path.clear();
        }
        bResolved[r] = true;
    }
    return bResolved[0] && bResolved[1];
}

void ReadStrokeGlyph(int32_t zone, int32_t cell, const std::string* fontBytes, int16_t designWidth,
                     int16_t designHeight, int16_t firstZone, GlyphBuffer& glyph)
{
    glyph[0] = GLYPH_STROKE;
    glyph[1] = static_cast<uint8_t>(designWidth);
    glyph[2] = static_cast<uint8_t>(designHeight);
    CStreamWriter out(glyph);
    // There are 94 cells per zone, counted from firstZone, and cells start at 1: zone 17, cell 5
    // with firstZone 16 is slot 94 + 4 = 98.
    int64_t slot = (static_cast<int64_t>(zone) - firstZone) * 94 + cell - 1;
    int32_t entry = (slot < 0 || !fontBytes) ? 0 : ReadIndexEntry(*fontBytes, slot);
    if (entry == 0) {
        out.Put(0);
        out.Finish();
        return;
    }
    // Entries are one-based so that 0 can mean absent; entry P starts at offset P - 1.
    CShapeReader shapes(*fontBytes, entry - 1);
    try {
        TranslateShapes(shapes, out);
    } catch (const CVbError&) {
        out.Finish();
        throw;
    }
    out.Finish();
}

void ReadStrokeGlyph(int32_t zone, int32_t cell, const std::string& path, int16_t designWidth, int16_t designHeight,
                     int16_t firstZone, GlyphBuffer& glyph)
{
    bool bFound = false;
    std::string bytes = ReadWholeFile(path, bFound);
    ReadStrokeGlyph(zone, cell, bFound ? &bytes : nullptr, designWidth, designHeight, firstZone, glyph);
}

std::shared_ptr<const std::string> CFontFileCache::Bytes(const std::string& path)
{
    struct stat st {};
    // An empty path, or one that stat cannot read, returns null before any map entry is made.
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return nullptr;
    CEntry& entry = m_Entries[path];
    if (!entry.m_pBytes || entry.m_Size != st.st_size || entry.m_Inode != st.st_ino ||
        entry.m_ModifiedNs != st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec) {
        bool bFound = false;
        auto bytes = std::make_shared<const std::string>(ReadWholeFile(path, bFound));
        // operator[] inserted an empty entry above; a failed read leaves it empty, so the next
        // call reads again.
        if (!bFound)
            return nullptr;
        entry = {bytes, st.st_size, st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
    // Shared bytes stay valid for a caller after a later reload replaces the entry.
    return entry.m_pBytes;
}

void ReadBitmapGlyph(int32_t zone, int32_t cell, const std::string& path, int16_t designWidth, int16_t designHeight,
                     int16_t firstZone, GlyphBuffer& glyph)
{
    // A 16 x 16 font gives 2 bytes per row and 32 per glyph, so slot s starts at offset 32 s.
    int rowBytes = designWidth / 8;
    int size = designWidth * designHeight / 8;
    glyph[0] = GLYPH_BITMAP;
    glyph[1] = static_cast<uint8_t>(designWidth);
    glyph[2] = static_cast<uint8_t>(designHeight);
    glyph[3] = static_cast<uint8_t>(size & 0xFF);
    glyph[4] = static_cast<uint8_t>((size >> 8) & 0xFF);
    int64_t start = ((static_cast<int64_t>(zone) - firstZone) * 94 + cell - 1) * size;
    if (start < 0) {
        // A negative slot yields zero length and no bitmap bytes.
        glyph[3] = glyph[4] = 0;
        return;
    }
    // The cell must fit offsets 5 to 4096, which allows at most 4092 bytes.
    if (5 + static_cast<int64_t>(size) - 1 > kGlyphBufferLast)
        throw CVbError(VBERR_SUBSCRIPT);
    bool bFound = false;
    // A missing file reads as empty, so every bitmap byte becomes 0.
    std::string content = ReadWholeFile(path, bFound);
    CShapeReader bytes(content, start);
    for (int r = 0; r < designHeight; ++r)
        for (int b = 0; b < rowBytes; ++b)
            glyph[5 + r * rowBytes + b] = bytes.Next();
}
