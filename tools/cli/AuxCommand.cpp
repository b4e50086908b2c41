/*
 * Runs the aux command. Every step is parsed before anything else; the command then finds the
 * extension, checks the operator and charge rights, loads the charge table from the PBX and prints
 * the title. All steps are checked against an AuxchSheet built from the table's snapshot before
 * any of them changes it. The steps are then applied, the rows are printed and the sheet's frames
 * are sent through SendChargeAssignment, with each sent frame echoed. Messages are Italian
 * Windows-1252 strings, converted to UTF-8 as they print.
 */
#include "AuxCommand.h"

#include "accounting/AuxchSheet.h"
#include "base/Cp1252.h"
#include "base/StringIds.h"
#include "base/StringTable.h"
#include "link/FrameBuilders.h"

namespace zy::cli {

const char* const kAuxUsage =
    "usage: zyphone-cli aux EXT [+CODE|-CODE|+CODE=PRICE|-CODE=PRICE]...\n";

namespace {

// Takes Windows-1252 text and writes it as one UTF-8 line.
void Line(FILE* out, const std::string& cp1252) {
  std::fprintf(out, "%s\n", Cp1252ToUtf8(cp1252).c_str());
}

// Prints the message as ERR|, flushes and returns 1, so callers can return its result directly.
int Stop(FILE* out, const std::string& message) {
  Line(out, "ERR|" + message);
  std::fflush(out);
  return 1;
}

// Fills the Italian string `id` with one value, for messages that name a code or an amount.
std::string Said(int id, std::string_view value) {
  return FormatString(LoadString(id, Language::Italian), {value});
}

}  // namespace

std::optional<AuxStep> ParseAuxStep(const std::string& text) {
  // A sign and at least one more character: "+" alone and "12" are refused.
  if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  AuxStep step;
  step.increase = text[0] == '+';
  // The code is the text between the sign and '=' or the end: "+12=3,50" gives code "12" and price
  // "3,50"; "+=5" gives an empty code and is refused.
  const size_t equals = text.find('=');
  const std::string code =
      text.substr(1, equals == std::string::npos ? std::string::npos : equals - 1);
  // At most five digits, so the sum below cannot overflow 32 bits; 65535 is accepted and 65536 is
  // refused by the next check.
  if (code.empty() || code.size() > 5) return std::nullopt;
  uint32_t value = 0;
  for (char c : code) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > 0xFFFF) return std::nullopt;
  step.code = static_cast<uint16_t>(value);
  if (equals != std::string::npos) {
    step.hasPrice = true;
    // The price text is kept as typed, only converted; "+12=" has a price that is present but
    // empty.
    step.price = Utf8ToCp1252(text.substr(equals + 1));
  }
  return step;
}

int AuxCommand(LinkClient& link, bool mayAssignCharges, const CExtInfo& extensions,
               CAuxchInfo& table, const std::string& number, const std::vector<std::string>& steps,
               FILE* out) {
  // One bad step returns 2 with the usage text before the extension is looked up or the PBX is
  // asked.
  std::vector<AuxStep> parsed;
  for (const std::string& s : steps) {
    const auto step = ParseAuxStep(s);
    if (!step) {
      std::fprintf(stderr, "zyphone-cli: aux: not a step: %s\n%s", s.c_str(), kAuxUsage);
      return 2;
    }
    parsed.push_back(*step);
  }
  const auto extension = extensions.FindByNumber(Utf8ToCp1252(number));
  if (!extension) {
    std::fprintf(stderr, "zyphone-cli: aux: no extension %s\n", number.c_str());
    return 1;
  }
  // The menus offer the command to operators with the right to assign
  // charges only.
  if (!link.State().isOperator.load() || !mayAssignCharges) {
    // The operator flag is read from the link's state, and the charge right is passed in by the
    // caller.
    return Stop(out, LoadString(kStrAuxNotAllowed, Language::Italian));
  }
  if (!table.Load(link)) return Stop(out, LoadString(kStrCannotLoadLists, Language::Italian));
  Line(out, "TITLE|" + AuxTitle(extension->objectId, extensions, Language::Italian));

  AuxchSheet sheet(table.Snapshot());
  // A linear search that takes the first row with the code.
  const auto rowOf = [&](uint16_t code) -> std::optional<size_t> {
    for (size_t i = 0; i < sheet.Size(); ++i) {
      if (sheet.Rows()[i].code == code) return i;
    }
    return std::nullopt;
  };
  // Everything is checked before anything changes: a refused step sends
  // nothing.
  for (const AuxStep& step : parsed) {
    const auto row = rowOf(step.code);
    if (!row) return Stop(out, Said(kStrAuxNoSuchCode, std::to_string(step.code)));
    // A fixed-price row refuses a typed price, and a free-price row refuses a price that
    // ParseAuxPrice reads as 0.
    if (!sheet.FreePrice(*row)) {
      if (step.hasPrice) return Stop(out, Said(kStrAuxPriceFixed, std::to_string(step.code)));
    } else if (ParseAuxPrice(step.price) == 0) {
      return Stop(out, Said(kStrAuxBadAmount, step.price));
    }
  }
  for (const AuxStep& step : parsed) {
    // Safe to dereference: the first loop returned on any code without a row.
    const size_t row = *rowOf(step.code);
    (void)(step.increase ? sheet.Increase(row, step.price) : sheet.Decrease(row, step.price));
  }
  // The rows print after every step is applied and before any frame is sent.
  for (const CAuxchEntry& e : sheet.Rows()) {
    Line(out, "ROW|" + AuxCodeText(e.code) + "|" + e.description + "|" + AuxMoneyText(e.unitPrice) +
                  "|" + AuxQuantityText(e.quantity) + "|" + AuxMoneyText(e.total));
  }
  bool failed = false;
  const uint16_t subject = extension->objectId;
  (void)sheet.Send(
      [&](const AuxchFrame& f) {
        // A frame that is not sent returns false, so it is not echoed; Send reports the failure
        // through `failed`.
        if (!SendChargeAssignment(link, subject, f.code, f.price, f.quantity, f.charge)) {
          return false;
        }
        std::fprintf(out, "FE28|%04X|%u|%u|%u|%u\n", subject, static_cast<unsigned>(f.code),
                     static_cast<unsigned>(f.price), static_cast<unsigned>(f.quantity),
                     f.charge ? 1u : 0u);
        return true;
      },
      &failed);
  // Frames sent before a failure stay sent; the exit status is 1 either way.
  if (failed) return Stop(out, LoadString(kStrAuxNotSent, Language::Italian));
  std::fflush(out);
  return 0;
}

}  // namespace zy::cli
