// The charge documentation file that the command pipe writes: every record
// of a query, unfiltered, one line of eleven fields each (ChargeText.h).
//
// The file is written to a temporary beside the target and renamed over it
// only when every write and the close succeeded, so a bad path or a full
// disk never leaves a half file, and a bad path is found before the PBX is
// asked to clear anything.
//
// Threading: any thread; SaveChargeDocumentation runs a charge query and so
// waits for any other query (see ChargeInfo.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "accounting/ChargeEntry.h"
#include "accounting/ChargeInfo.h"

namespace zy {

class CExtInfo;
class LinkClient;

enum class ChargeFileResult : uint8_t {
  kOk,
  kCannotOpen,     // the temporary beside the target could not be created
  kRequestFailed,  // a request to the PBX failed (SaveChargeDocumentation)
  kWriteFailed,    // a write, the close or the rename failed
};
const char* ChargeFileResultText(ChargeFileResult result);

// A temporary file beside `path`, renamed over it by Commit; removed by the
// destructor when not committed.
class ChargeDocumentationFile {
 public:
  ChargeDocumentationFile() = default;
  ~ChargeDocumentationFile();
  ChargeDocumentationFile(const ChargeDocumentationFile&) = delete;
  ChargeDocumentationFile& operator=(const ChargeDocumentationFile&) = delete;

  [[nodiscard]] bool Open(const std::string& path);
  [[nodiscard]] bool Write(std::span<const CChargeEntry> records, const CExtInfo& extensions,
                           int maskLength);
  // Any other text (the lines of a panel's export), as it is.
  [[nodiscard]] bool WriteText(std::string_view text);
  // Flushes, closes and renames; false (and the target untouched) on any
  // failure.
  [[nodiscard]] bool Commit();

 private:
  void Discard();
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  bool failed_ = false;
};

// Writes `records` to `path`: kOk, kCannotOpen or kWriteFailed.
[[nodiscard]] ChargeFileResult WriteChargeDocumentation(const std::string& path,
                                                        std::span<const CChargeEntry> records,
                                                        const CExtInfo& extensions, int maskLength);

// The whole command: opens the temporary (kCannotOpen: nothing asked),
// runs the query, empties the container, writes and commits. When a request
// fails the result is kRequestFailed; with clearing, what the requests
// answered before it (gone from the PBX) is still written.
[[nodiscard]] ChargeFileResult SaveChargeDocumentation(LinkClient& link, CChargeInfo& info,
                                                       ChargeMode mode,
                                                       std::span<const uint16_t> items, bool clear,
                                                       const std::string& path,
                                                       const CExtInfo& extensions, int maskLength);

}  // namespace zy
