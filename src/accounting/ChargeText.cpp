/*
 * Formats charge records as text, both for the panel's columns and for the lines of the
 * documentation file. The record code chooses which fields are filled. Calls get wait and
 * duration, external calls get trunk, pulses and a masked number, and charges and credits show
 * their amount as cost. Numbers are built from integers or with std::to_chars, so the process
 * locale never enters them. ChargeColumnTexts and ChargeDocumentationLine share the field helpers
 * but differ in a few fields.
 */
#include "accounting/ChargeText.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "accounting/ChargeData.h"
#include "model/ExtInfo.h"

namespace zy {
namespace {

// Pads to at least two digits: 5 gives "05", while 123 stays "123".
std::string Two(unsigned v) {
  std::string s = std::to_string(v);
  if (s.size() < 2) s.insert(0, 1, '0');
  return s;
}

// Pads on the left only; a longer text stays as it is.
std::string PadLeft(std::string s, size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

bool IsCall(const CChargeEntry& r) {
  return r.recordCode == kChargeInternalCall || r.recordCode == kChargeExternalCall;
}

bool IsIncomingNumber(const CChargeEntry& r) {
  // The empty check comes first because front() of an empty string is undefined.
  return !r.externalNumber.empty() && r.externalNumber.front() == '<';
}

uint32_t WaitSeconds(const CChargeEntry& r) {
  // A PBX that reports more conversation than call waited nothing.
  return r.totalTime >= r.conversationTime ? r.totalTime - r.conversationTime : 0;
}

std::string TransferText(const CChargeEntry& r, const CExtInfo& extensions) {
  if (!IsCall(r) || r.transferTarget == kNoTransferTarget) return {};
  std::string label = ExtensionLabelById(extensions, r.transferTarget);
  if (label.empty() && r.recordCode == kChargeExternalCall) return "???";
  return label;
}

std::string PulsesText(const CChargeEntry& r) {
  // Pulses appear only on outgoing external calls; an incoming number, one with a leading '<',
  // leaves the field empty.
  if (r.recordCode != kChargeExternalCall || IsIncomingNumber(r)) return {};
  return std::to_string(r.pulses);
}

std::string AccountText(const CChargeEntry& r) {
  // Internal calls carry no account code; every other record shows it in decimal, 0 included.
  if (r.recordCode == kChargeInternalCall) return {};
  return std::to_string(r.accountCode);
}

}  // namespace

std::string FormatChargeDuration(uint32_t seconds) {
  // For example, 3725 seconds gives "01:02:05"; hours above 99 simply take more digits.
  return Two(seconds / 3600) + ":" + Two((seconds / 60) % 60) + ":" + Two(seconds % 60);
}

std::string FormatChargeStart(const ChargeDateTime& s) {
  // Only the last two year digits are shown, so 2023 gives "23". The + 100 moves a negative
  // remainder into 0 to 99.
  const int y = ((s.year % 100) + 100) % 100;
  return Two(s.day) + "/" + Two(s.month) + "/" + Two(static_cast<unsigned>(y)) + " " + Two(s.hour) +
         ":" + Two(s.minute) + ":" + Two(s.second);
}

std::string FormatChargeCost(int32_t cost) {
  if (cost == kCostNotComputed) return {};
  if (cost == kCostNoTariff) return "???";
  // Exact in integers: cost / 10000 with four decimals is what "%6.4lf"
  // prints for every 32-bit cost.
  const int64_t c = cost;
  // The cost is widened to 64 bits first so the magnitude of any 32-bit cost fits. For example, -5
  // gives "-0.0005" and 12345 gives "1.2345".
  const uint64_t a = static_cast<uint64_t>(c < 0 ? -c : c);
  std::string frac = std::to_string(a % 10000);
  frac.insert(0, 4 - frac.size(), '0');
  return PadLeft((c < 0 ? "-" : "") + std::to_string(a / 10000) + "." + frac, 6);
}

std::string FormatChargeAmount(int64_t amount) {
  // The magnitude is taken in unsigned arithmetic, which covers the most negative int64. For
  // example, 12345 gives "123,45" and -5 gives "-0,05".
  const uint64_t a = amount < 0 ? 0 - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
  return (amount < 0 ? "-" : "") + std::to_string(a / 100) + "," +
         Two(static_cast<unsigned>(a % 100));
}

std::string FormatChargeTotal(int64_t total) {
  // "%6.2lf" of total / 10000, rounded as printf rounds the double, but
  // without the process locale.
  char buf[64];
  // For example, a total of 123456 becomes 12.3456, which is printed as "12.35" and padded to "
  // 12.35".
  const double v = static_cast<double>(total) / 10000.0;
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return PadLeft(std::string(buf, res.ptr), 6);
}

std::string ChargeCostText(const CChargeEntry& r) {
  // Internal calls show no cost; external calls show the computed cost, and charges and credits
  // show their amount.
  switch (r.recordCode) {
    case kChargeExternalCall:
      return FormatChargeCost(r.cost);
    case kChargeCharge:
    case kChargeCredit:
      return FormatChargeAmount(r.amount);
    default:
      return {};
  }
}

std::string ExtensionLabelById(const CExtInfo& extensions, uint16_t id) {
  if (auto e = extensions.FindById(id)) return e->number + "-" + e->name;
  return {};
}

std::string ExtensionLabelByNumber(const CExtInfo& extensions, const std::string& number) {
  if (auto e = extensions.FindByNumber(number)) return e->number + "-" + e->name;
  return {};
}

std::array<std::string, kChargeColumns> ChargeColumnTexts(const CChargeEntry& r,
                                                          const CExtInfo& extensions,
                                                          int maskLength) {
  std::array<std::string, kChargeColumns> t;
  // An owner id not found in extensions leaves this column empty.
  t[kColOwner] = ExtensionLabelById(extensions, r.ownerId);
  switch (r.recordCode) {
    case kChargeInternalCall:
      t[kColNumber] = ExtensionLabelByNumber(extensions, r.partyExtension);
      break;
    case kChargeExternalCall:
      // The trunk column joins the line number and the trunk name with a '-'.
      t[kColTrunk] = std::to_string(r.trunkLine) + "-" + r.trunkName;
      t[kColNumber] = MaskNumber(r.externalNumber, maskLength);
      break;
    default:
      t[kColNumber] = ExtensionLabelByNumber(extensions, r.extensionText);
      break;
  }
  t[kColTransfer] = TransferText(r, extensions);
  t[kColAccount] = AccountText(r);
  t[kColStart] = FormatChargeStart(r.start);
  if (IsCall(r)) {
    t[kColWait] = FormatChargeDuration(WaitSeconds(r));
    t[kColDuration] = FormatChargeDuration(r.conversationTime);
  }
  t[kColPulses] = PulsesText(r);
  t[kColCost] = ChargeCostText(r);
  return t;
}

// Overwrites all ten stored column texts with freshly computed ones.
void ComputeChargeColumnTexts(CChargeEntry& record, const CExtInfo& extensions, int maskLength) {
  record.columnTexts = ChargeColumnTexts(record, extensions, maskLength);
}

std::string ChargeDocumentationLine(const CChargeEntry& r, const CExtInfo& extensions,
                                    int maskLength) {
  std::array<std::string, kChargeDocumentationFields> f;
  // Field 1 is never set here, so every line has an empty second field.
  f[0] = ExtensionLabelById(extensions, r.ownerId);
  switch (r.recordCode) {
    case kChargeInternalCall:
      f[3] = ExtensionLabelByNumber(extensions, r.partyExtension);
      break;
    case kChargeExternalCall:
      // Unlike the panel column, the trunk field holds only the line number. For a charge or
      // credit, field 3 is the raw extension text rather than a label.
      f[2] = std::to_string(r.trunkLine);
      f[3] = MaskNumber(r.externalNumber, maskLength);
      break;
    default:
      f[3] = r.extensionText;
      break;
  }
  f[4] = TransferText(r, extensions);
  f[5] = AccountText(r);
  f[6] = FormatChargeStart(r.start);
  if (IsCall(r)) {
    f[7] = FormatChargeDuration(WaitSeconds(r));
    // This field holds the total time, whereas the panel's duration column holds the conversation
    // time.
    f[8] = FormatChargeDuration(r.totalTime);
  }
  f[9] = PulsesText(r);
  f[10] = ChargeCostText(r);
  std::string line;
  for (size_t i = 0; i < f.size(); ++i) {
    line += f[i];
    // Fields are joined with ';' and the last one ends the line, so n fields give n - 1 semicolons
    // and a newline.
    line += i + 1 < f.size() ? ';' : '\n';
  }
  return line;
}

}  // namespace zy
