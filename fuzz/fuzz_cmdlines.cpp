// Fuzz target: command lines ("CmdName[CMD_PLATFORM_MOVE] Par1[TO_WORK_PT]"), one a line of the input, built
// into the global command list as a run builds them (nothing runs), then the list emptied.
#include "flows/workcmd.h"
#include "flows/workcmdinvoker.h"
#include "fuzz/fuzzinput.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzProgramDir();
    std::vector<std::string> lines;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t begin = 0; begin <= text.size();) {
        const size_t end = std::min(text.find('\n', begin), text.size());
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    CWorkCmdInvoker().BuildCmdList(lines);
    GetWorkCmdList().clear();
    return 0;
}
