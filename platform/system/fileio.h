#pragma once
// The program folder and whole-file writes: the two file services every library of the program shares.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The program folder: the executable's folder unless a test points it elsewhere (no trailing '/').
std::string GetProgramDir();
void SetProgramDir(const std::string& dir);

// Who may read a file that a write makes: everyone the umask allows (a file that exists keeps its own mode), or
// only the owner (user accounts and their passwords: 0600, whatever mode the old file had).
enum class EFileAccess { kShared, kPrivate };

// Writes a temporary file beside `path`, syncs it, renames it over the old one and syncs the folder (creating
// missing folders): after a crash or power cut the file holds the old bytes or the new ones. On failure the old
// file is untouched and false is returned. A shared file keeps the old one's mode; one new to the folder gets
// 0666 less the umask. The temporary file (`path` + ".tmp" + 16 hex digits) has a name no one can guess, is
// created exclusively, never through a link, and is locked while it is written; temporary files of `path` that
// no write holds, left by a save that was killed, are removed first.
bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                     EFileAccess access = EFileAccess::kShared);
// Fills the next part of a file into `chunk` (empty on entry); returns false once this part is the last.
using FileChunkSource = std::function<bool(std::vector<uint8_t>& chunk)>;
// The same, with the file's bytes produced part by part, so that a large file needs no buffer of its size.
bool WriteFileAtomic(const std::string& path, const FileChunkSource& source);
// Fills the file's first bytes (`head` holds as many on entry) once every part is written; false fails the write.
using FileHeadSource = std::function<bool(std::vector<uint8_t>& head)>;
// The same, for a file whose first `headSize` bytes depend on the parts after them (a count of its records):
// the parts are written after room for them, then `head` fills the room.
bool WriteFileAtomic(const std::string& path, size_t headSize, const FileChunkSource& source,
                     const FileHeadSource& head);

// Appends the lines of a GBK text file in UTF-8, without their line ends; false, adding nothing, when the file
// could not be opened (a missing file among them).
bool ReadTextFileLines(const std::string& path, std::vector<std::string>& lines);
