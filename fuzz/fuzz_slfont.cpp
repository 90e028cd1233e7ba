// Fuzz target: a `.sl` stroke font's glyph streams read for slots across its index (both the file and the
// in-memory form), each stream walked as the text-to-strokes step walks it.
#include "fuzz/fuzzfile.h"
#include "scan_engine/strokefont.h"
#include "scan_engine/vbruntime.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzFile("in.sl", data, size);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    GlyphBuffer glyph{};
    for (int32_t zone : {16, 17, 40})
        for (int32_t cell : {1, 2, 47, 94}) {
            try {
                ReadStrokeGlyph(zone, cell, &bytes, 24, 24, 16, glyph);
                ReadStrokeGlyph(zone, cell, path, 24, 24, 16, glyph);
            } catch (const CVbError&) {
                // A stream longer than the glyph buffer: the engine's own error.
            }
            for (size_t i = 0; i < glyph.size() && glyph[i] != 0; ++i)
                StrokeVectorStep(glyph[i]);
        }
    return 0;
}
