// The recipient list of an SMS run: a text file of "name;number" lines.
//
// Lines end with a line feed (a carriage return before it is dropped); the
// last line may end at the end of the file, and a final line feed starts no
// further line. Only the first ";" separates: everything after it is the
// number. The name loses its double and single quotes; the number loses
// blanks and quotes, "+" becomes "00" and "," becomes "P". A line without
// ";", with an empty name or number after cleaning, or with a number too
// long to travel in one SMS frame is refused (its line number, from 1, is
// reported) and reading goes on.
//
// Threading: pure functions, any thread; SmsAllowed on the thread that owns
// the link's requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zy {

class DirectorySnapshot;
class LinkClient;

// Bit 18 of the own extension's flag word (parameter 273): the SMS modes of
// the send dialog are allowed. Reads through the data-memory cache (window
// thread: a synchronous request when not cached).
inline constexpr uint32_t kFlagSmsAllowed = 1u << 18;
[[nodiscard]] bool SmsAllowed(LinkClient& link);

// The longest message text of an SMS or an internal message, in bytes.
inline constexpr size_t kMaxSmsText = 160;
// The longest number an SMS frame carries beside a full-length text: the
// payload (number, NUL, text, NUL) must fit the PBX's 1019-byte frame.
inline constexpr size_t kMaxSmsNumber = 1019 - 2 - kMaxSmsText;

struct SmsRecipient {
  std::string name;    // Windows-1252, may be empty (area runs)
  std::string number;  // Windows-1252
  bool operator==(const SmsRecipient&) const = default;
};

struct SmsList {
  std::vector<SmsRecipient> recipients;  // in file order
  std::vector<size_t> refusedLines;      // line numbers from 1, ascending
  size_t linesRead = 0;                  // every line, refused ones counted
};

std::string CleanSmsName(std::string_view name);
std::string CleanSmsNumber(std::string_view number);

// Reads a whole list file's bytes.
SmsList ParseSmsList(std::string_view bytes);

// The recipients of an area run: every system directory entry whose area
// (0-based) is `area`, in directory order, name and number as stored.
std::vector<SmsRecipient> AreaRecipients(const DirectorySnapshot& directory, uint8_t area);

// "Invio sms a - NAME -.log" beside the list, NAME its file name without
// folder and extension.
std::string ListReportPath(std::string_view listPath);
// "Invio sms a area - N -.log" in `folder`, N the 0-based area in decimal.
std::string AreaReportPath(std::string_view folder, uint8_t area);

}  // namespace zy
