// What the charge assignment dialog does with the table, without the
// window: the rows, "++" and "--" on a row, the typed amount of a
// free-price item, the cell texts, and the charge-assignment frames (0xFE28)
// that OK sends.
//
// A fixed-price row counts items: its quantity stays between -254 and 255
// and its total is quantity × unit price. A free-price row adds or
// subtracts the typed amount; its quantity stays 0. OK sends, in table
// order, one frame per fixed-price row with a total (quantity's magnitude,
// sign 1 for a charge, 0 for a credit), and for a free-price row frames of
// quantity 1: 65535 cents while more than that is left, then the rest.
//
// A frame that cannot be sent (the link is down) stops the sending: the
// rows keep what was not sent, so nothing is charged twice when OK is
// pressed again and nothing is lost.
//
// Threading: an AuxchSheet belongs to one thread (the window thread; the
// command-line client's main thread). The functions are pure.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/AuxchInfo.h"
#include "base/StringTable.h"

namespace zy {

class CExtInfo;
class LinkClient;

// Texts of the charge assignment.
inline constexpr int kStrAuxTitle = 61950;       // "Assegna addebiti a: "
inline constexpr int kStrAuxNotSent = 61951;     // the link went down while sending
inline constexpr int kStrAuxNoSuchCode = 61952;  // %1 = the code asked for
inline constexpr int kStrAuxBadAmount = 61953;   // %1 = the amount typed
inline constexpr int kStrAuxPriceFixed = 61954;  // %1 = a fixed-price code given a price
inline constexpr int kStrAuxNotAllowed = 61955;  // the extension may not assign charges
inline constexpr int kStrAuxIds[] = {kStrAuxTitle,     kStrAuxNotSent,    kStrAuxNoSuchCode,
                                     kStrAuxBadAmount, kStrAuxPriceFixed, kStrAuxNotAllowed};

inline constexpr int32_t kAuxMaxQuantity = 255;
inline constexpr int32_t kAuxMinQuantity = -254;
// The largest typed amount, in cents; more counts as 0.
inline constexpr int32_t kAuxMaxAmount = 99998;
// At most this many characters in the price edit.
inline constexpr int kAuxPriceEditLength = 6;
// The largest price of one frame.
inline constexpr uint32_t kAuxFrameMaxPrice = 65535;

// The typed amount in cents: digits with "," or "." before at most two
// decimals that count (further ones are ignored; missing ones are 0, so
// "7" is 700 and "7,5" is 750). Any other character, a second separator,
// or an amount above 99998 gives 0.
int32_t ParseAuxPrice(std::string_view text);

// Cell texts: code "%02d", price and total "%d,%02d" (a negative total
// keeps its sign: -50 is "-0,50"), quantity "%d".
std::string AuxCodeText(uint16_t code);
std::string AuxMoneyText(int64_t cents);
std::string AuxQuantityText(int32_t quantity);

// One charge-assignment frame.
struct AuxchFrame {
  uint16_t code = 0;
  uint16_t price = 0;  // cents
  uint8_t quantity = 0;
  bool charge = true;  // false: a credit
  bool operator==(const AuxchFrame&) const = default;
};

// The frames of one row (none when its total is 0).
std::vector<AuxchFrame> AuxFramesOf(const CAuxchEntry& row);

// The dialog's title text: "Assegna addebiti a: " and, when the extension
// is known, a blank and "number-name".
std::string AuxTitle(uint16_t extensionId, const CExtInfo& extensions, Language language);

class AuxchSheet {
 public:
  AuxchSheet() = default;
  explicit AuxchSheet(std::vector<CAuxchEntry> rows);

  const std::vector<CAuxchEntry>& Rows() const { return rows_; }
  size_t Size() const { return rows_.size(); }
  bool FreePrice(size_t row) const;

  // "++" and "--" on a row; `priceText` is the price edit (read only for a
  // free-price row). False when nothing changed (no such row, a bound
  // reached, an amount of 0, a total that would leave 32 bits).
  bool Increase(size_t row, std::string_view priceText = {});
  bool Decrease(size_t row, std::string_view priceText = {});

  // Every frame OK sends, in order.
  std::vector<AuxchFrame> Frames() const;

  // Sends the frames through `send` in order, stopping at the first one it
  // refuses. What was sent is taken off the rows. The number of frames
  // sent; `failed` tells whether one was refused.
  using FrameSender = std::function<bool(const AuxchFrame&)>;
  size_t Send(const FrameSender& send, bool* failed = nullptr);

 private:
  bool Change(size_t row, std::string_view priceText, int sign);
  void TakeOff(const AuxchFrame& frame);

  std::vector<CAuxchEntry> rows_;
};

// Sends the sheet's frames to the extension over the link (0xFE28, without
// waiting). True when every frame went out.
[[nodiscard]] bool SendAuxCharges(LinkClient& link, uint16_t extensionId, AuxchSheet& sheet,
                                  size_t* sent = nullptr);

}  // namespace zy
