// Fuzz target: a print template, `.mc1` and `.nam`, loaded into fresh engine and content state. The first two
// bytes of the input (little-endian, modulo what follows) give the length of the `.mc1` part; the rest is the
// `.nam` file.
#include "fuzz/fuzzfile.h"
#include "scan_engine/marktemplate.h"
#include "scan_engine/vbruntime.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t rest = size - 2;
    const size_t mc1Size = rest == 0 ? 0 : (data[0] | (data[1] << 8)) % (rest + 1);
    WriteFuzzFile("tpl.mc1", data + 2, mc1Size);
    WriteFuzzFile("tpl.nam", data + 2 + mc1Size, rest - mc1Size);
    CEngineState engine;
    CContentState content;
    try {
        ReadMarkTemplate(engine, content, FuzzTempDir() + "/tpl");
    } catch (const CVbError&) {
        // The engine's own errors (a pen outside the table) end the load as they end a call.
    }
    return 0;
}
