#include "hotel/GroupFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace zy {

std::string GroupFileName(int group) {
  std::array<char, 32> buf{};
  std::snprintf(buf.data(), buf.size(), "Group%.2d.txt", group < 0 ? 0 : group);
  return buf.data();
}

std::filesystem::path GroupFilePath(const std::filesystem::path& folder, int group) {
  if (folder.empty()) return GroupFileName(group);
  return folder / GroupFileName(group);
}

std::string GroupDescriptionFromBytes(std::string_view bytes) {
  std::string_view line = bytes;
  if (const auto lf = line.find('\n'); lf != std::string_view::npos) {
    line = line.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  if (const auto nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
  if (line.size() > kGroupFileDescriptionMax) line = line.substr(0, kGroupFileDescriptionMax);
  return std::string(line);
}

std::optional<std::string> ReadGroupDescription(const std::filesystem::path& folder, int group) {
  const auto path = GroupFilePath(folder, group);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte past the longest line is enough to see its end.
  std::string bytes(kGroupFileDescriptionMax + 2, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return GroupDescriptionFromBytes(bytes);
}

namespace {

GroupFileWrite Failed(const std::filesystem::path& file, int err) {
  return {false, file, std::strerror(err)};
}

}  // namespace

GroupFileWrite WriteGroupDescription(const std::filesystem::path& folder, int group,
                                     std::string_view description) {
  if (!IsGroupWithFile(group)) return {false, {}, "group without a description file"};
  const auto path = GroupFilePath(folder, group);
  // A temporary name of its own in the same folder, so the rename replaces
  // the file in one step.
  std::string tmpl = path.string() + ".XXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return Failed(path, errno);
  const std::filesystem::path tmp = tmpl;
  auto give_up = [&](int err) {
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    return Failed(path, err);
  };
  std::size_t done = 0;
  while (done < description.size()) {
    const ssize_t n = ::write(fd, description.data() + done, description.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return give_up(err);
    }
    done += static_cast<std::size_t>(n);
  }
  // The file is read by other programs of the desk too.
  if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return give_up(err);
  }
  if (::close(fd) != 0) return give_up(errno);
  // A folder or an unwritable name in the way keeps its place: the rename
  // would replace a read-only file, which the desk meant to keep.
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
    return give_up(errno == 0 ? EACCES : errno);
  if (std::rename(tmp.c_str(), path.c_str()) != 0) return give_up(errno);
  return {true, {}, {}};
}

}  // namespace zy
