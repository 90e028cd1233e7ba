#pragma once
// Small text and number operations used across the engine.
#include <array>
#include <cstdint>
#include <string>

// The four two's-complement bytes of v, least significant first.
std::array<uint8_t, 4> LongToBytes(int32_t v);
// Field n (from 0) of a text separated by U+F8F5; fewer fields give the last one, a negative n an empty text.
std::string GetField(const std::string& text, int16_t n);
// True when the path names something whose date can be read; never fails.
bool PathExists(const std::string& path);
// The name without its extension: cut at the last '.' of the file part; a name whose file part has no '.'
// stays whole (a '.' in a folder name is not an extension).
std::string RemoveFileExt(const std::string& name);
