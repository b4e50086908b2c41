/*
 * Implements the charge assignment sheet: typed amounts read into cents, cell texts, the frames of
 * each row, and their sending. An AuxchSheet holds its own copy of the table rows with quantity
 * and total zeroed. Increase and Decrease both go through Change, which moves a fixed-price row's
 * quantity and total together and adds or subtracts the typed amount on a free-price row. Frames
 * and Send both derive frames from the current rows with AuxFramesOf. Send takes each accepted
 * frame off its row, so after a refusal only the unsent part is left.
 */
#include "accounting/AuxchSheet.h"

#include <cstdio>
#include <limits>

#include "accounting/ChargeText.h"
#include "base/StringIds.h"
#include "link/FrameBuilders.h"
#include "model/ExtInfo.h"

namespace zy {

int32_t ParseAuxPrice(std::string_view text) {
  int64_t whole = 0;
  int32_t decimals = 0;
  int decimalDigits = 0;
  bool separator = false;
  for (char c : text) {
    if (c == ',' || c == '.') {
      if (separator) return 0;
      separator = true;
      continue;
    }
    if (c < '0' || c > '9') return 0;
    const int digit = c - '0';
    if (!separator) {
      // Anything above 999 is too much already; stop growing.
      if (whole <= kAuxMaxAmount) whole = whole * 10 + digit;
    } else if (decimalDigits < 2) {
      decimals = decimals * 10 + digit;
      ++decimalDigits;
    }
  }
  // A single decimal digit counts as tenths: "0.3" gives 30, and "12,5" gives 1250.
  if (decimalDigits == 1) decimals *= 10;
  const int64_t amount = whole * 100 + decimals;
  // Empty text yields 0, the same as any refused amount.
  return amount > kAuxMaxAmount ? 0 : static_cast<int32_t>(amount);
}

std::string AuxCodeText(uint16_t code) {
  char text[8];
  // Codes below 10 get a leading zero, so 5 becomes "05". Eight bytes hold any uint16 value.
  std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(code));
  return text;
}

std::string AuxMoneyText(int64_t cents) {
  const bool negative = cents < 0;
  // The negation is done in unsigned arithmetic so that the smallest int64 value also has a
  // defined magnitude.
  const uint64_t magnitude =
      negative ? uint64_t{0} - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  char text[32];
  // 12345 gives "123,45" and -50 gives "-0,50".
  std::snprintf(text, sizeof text, "%s%llu,%02llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / 100),
                static_cast<unsigned long long>(magnitude % 100));
  return text;
}

std::string AuxQuantityText(int32_t quantity) { return std::to_string(quantity); }

std::vector<AuxchFrame> AuxFramesOf(const CAuxchEntry& row) {
  std::vector<AuxchFrame> frames;
  if (row.total == 0) return frames;
  if (!row.FreePrice()) {
    if (row.quantity == 0) return frames;
    // The quantity stays between -254 and 255, so its magnitude fits the uint8 field. The price is
    // the unit price, and the sign goes into `charge`: a quantity of -3 gives quantity 3 and a
    // credit.
    const int64_t magnitude = row.quantity < 0 ? -int64_t{row.quantity} : row.quantity;
    frames.push_back(
        {row.code, row.unitPrice, static_cast<uint8_t>(magnitude & 0xFF), row.quantity >= 0});
    return frames;
  }
  const bool charge = row.total >= 0;
  int64_t rest = charge ? int64_t{row.total} : -int64_t{row.total};
  // A free-price total is split into frames of one item each. For example, 150000 gives 65535,
  // 65535 and 18930.
  while (rest > kAuxFrameMaxPrice) {
    frames.push_back({row.code, static_cast<uint16_t>(kAuxFrameMaxPrice), 1, charge});
    rest -= kAuxFrameMaxPrice;
  }
  // When the total is an exact multiple of 65535, no frame of price 0 is added.
  if (rest != 0) frames.push_back({row.code, static_cast<uint16_t>(rest), 1, charge});
  return frames;
}

