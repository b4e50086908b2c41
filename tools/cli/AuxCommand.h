// zyphone-cli aux: the charge assignment of an extension through the same
// core the dialog uses: the table read from the PBX, "++"/"--" per code
// (with the price edit's text for a free-price item), the frames OK sends.
//
// Threading: one owner thread (the client's main thread).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "accounting/AuxchInfo.h"
#include "link/LinkClient.h"
#include "model/ExtInfo.h"

namespace zy::cli {

// One step of the command line: "+CODE", "-CODE", "+CODE=PRICE" or
// "-CODE=PRICE"; nothing for any other text.
struct AuxStep {
  bool increase = true;
  uint16_t code = 0;
  bool hasPrice = false;
  std::string price;  // as typed into the price edit (Windows-1252)
};
std::optional<AuxStep> ParseAuxStep(const std::string& text);

// After the login, with the extensions loaded: `number` is the extension
// charged, `steps` the rest of the command line (UTF-8). Prints TITLE|,
// ROW| per charge after the steps, FE28| per frame sent and ERR| per
// message; 0 done, 1 stopped by a message (the menu would not offer the
// command, the table cannot be read, a code or amount the dialog would not
// take, a frame not sent), 2 bad usage.
int AuxCommand(LinkClient& link, bool mayAssignCharges, const CExtInfo& extensions,
               CAuxchInfo& table, const std::string& number, const std::vector<std::string>& steps,
               FILE* out);

extern const char* const kAuxUsage;

}  // namespace zy::cli
