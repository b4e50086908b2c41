/*
 * Parses an SMS recipient list file and prints what a list run would import. Refused lines go to
 * stderr, NAME;NUMBER per recipient goes to stdout, and the import summary comes last.
 * ReadWholeFile loads the raw bytes unchanged; texts are converted from Windows-1252 to UTF-8 only
 * for printing.
 */
#include "SmsCommand.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/Cp1252.h"
#include "base/StringIds.h"
#include "base/StringTable.h"
#include "messaging/SmsList.h"

namespace zy::cli {

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  // Only a hard read error fails; an empty file gives an empty string and true.
  if (in.bad()) return false;
  out = std::move(s).str();
  return true;
}

int SmsParse(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: zyphone-cli sms-parse FILE\n");
    return 2;
  }
  std::string bytes;
  if (!ReadWholeFile(args[0], bytes)) {
    std::fprintf(stderr, "%s\n",
                 Cp1252ToUtf8(LoadFormatted(kStrSmsCannotOpen, {Utf8ToCp1252(args[0])})).c_str());
    return 1;
  }
  const SmsList list = ParseSmsList(bytes);
  for (size_t line : list.refusedLines)
    std::fprintf(stderr, "%s\n",
                 Cp1252ToUtf8(LoadFormatted(kStrSmsBadLine, {std::to_string(line)})).c_str());
  for (const SmsRecipient& r : list.recipients)
    std::printf("%s;%s\n", Cp1252ToUtf8(r.name).c_str(), Cp1252ToUtf8(r.number).c_str());
  std::printf("%s\n",
              Cp1252ToUtf8(LoadFormatted(kStrSmsImported, {std::to_string(list.recipients.size()),
                                                           std::to_string(list.linesRead)}))
                  .c_str());
  std::fflush(stdout);
  // Returns 0 even when lines were refused or no recipient was found.
  return 0;
}

}  // namespace zy::cli