std::string AuxTitle(uint16_t extensionId, const CExtInfo& extensions, Language language) {
  std::string title = LoadString(kStrAuxTitle, language);
  if (extensions.FindById(extensionId)) title += " " + ExtensionLabelById(extensions, extensionId);
  return title;
}

// Quantities and totals are zeroed whatever the given rows held.
AuxchSheet::AuxchSheet(std::vector<CAuxchEntry> rows) : rows_(std::move(rows)) {
  for (CAuxchEntry& row : rows_) {
    row.quantity = 0;
    row.total = 0;
  }
}

bool AuxchSheet::FreePrice(size_t row) const {
  return row < rows_.size() && rows_[row].FreePrice();
}

bool AuxchSheet::Increase(size_t row, std::string_view priceText) {
  return Change(row, priceText, 1);
}

bool AuxchSheet::Decrease(size_t row, std::string_view priceText) {
  return Change(row, priceText, -1);
}

bool AuxchSheet::Change(size_t row, std::string_view priceText, int sign) {
  if (row >= rows_.size()) return false;
  CAuxchEntry& e = rows_[row];
  if (!e.FreePrice()) {
    // At 255, "++" is refused, and at -254, "--" is refused. The total stays at quantity × unit
    // price, which is at most 255 × 65535 and fits in 32 bits.
    if (sign > 0 ? e.quantity >= kAuxMaxQuantity : e.quantity <= kAuxMinQuantity) return false;
    e.quantity += sign;
    e.total += sign * static_cast<int32_t>(e.unitPrice);
    return true;
  }
  const int32_t amount = ParseAuxPrice(priceText);
  // Empty, invalid or too-large text all arrive here as 0.
  if (amount == 0) return false;
  const int64_t total = int64_t{e.total} + int64_t{sign} * amount;
  // The range is symmetric, so a credit's magnitude is bounded the same way as a charge's.
  if (total > std::numeric_limits<int32_t>::max() || total < -std::numeric_limits<int32_t>::max()) {
    return false;
  }
  e.total = static_cast<int32_t>(total);
  return true;
}

std::vector<AuxchFrame> AuxchSheet::Frames() const {
  std::vector<AuxchFrame> frames;
  for (const CAuxchEntry& row : rows_) {
    auto more = AuxFramesOf(row);
    frames.insert(frames.end(), more.begin(), more.end());
  }
  return frames;
}

size_t AuxchSheet::Send(const FrameSender& send, bool* failed) {
  size_t sent = 0;
  if (failed) *failed = false;
  for (CAuxchEntry& row : rows_) {
    // The range-for keeps the temporary frame list alive for the whole loop, so changing `row`
    // inside it does not change which frames are sent.
    for (const AuxchFrame& frame : AuxFramesOf(row)) {
      if (!send(frame)) {
        if (failed) *failed = true;
        // Returns the count sent so far, and the rows keep everything not yet sent.
        return sent;
      }
      ++sent;
      // A fixed-price row has exactly one frame, so once that frame is sent the row is cleared. A
      // free-price row loses the frame's signed price: a total of 150000 drops to 84465, and a
      // total of -70000 rises to -4465.
      if (!row.FreePrice()) {
        row.quantity = 0;
        row.total = 0;
      } else {
        row.total -= frame.charge ? int32_t{frame.price} : -int32_t{frame.price};
      }
    }
  }
  return sent;
}

bool SendAuxCharges(LinkClient& link, uint16_t extensionId, AuxchSheet& sheet, size_t* sent) {
  bool failed = false;
  const size_t count = sheet.Send(
      [&](const AuxchFrame& f) {
        return SendChargeAssignment(link, extensionId, f.code, f.price, f.quantity, f.charge);
      },
      &failed);
  // The count is written even when a frame was refused.
  if (sent) *sent = count;
  return !failed;
}

}  // namespace zy
