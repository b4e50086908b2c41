/*
 * Writes charge documentation files through a temporary created beside the target, which is
 * renamed over the target only on success. ChargeDocumentationFile carries the state. Open creates
 * the temporary, Write and WriteText append to it and latch failed_ on the first write error, and
 * Commit syncs, closes and renames. Discard, which the destructor also runs, closes and unlinks
 * whatever was not committed. WriteChargeDocumentation chains these steps for records already at
 * hand, while SaveChargeDocumentation opens first, then runs the charge query, takes its records
 * and writes them only when they are worth keeping.
 */
#include "accounting/ChargeDocumentation.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "accounting/ChargeText.h"
#include "base/DebugTrace.h"

namespace zy {
namespace {

// Shared by every file object in the process; together with the process id it gives each temporary
// made here its own name.
std::atomic<unsigned> tempCounter{0};

// Loops because write may accept fewer bytes than asked. EINTR retries the same bytes; any other
// error returns false, possibly after part of the data was written.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

const char* ChargeFileResultText(ChargeFileResult result) {
  switch (result) {
    case ChargeFileResult::kOk:
      return "written";
    case ChargeFileResult::kCannotOpen:
      return "cannot open the file";
    case ChargeFileResult::kRequestFailed:
      return "a request to the PBX failed";
    case ChargeFileResult::kWriteFailed:
      return "write failed";
  }
  // Reached only for a value outside the four enumerators.
  return "?";
}

ChargeDocumentationFile::~ChargeDocumentationFile() { Discard(); }

// Each step resets its field, so a second call does nothing.
void ChargeDocumentationFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

bool ChargeDocumentationFile::Open(const std::string& path) {
  // Drops any earlier temporary and clears the latched failure, so one object can be opened again.
  Discard();
  failed_ = false;
  path_ = path;
  // An empty path or one ending in '/' names no file, so "out/" is refused before anything is
  // created.
  if (path.empty() || path.back() == '/') return false;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  for (int attempt = 0; attempt < 16; ++attempt) {
    // For example, "out/charges.txt" in process 1234 with counter 0 gives
    // "out/.charges.txt.tmp1234-0". Staying in the target's directory keeps the later rename
    // within one filesystem.
    const std::string temp = dir + "." + base + ".tmp" + std::to_string(::getpid()) + "-" +
                             std::to_string(tempCounter.fetch_add(1));
    // O_EXCL never reuses an existing file. Only EEXIST leads to another name, for up to 16 tries;
    // any other errno ends the attempts.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = temp;
      return true;
    }
    if (errno != EEXIST) break;
  }
  DebugTrace("Charge documentation " + path + ": cannot create a temporary beside it");
  return false;
}

bool ChargeDocumentationFile::Write(std::span<const CChargeEntry> records,
                                    const CExtInfo& extensions, int maskLength) {
  // A latched failure makes every later write, and the commit, refuse.
  if (fd_ < 0 || failed_) return false;
  std::string chunk;
  for (const CChargeEntry& r : records) {
    chunk += ChargeDocumentationLine(r, extensions, maskLength);
    // Lines are gathered into chunks of at least 64 KiB per write call; the remainder is written
    // after the loop.
    if (chunk.size() >= 65536) {
      if (!WriteAll(fd_, chunk.data(), chunk.size())) {
        failed_ = true;
        return false;
      }
      chunk.clear();
    }
  }
  if (!chunk.empty() && !WriteAll(fd_, chunk.data(), chunk.size())) {
    failed_ = true;
    return false;
  }
  return true;
}

bool ChargeDocumentationFile::WriteText(std::string_view text) {
  if (fd_ < 0 || failed_) return false;
  if (!WriteAll(fd_, text.data(), text.size())) {
    failed_ = true;
    return false;
  }
  return true;
}

bool ChargeDocumentationFile::Commit() {
  if (fd_ < 0 || failed_) {
    Discard();
    return false;
  }
  // fd_ is cleared before syncing so that the Discard on a failure path does not close the
  // descriptor a second time.
  const int fd = fd_;
  fd_ = -1;
  // EINVAL from fsync, for a file that cannot be synced, counts as synced; any other error fails
  // the commit.
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  // The close result is checked as well, since an earlier write error may be reported only there.
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed || ::rename(temp_.c_str(), path_.c_str()) != 0) {
    DebugTrace("Charge documentation " + path_ + ": write failed");
    Discard();
    return false;
  }
  // With temp_ cleared, the destructor's Discard unlinks nothing now that the temporary has become
  // the target.
  temp_.clear();
  return true;
}

ChargeFileResult WriteChargeDocumentation(const std::string& path,
                                          std::span<const CChargeEntry> records,
                                          const CExtInfo& extensions, int maskLength) {
  ChargeDocumentationFile file;
  if (!file.Open(path)) return ChargeFileResult::kCannotOpen;
  // A Write failure and a Commit failure both map to kWriteFailed; on either early return the
  // destructor removes the temporary.
  if (!file.Write(records, extensions, maskLength) || !file.Commit()) {
    return ChargeFileResult::kWriteFailed;
  }
  return ChargeFileResult::kOk;
}

ChargeFileResult SaveChargeDocumentation(LinkClient& link, CChargeInfo& info, ChargeMode mode,
                                         std::span<const uint16_t> items, bool clear,
                                         const std::string& path, const CExtInfo& extensions,
                                         int maskLength) {
  // The file first: a path that cannot be written must not cost the
  // records a clearing request removes from the PBX.
  ChargeDocumentationFile file;
  if (!file.Open(path)) return ChargeFileResult::kCannotOpen;
  std::vector<CChargeEntry> records;
  bool requested;
  size_t answered;
  {
    // Ending this scope destroys the ChargeQuery, which releases the process-wide query lock
    // before the file is written.
    ChargeQuery query(info);
    const ChargeRequestResult r = query.Request(link, mode, items, clear);
    requested = r.ok;
    answered = r.answered;
    // Take leaves the container empty, so the records now live only in this vector.
    records = query.Take();
  }
  // Only what a clearing request took off the PBX is worth a file after a
  // failure; otherwise the old file stays.
  if (!requested && (!clear || answered == 0)) return ChargeFileResult::kRequestFailed;
  // For example, clearing three items where the second request fails gives answered 1. That item's
  // records are written and committed, and the result is still kRequestFailed.
  const bool written = file.Write(records, extensions, maskLength) && file.Commit();
  // A failed request outranks a failed write in the result.
  if (!requested) return ChargeFileResult::kRequestFailed;
  return written ? ChargeFileResult::kOk : ChargeFileResult::kWriteFailed;
}

}  // namespace zy
