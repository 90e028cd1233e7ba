// Fuzz target: an NCC model file read and searched for on a small image.
#include "fuzz/fuzzfile.h"
#include "fuzz/fuzzimage.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzFile("in.ncm", data, size);
    std::unique_ptr<CExtNCCMode> model(CExtNCCMode::CreateNCCModeFromFile(path.c_str()));
    if (!model)
        return 0;
    double rows[2], cols[2], angles[2], scores[2];
    int count = 2;
    find_NCC_model(FuzzSearchImage(), model.get(), 9, rows, cols, angles, scores, &count, 0, 0, 0, nullptr);
    return 0;
}
