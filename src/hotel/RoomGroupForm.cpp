/*
 * Holds the check-in and group dialog's state and runs its link traffic. Open reads each member's
 * group number and flag word in group mode, and builds plan lines from freshly reloaded prices.
 * SetGroupText keeps the box and the description in step. Accept sends check-in, group number,
 * operator bit, description file and WiFi accounts, in that order. All messages go through
 * RoomGroupServices::show, and ReadWord separates an absent parameter from an unanswered or
 * malformed one.
 */
#include "hotel/RoomGroupForm.h"

#include <algorithm>
#include <cstdio>

#include "base/StringIds.h"
#include "hotel/GroupFile.h"
#include "hotel/RoomText.h"
#include "hotel/WifiRequests.h"
#include "link/DataMemCache.h"
#include "link/FrameBuilders.h"
#include "link/LinkClient.h"

namespace zy {

namespace {

// Lower-case hex without prefix or padding, the form ParseHexWord reads back; 16 bytes hold any
// 32-bit value with its NUL.
std::string Hex(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", value);
  return buf;
}

// A text with its NUL, as data-memory values are written.
std::string WithNul(std::string text) {
  text.push_back('\0');
  return text;
}

// kAbsent is a real answer with no value and reads as 0; only kUnreadable makes callers stop.
enum class WordRead { kValue, kAbsent, kUnreadable };

// Reads a hexadecimal word of an extension: absent counts as 0; an
// unanswered read or a value that is not hexadecimal is unreadable.
WordRead ReadWord(LinkClient& link, uint16_t owner, uint16_t parameter, uint32_t& value) {
  bool answered = false;
  const auto raw = link.ReadParameter(owner, parameter, &answered);
  // Tested before raw, because an unanswered read also yields no value and must not pass as
  // absent.
  if (!answered) return WordRead::kUnreadable;
  if (!raw) {
    value = 0;
    return WordRead::kAbsent;
  }
  const auto parsed = ParseHexWord(*raw);
  if (!parsed) return WordRead::kUnreadable;
  value = *parsed;
  return WordRead::kValue;
}

}  // namespace

std::optional<uint32_t> ParseHexWord(std::string_view value) {
  // Only the bytes before the first NUL count, so "1f" followed by a NUL and other bytes reads as
  // 0x1F.
  const std::string_view text = value.substr(0, value.find('\0'));
  // Nine or more digits could exceed 32 bits, so they are refused rather than wrapped.
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t n = 0;
  for (const char c : text) {
    uint32_t d = 0;
    if (c >= '0' && c <= '9') {
      d = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Example: "2A" gives 2, then (2 << 4) | 10 = 42.
    n = (n << 4) | d;
  }
  return n;
}

std::string PlanLine(int64_t cents, std::string_view name, Language language) {
  const bool negative = cents < 0;
  // Negating the smallest int64_t directly would overflow; -(cents + 1) + 1 stays in range.
  // Example: -50 gives 49 + 1 = 50.
  const uint64_t magnitude =
      negative ? static_cast<uint64_t>(-(cents + 1)) + 1 : static_cast<uint64_t>(cents);
  const std::string euros = (negative ? "-" : "") + std::to_string(magnitude / 100);
  char hundredths[4];
  // Example: 505 cents gives "5" and "05"; -50 gives "-0" and "50". Four bytes fit two digits and
  // the NUL.
  std::snprintf(hundredths, sizeof hundredths, "%02u", static_cast<unsigned>(magnitude % 100));
  return LoadFormatted(kStrPlanLine, {euros, hundredths, name}, language);
}

std::string CredentialsValue(std::string_view user, std::string_view password, uint16_t planCode) {
  std::string v;
  v.append(user);
  v.push_back('\0');
  v.append(password);
  v.push_back('\0');
  // The plan code is written in decimal, unlike the hexadecimal words of 273 and 275.
  v.append(std::to_string(planCode));
  v.push_back('\0');
  return v;
}

RoomGroupForm::RoomGroupForm(std::vector<CExtEntry> members, bool checkIn, Language language)
    : members_(std::move(members)), checkIn_(checkIn), language_(language) {
  title_ = LoadString(kStrGroupTitle, language_);
  for (const CExtEntry& e : members_) title_ += " " + RoomLabel(e);
}

std::string RoomGroupForm::Label(const CExtEntry& e) const { return RoomLabel(e); }

void RoomGroupForm::Show(const RoomGroupServices& s, bool error, std::string text) const {
  if (s.show) s.show(RoomGroupMessage{error, std::move(text)});
}

bool RoomGroupForm::Open(LinkClient& link, std::vector<WifiPlanOffer> plans,
                         const RoomGroupServices& services) {
  // Reset on every opening so values from an earlier opening do not carry over.
  groupText_.clear();
  operator_ = GroupOperatorState::kOff;
  if (checkIn_) {
    description_ = LoadString(kStrNoGroup, language_);
  } else {
    description_.clear();
    std::optional<uint32_t> group;
    bool groupsDiffer = false;
    std::optional<bool> op;
    bool opsDiffer = false;
    // Each member's group number and flag word are read; only agreement across all members fills
    // the box and the mark.
    for (const CExtEntry& e : members_) {
      uint32_t g = 0;
      uint32_t flags = 0;
      // The flag word is read only when the group read was not unreadable; either failure stops
      // the opening with the member named.
      if (ReadWord(link, e.objectId, kParamGroupNumber, g) == WordRead::kUnreadable ||
          ReadWord(link, e.objectId, kParamFlags, flags) == WordRead::kUnreadable) {
        Show(services, true,
             LoadFormatted(kStrRoomUnanswered,
                           {LoadString(kStrCannotLoadLists, language_), Label(e)}, language_));
        return false;
      }
      // Example: groups 3, 3, 5 set groupsDiffer, so the box stays empty.
      if (group && *group != g) groupsDiffer = true;
      group = g;
      const bool isOp = (flags & kFlagGroupOperator) != 0;
      if (op && *op != isOp) opsDiffer = true;
      op = isOp;
    }
    // Routed through SetGroupText so that the description follows the same rule as typing.
    if (group && !groupsDiffer) (void)SetGroupText(std::to_string(*group), services);
    if (op) {
      // Example: flag words 0x20 and 0x00 give kMixed; all with bit 5 set give kOn.
      operator_ = opsDiffer ? GroupOperatorState::kMixed
                            : (*op ? GroupOperatorState::kOn : GroupOperatorState::kOff);
    }
  }
  plans_ = std::move(plans);
  planLines_.clear();
  wifiRequested_ = false;
  chosenPlan_ = -1;
  if (!plans_.empty()) {
    // Prices as the PBX has them now; a failed reload shows no price.
    const bool loaded = services.reloadCharges && services.reloadCharges();
    for (size_t i = 0; i < plans_.size(); ++i) {
      std::optional<int64_t> price;
      if (loaded && services.chargePrice) {
        // Plan index i is priced by code 90 + i: the third plan reads code 92.
        price = services.chargePrice(static_cast<uint16_t>(kWifiChargeCodeBase + i));
      }
      planLines_.push_back(PlanLine(price.value_or(0), plans_[i].name, language_));
    }
  }
  return true;
}

bool RoomGroupForm::SetGroupText(std::string_view text, const RoomGroupServices& services) {
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  if (!digits.empty()) {
    // Example: "a0 07" keeps "007" and trims it to "7"; "000" becomes "0"; "0123" trims to "123",
    // too long, so it becomes "99".
    const size_t first = digits.find_first_not_of('0');
    std::string trimmed = first == std::string::npos ? "0" : digits.substr(first);
    if (trimmed.size() > 2) trimmed = std::to_string(kMaxGroupNumber);
    digits = trimmed;
  }
  groupText_ = digits;
  // An empty box changes groupText_ but leaves the description alone and reports no change.
  if (digits.empty()) return false;
  const int n = std::stoi(digits);
  std::string next = description_;
  // Groups 33 to 99 keep next equal to the current description, so the call reports no change.
  if (n == 0) {
    next = LoadString(kStrNoGroup, language_);
  } else if (n <= kMaxDescribedGroup) {
    std::optional<std::string> line;
    if (services.readDescription) line = services.readDescription(n);
    // A group whose file cannot be read gets an empty description, not the previous one.
    next = line.value_or("");
  }
  if (next == description_) return false;
  description_ = std::move(next);
  return true;
}

void RoomGroupForm::ChoosePlan(int index) {
  // Any index outside the plans, negative or too large, means no plan.
  chosenPlan_ = index >= 0 && static_cast<size_t>(index) < plans_.size() ? index : -1;
}

RoomGroupResult RoomGroupForm::Accept(LinkClient& link, const RoomGroupServices& services) {
  RoomGroupResult result;
  // Tested before plans_ is indexed; a plan with id -1 never reaches the gateway.
  const bool wantWifi =
      wifiRequested_ && chosenPlan_ >= 0 && plans_[static_cast<size_t>(chosenPlan_)].id != -1;
  // Used only when wantWifi holds, that is, when chosenPlan_ is a valid index.
  const auto planIndex = static_cast<size_t>(chosenPlan_);
  const auto chargeCode = static_cast<uint16_t>(kWifiChargeCodeBase + planIndex);

  // The charge table first: a failure here leaves everything undone, so a
  // second OK does not repeat the check-in.
  int64_t price = 0;
  if (wantWifi) {
    if (!services.reloadCharges || !services.reloadCharges()) {
      Show(services, true, LoadString(kStrCannotLoadLists, language_));
      return result;
    }
    if (services.chargePrice) price = services.chargePrice(chargeCode).value_or(0);
  }
  // Every return after this point closes the dialog, link loss included.
  result.close = true;

  // Marks the link lost, names the room and returns what was done so far; return lost(e) ends
  // every later step.
  const auto lost = [&](const CExtEntry& e) {
    result.linkLost = true;
    Show(services, true, LoadFormatted(kStrRoomSendFailed, {Label(e)}, language_));
    return result;
  };

  // 1. Check-in of each room.
  if (checkIn_) {
    for (const CExtEntry& e : members_) {
      if (SendCheckIn(link, e.objectId)) {
        result.checkedIn.push_back(e.objectId);
        continue;
      }
      // A failed send with the link still up counts as a lost answer: the room is noted and the
      // loop goes on.
      if (!link.LinkUp()) return lost(e);
      result.checkInLost.push_back(e.objectId);
      Show(services, true, LoadFormatted(kStrCheckInUnanswered, {Label(e)}, language_));
    }
  }

  // 2. The group number.
  if (!groupText_.empty()) {
    // groupText_ holds one or two digits from SetGroupText, so stoi gets a plain number; 12 is
    // written as "c" and a NUL.
    const std::string value = WithNul(Hex(static_cast<uint32_t>(std::stoi(groupText_))));
    for (const CExtEntry& e : members_) {
      if (!link.WriteParameter(e.objectId, kParamGroupNumber, value)) return lost(e);
    }
  }

  // 3. The group-operator bit, written only where it changes.
  if (operator_ != GroupOperatorState::kMixed) {
    const bool on = operator_ == GroupOperatorState::kOn;
    for (const CExtEntry& e : members_) {
      uint32_t flags = 0;
      // The flag word is read again so that only bit 5 changes. An unreadable word skips that
      // member with a message, unless the link is down.
      if (ReadWord(link, e.objectId, kParamFlags, flags) == WordRead::kUnreadable) {
        if (!link.LinkUp()) return lost(e);
        Show(services, true,
             LoadFormatted(kStrRoomUnanswered,
                           {LoadString(kStrCannotLoadLists, language_), Label(e)}, language_));
        continue;
      }
      const uint32_t wanted = WithGroupOperator(flags, on);
      if (wanted == flags) continue;
      if (!link.WriteParameter(e.objectId, kParamFlags, WithNul(Hex(wanted)))) return lost(e);
    }
  }

  // 4. The description file of groups 1..32.
  if (!groupText_.empty()) {
    const int group = std::stoi(groupText_);
    // Group 0 or a group above 32 writes no file; a failed write is reported, and the WiFi step
    // still runs.
    if (group >= 1 && group <= kMaxDescribedGroup && services.writeDescription &&
        !services.writeDescription(group, description_)) {
      const std::string name = services.descriptionFileName ? services.descriptionFileName(group)
                                                            : std::to_string(group);
      Show(services, true, LoadFormatted(kStrGroupFileUnwritable, {name}, language_));
    }
  }

  // 5. WiFi accounts, their charges and credentials.
  if (wantWifi) {
    const WifiPlanOffer& plan = plans_[planIndex];
    for (const CExtEntry& e : members_) {
      // Rooms whose check-in went unanswered are skipped; in group mode the list is empty.
      if (checkIn_ && std::find(result.checkInLost.begin(), result.checkInLost.end(), e.objectId) !=
                          result.checkInLost.end()) {
        continue;
      }
      WifiAccountResult account;
      // Without a createAccount service, the default result has code -1, so an error is shown and
      // the step stops.
      if (services.createAccount) account = services.createAccount(e.number, plan.id);
      const std::string value = CredentialsValue(account.user, account.password, chargeCode);
      // A success with an empty password, or a value over 254 bytes, becomes error -1 with detail
      // 0.
      if (account.code == 0 && (account.password.empty() || value.size() > kMaxCredentialsBytes)) {
        account.code = -1;
        account.detail = 0;
      }
      // The first account error ends the WiFi step for the rooms still to come; rooms already done
      // stay done.
      if (account.code != 0) {
        char code[16];
        // %04d counts the sign in the width: -1 prints as "-001".
        std::snprintf(code, sizeof code, "%04d", account.code);
        Show(services, true,
             LoadFormatted(kStrWifiError, {code, std::to_string(account.detail)}, language_));
        break;
      }
      // Shown before the charge and credentials go out, so the user sees the account even if the
      // link then fails.
      Show(services, false,
           LoadFormatted(kStrWifiAccount, {e.number, e.name, account.user, account.password},
                         language_));
      // The price is clamped to 0..65535 for the 16-bit field: 70000 cents goes out as 65535.
      if (!SendChargeAssignment(link, e.objectId, chargeCode,
                                static_cast<uint16_t>(std::clamp<int64_t>(price, 0, 0xFFFF)), 1,
                                true)) {
        return lost(e);
      }
      if (!link.WriteParameter(e.objectId, kParamWifiCredentials, value)) return lost(e);
      // Listed only after both the charge and the credentials were sent.
      result.wifiRooms.push_back(e.objectId);
    }
  }
  return result;
}

}  // namespace zy
