// Fuzz target: a shape model file (CatchTemp.shm) read and searched for on a small image.
#include "fuzz/fuzzfile.h"
#include "fuzz/fuzzimage.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzFile("CatchTemp.shm", data, size);
    std::unique_ptr<CExtShapeMode> model(CExtShapeMode::CreateShapeModeFromFile(path.c_str()));
    if (!model)
        return 0;
    double row = 0, col = 0, angle = 0, scale = 0, score = 0;
    find_scaled_shape_model(FuzzSearchImage(), model.get(), 9, &row, &col, &angle, &scale, &score, 0.5, 0, 2);
    return 0;
}
