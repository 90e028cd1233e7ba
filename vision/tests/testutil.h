// Helpers of the vision library's tests: temporary folders, regions from run lists, pixel sets.
#pragma once

#include "lumivex.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace lvxtest {

// A fresh folder under the system's temporary folder, removed with everything in it at the end of the test.
class CTempDir {
public:
    CTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumivex-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_Path = pattern;
    }
    ~CTempDir() { std::filesystem::remove_all(m_Path); }
    std::string File(const std::string& name) const { return (m_Path / name).string(); }
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

inline std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t U32At(const std::vector<unsigned char>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

using RunList = std::vector<std::tuple<int, int, int>>;  // (row, first, last)

// A region holding exactly these runs, in this order (through the record constructor).
inline CExtRegion RegionOf(const RunList& runs)
{
    std::vector<RegionRun> array;
    for (auto [row, first, last] : runs)
        array.push_back(RegionRun{static_cast<int16_t>(row), static_cast<int16_t>(first), static_cast<int16_t>(last)});
    Hrlregion record{};
    record.run_count = static_cast<int32_t>(array.size());
    record.capacity = record.run_count;
    record.runs = array.data();
    return CExtRegion(record);
}

inline RunList RunsOf(const CExtRegion& region)
{
    RunList out;
    const Hrlregion* record = region.GetRL();
    for (int i = 0; record && i < record->run_count; ++i)
        out.emplace_back(record->runs[i].row, record->runs[i].first, record->runs[i].last);
    return out;
}

using PixelSet = std::set<std::pair<int, int>>;  // (row, column)

inline PixelSet PixelsOf(const CExtRegion& region)
{
    PixelSet out;
    for (auto [row, first, last] : RunsOf(region))
        for (int c = first; c <= last; ++c)
            out.emplace(row, c);
    return out;
}

// Owns what an operator hands out through a CExtRegion** or CImg** output.
template <typename T>
struct COut {
    T* p = nullptr;
    ~COut() { delete p; }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
};

inline std::unique_ptr<CImg> GreyImage(int width, int height, const std::vector<unsigned char>& pixels)
{
    std::unique_ptr<CImg> image(create_image(nullptr));
    image->CreateFromGrayBuffer(pixels.data(), height, width);
    return image;
}

}  // namespace lvxtest
