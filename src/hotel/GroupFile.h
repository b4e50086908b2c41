// The description files of the room groups: "Group%02.2d.txt" in the data
// folder, one per group number, holding the group's description as one line
// without a line end.
//
// Reading takes the first line: at most 254 bytes, the line feed and a
// carriage return before it removed, a NUL ending it early. Writing is
// offered for groups 1 to 32 only; the text goes to a temporary file in the
// same folder which then replaces the old file, so a failed write keeps the
// old description whole and names the file that could not be written.
//
// Threading: free functions without shared state; any thread, but two
// writers of the same group race like any two writers of one file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zy {

// Groups whose description file the phone writes.
inline constexpr int kFirstGroupFile = 1;
inline constexpr int kLastGroupFile = 32;
// The longest description read back, in bytes.
inline constexpr std::size_t kGroupFileDescriptionMax = 254;

// Message naming a description file that could not be written (%1: path).
inline constexpr int kStrGroupFileUnwritable = 61970;

// "Group07.txt" for 7 (at least two digits; any group number >= 0).
std::string GroupFileName(int group);
// `folder` / GroupFileName(group); an empty folder means the working folder.
std::filesystem::path GroupFilePath(const std::filesystem::path& folder, int group);

// Whether the phone writes a description file for `group`.
constexpr bool IsGroupWithFile(int group) {
  return group >= kFirstGroupFile && group <= kLastGroupFile;
}

// The description held by the bytes of a description file: the first line,
// cut at a NUL, without its line feed and a carriage return before it, at
// most kGroupFileDescriptionMax bytes.
std::string GroupDescriptionFromBytes(std::string_view bytes);

// The description of `group` read from `folder`; nothing when the file
// cannot be opened (missing, unreadable, a folder).
std::optional<std::string> ReadGroupDescription(const std::filesystem::path& folder, int group);

struct GroupFileWrite {
  bool ok = false;
  // The file that could not be written (empty when ok, or when the group
  // number has no file).
  std::filesystem::path file;
  // The system's reason, for traces.
  std::string reason;
};

// Creates or replaces the description file of `group` (1 to 32) with
// `description` as it is, without a line end. Fails for other group numbers
// (without naming a file) and when the file cannot be written; the old file
// is then left as it was.
[[nodiscard]] GroupFileWrite WriteGroupDescription(const std::filesystem::path& folder, int group,
                                                   std::string_view description);

}  // namespace zy
