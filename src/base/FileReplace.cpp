/*
 * Writes the bytes to a sibling "<path>.new" file, flushes and closes it, then renames it over the
 * target. A failed open, write, fsync, close or rename traces the system's reason and unlinks the
 * temporary file. Only the final folder flush may fail silently.
 */
#include "base/FileReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/DebugTrace.h"

namespace zy {

bool ReplaceFileContents(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                         std::string_view what) {
  std::filesystem::path temp = path;
  temp += ".new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    DebugTrace(std::string(what) + " " + temp.string() + ": " + std::strerror(errno));
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried. A write that returns zero counts as a failure, so the loop
    // cannot spin forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  // close runs on every path, even after a failed write, so the descriptor is never leaked.
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    DebugTrace(std::string(what) + " " + path.string() + " not written: " + std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    (void)::fsync(dir);  // best effort: the data itself is on the disk
    ::close(dir);
  }
  return true;
}

}  // namespace zy
