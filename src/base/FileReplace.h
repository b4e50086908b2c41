// Replacing a file's whole contents so that a reader, or the next start
// after a crash or power loss, sees either the old file or the new one:
// the bytes go to "<path>.new", are flushed to the disk, and the temporary
// file is renamed over the old one. On failure the temporary file is
// removed and the old file is left as it was.
//
// Threading: any thread; two writers of one path must not overlap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace zy {

// False when the file could not be written; the debug trace names `what`,
// the path and the system's reason.
bool ReplaceFileContents(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                         std::string_view what);

}  // namespace zy
