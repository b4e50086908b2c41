/*
 * Reads a recipient list file into cleaned name and number pairs and records the lines it refuses.
 * It also checks whether SMS is allowed, collects the recipients of a directory area and builds
 * the names of the report files.
 */
#include "messaging/SmsList.h"

#include <algorithm>
#include <string>

#include "base/SettingsStore.h"
#include "directory/DirectoryCopy.h"
#include "link/DataMemCache.h"
#include "link/LinkClient.h"
#include "model/ExtInfo.h"

namespace zy {

std::string CleanSmsName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name)
    if (c != '"' && c != '\'') out += c;
  return out;
}

std::string CleanSmsNumber(std::string_view number) {
  std::string out;
  // Each "+" grows the text by one byte. Example: " +39 02,5" becomes "003902P5".
  out.reserve(number.size() + 2);
  for (char c : number) {
    switch (c) {
      case ' ':
      case '\t':
      case '"':
      case '\'':
        break;
      case '+':
        out += "00";
        break;
      case ',':
        out += 'P';
        break;
      default:
        out += c;
    }
  }
  return out;
}

SmsList ParseSmsList(std::string_view bytes) {
  SmsList list;
  // One slot per line feed, plus one for a last line without it.
  list.recipients.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    // `next` is taken before `end` is moved to the end of the bytes, so a last line without a line
    // feed still ends the loop.
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = next;
    // Every line gets a number, empty ones included; an empty line is then refused for lacking a
    // ";".
    const size_t number = ++list.linesRead;

    const size_t semi = line.find(';');
    if (semi == std::string_view::npos) {
      list.refusedLines.push_back(number);
      continue;
    }
    SmsRecipient r{CleanSmsName(line.substr(0, semi)), CleanSmsNumber(line.substr(semi + 1))};
    // The 857-byte limit is checked after cleaning, so a "+" that became "00" counts twice.
    // Example: "a;1\r\nb\n" gives one recipient, linesRead 2 and refusedLines {2}.
    if (r.name.empty() || r.number.empty() || r.number.size() > kMaxSmsNumber) {
      list.refusedLines.push_back(number);
      continue;
    }
    list.recipients.push_back(std::move(r));
  }
  return list;
}

bool SmsAllowed(LinkClient& link) {
  const auto word = link.ReadParameter(link.State().ownId.load(), kParamFlags);
  // A failed read counts as not allowed.
  return word && (ParseHexNumber(ParameterText(*word)) & kFlagSmsAllowed) != 0;
}

std::vector<SmsRecipient> AreaRecipients(const DirectorySnapshot& directory, uint8_t area) {
  std::vector<SmsRecipient> out;
  for (const CDirEntry& e : directory.Entries())
    if (e.area == area) out.push_back({e.name, e.phoneNumber});
  return out;
}

std::string ListReportPath(std::string_view listPath) {
  const size_t slash = listPath.rfind('/');
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view{} : listPath.substr(0, slash + 1);
  std::string_view base = slash == std::string_view::npos ? listPath : listPath.substr(slash + 1);
  const size_t dot = base.rfind('.');
  // A leading dot is not taken as an extension, so ".lista" keeps its whole name. Example:
  // "lists/clienti.txt" gives "lists/Invio sms a - clienti -.log".
  if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  return std::string(folder) + "Invio sms a - " + std::string(base) + " -.log";
}

std::string AreaReportPath(std::string_view folder, uint8_t area) {
  std::string out(folder);
  // An empty folder leaves the name relative.
  if (!out.empty() && out.back() != '/') out += '/';
  return out + "Invio sms a area - " + std::to_string(area) + " -.log";
}

}  // namespace zy
