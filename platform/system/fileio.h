#pragma once
// The program folder and whole-file writes: the two file services every library of the program shares.
#include <cstdint>
#include <string>
#include <vector>

// The program folder: the executable's folder unless a test points it elsewhere (no trailing '/').
std::string GetProgramDir();
void SetProgramDir(const std::string& dir);

// Writes a temporary file beside `path`, syncs it, renames it over the old one and syncs the folder (creating
// missing folders): after a crash or power cut the file holds the old bytes or the new ones. On failure the old
// file is untouched and false is returned.
bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes);

// Appends the lines of a GBK text file in UTF-8, without their line ends; a missing file adds nothing.
void ReadTextFileLines(const std::string& path, std::vector<std::string>& lines);
