/*
 * Turns one NUL-terminated pipe message into a PipeRequest, builds reply messages, and splits
 * digit lists. ParsePipeRequest drops the NUL, walks the bracketed text with Fields, looks the
 * leading field up in kWords, then reads the fields that command's form needs, checking which byte
 * ended each one; any mismatch yields nothing.
 */
#include "automation/PipeRequest.h"

#include <array>

namespace zy {

namespace {

// The word table, in its fixed order.
constexpr std::array<std::string_view, 7> kWords = {
    "CHIAMATA", "SALVAELENCO", "SALVADOCUMENTAZIONEADDEBITI", "INTERNO", "CODICE",
    "CANCELLA", "NOCANCELLA"};
// Positions in kWords: the enumerators must stay in the table's order, since WordOf returns an
// index that is compared against them.
enum Word { kChiamata, kSalvaElenco, kSalvaDoc, kInterno, kCodice, kCancella, kNoCancella };

// Reads the text's fields one by one: each runs up to the next '|' or ']'.
class Fields {
 public:
  explicit Fields(std::string_view text) : text_(text) {}
  // The next field and the byte that ended it; nothing when neither comes.
  std::optional<std::pair<std::string_view, char>> Next() {
    // Example: in "[CHIAMATA|123]" the first call returns "CHIAMATA" ended by '|', the second
    // "123" ended by ']', and a third finds nothing because the search starts past the last ']'.
    const size_t end = text_.find_first_of("|]", pos_);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view field = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return std::pair{field, text_[end]};
  }

 private:
  std::string_view text_;
  size_t pos_ = 1;  // after '['
};

// Exact, case-sensitive comparison; the index of the match, or nothing.
std::optional<int> WordOf(std::string_view field) {
  for (size_t i = 0; i < kWords.size(); ++i) {
    if (kWords[i] == field) return static_cast<int>(i);
  }
  return std::nullopt;
}

// A field that names a file or a number: a NUL inside it would cut a file
// name short, so such a request is refused.
bool Clean(std::string_view field) { return field.find('\0') == std::string_view::npos; }

}  // namespace

std::optional<PipeRequest> ParsePipeRequest(std::span<const uint8_t> message) {
  // "[", at least "]" and the terminating NUL.
  if (message.size() < 3 || message.back() != 0) return std::nullopt;
  // The text leaves out the terminating NUL; the size check leaves it at least two bytes for front
  // and back.
  const std::string_view text(reinterpret_cast<const char*>(message.data()), message.size() - 1);
  if (text.front() != '[' || text.back() != ']') return std::nullopt;
  Fields fields(text);
  const auto first = fields.Next();
  if (!first) return std::nullopt;
  const auto word = WordOf(first->first);
  // The command word must be followed by a further field.
  if (!word || first->second != '|') return std::nullopt;

  PipeRequest request;
  switch (*word) {
    case kChiamata:
    case kSalvaElenco: {
      const auto argument = fields.Next();
      // The argument must be the last field: a field ended by '|' means more fields follow, and
      // the request is refused.
      if (!argument || argument->second != ']' || !Clean(argument->first)) return std::nullopt;
      request.command = *word == kChiamata ? PipeCommand::kCall : PipeCommand::kSaveDirectory;
      request.argument = std::string(argument->first);
      return request;
    }
    case kSalvaDoc: {
      const auto mode = fields.Next();
      if (!mode || mode->second != '|') return std::nullopt;
      const auto modeWord = WordOf(mode->first);
      // An unrecognised mode word gives nothing, which matches neither value and is refused.
      if (modeWord != kInterno && modeWord != kCodice) return std::nullopt;
      const auto list = fields.Next();
      // The list is taken as given here; its elements are checked later with SplitDigitList.
      if (!list || list->second != '|') return std::nullopt;
      const auto clearing = fields.Next();
      if (!clearing || clearing->second != '|') return std::nullopt;
      const auto clearWord = WordOf(clearing->first);
      if (clearWord != kCancella && clearWord != kNoCancella) return std::nullopt;
      const auto file = fields.Next();
      if (!file || file->second != ']' || !Clean(file->first)) return std::nullopt;
      request.command = PipeCommand::kSaveCharges;
      request.perExtension = modeWord == kInterno;
      request.list = std::string(list->first);
      request.clear = clearWord == kCancella;
      request.argument = std::string(file->first);
      return request;
    }
    // Words that only appear inside a request, such as INTERNO or CANCELLA, are not commands.
    default:
      return std::nullopt;
  }
}

std::vector<uint8_t> PipeReplyMessage(std::string_view text) {
  std::vector<uint8_t> message(text.begin(), text.end());
  message.push_back(0);
  return message;
}

// Example: "12,3" gives {"12","3"}; "", "1,,2", "1," and "1a" give nothing, since each has an
// empty or non-digit element.
std::optional<std::vector<std::string>> SplitDigitList(std::string_view list) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    const std::string_view element = list.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (element.empty()) return std::nullopt;
    for (const char c : element) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    out.emplace_back(element);
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

}  // namespace zy
