#pragma once
// The program folder and whole-file writes: the two file services every library of the program shares.
#include <cstdint>
#include <string>
#include <vector>

// The program folder: the executable's folder unless a test points it elsewhere (no trailing '/').
std::string GetProgramDir();
void SetProgramDir(const std::string& dir);

// Writes a temporary file beside `path` and renames it over the old one, creating missing folders;
// on failure the old file is untouched and false is returned.
bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes);

// Appends the lines of a GBK text file in UTF-8, without their line ends; a missing file adds nothing.
void ReadTextFileLines(const std::string& path, std::vector<std::string>& lines);
