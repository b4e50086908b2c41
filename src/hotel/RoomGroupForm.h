// The check-in and group dialog's decisions without the window: the opening
// (title, common group number, description, three-state group-operator mark,
// WiFi plan lines), the rule that fills the description while a group number
// is typed, and OK in its order: check-in (0xFE19) of each room, the group
// number (parameter 275), the group-operator bit (bit 5 of parameter 273),
// the group's description file, then per room a gateway account, its charge
// (0xFE28, code 90 + plan index) and its credentials (parameter 1073).
//
// Faults this code refuses to hide:
// - a read of 273 or 275 that goes unanswered, or a value that is not
//   hexadecimal, is not taken as 0: nothing is written for that extension
//   and a message names it;
// - the charge table is reloaded before anything is sent, so a failed reload
//   leaves the dialog open with nothing done (OK again does not check in
//   twice);
// - a room whose check-in went unanswered is named and gets no WiFi account
//   and no charge;
// - a frame that cannot be sent (link down) is reported naming the room, and
//   nothing more is sent;
// - an unwritable description file is named (its old content stays).
//
// Messages go out through RoomGroupServices::show in the order a user would
// see them; texts are Windows-1252 like every core text.
//
// Threading: one owner thread (the window thread, or the command-line
// client's main thread): Open and Accept run synchronous link requests and
// call the services on that thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <filesystem>

#include "base/StringTable.h"
#include "model/ExtInfo.h"

namespace zy {

class LinkClient;

// Texts of the dialog (string table ids).
inline constexpr int kStrNoGroup = 61990;            // "Nessun gruppo"
inline constexpr int kStrGroupTitle = 61991;         // "Assegna gruppo a: "
inline constexpr int kStrWifiAccount = 61993;        // "WiFi per camera %1 %2 username:%3 ..."
inline constexpr int kStrPlanLine = 61994;           // "€ %1,%2 - %3"
inline constexpr int kStrRoomUnanswered = 61995;     // 311 followed by the extension
inline constexpr int kStrCheckInUnanswered = 61996;  // check-in without answer, no WiFi
inline constexpr int kStrRoomSendFailed = 61997;     // a frame for the room not sent
inline constexpr int kStrGroupFileFailed = 61998;    // "%1" could not be written
inline constexpr int kStrWifiNoPlans = 61999;        // a plan asked where none is offered

// Parameters of an extension used here.
inline constexpr uint16_t kParamWifiCredentials = 1073;
// Bit 5 of the flag word (parameter 273): operator of its group.
inline constexpr uint32_t kFlagGroupOperator = 0x20;
// Plan index i is charged as auxiliary charge code 90 + i.
inline constexpr uint16_t kWifiChargeCodeBase = 90;
// Highest group number; groups 1..32 have a description file.
inline constexpr int kMaxGroupNumber = 99;
inline constexpr int kMaxDescribedGroup = 32;
// Largest value of parameter 1073 (three texts with their NULs).
inline constexpr size_t kMaxCredentialsBytes = 254;

// A data-memory flag or number word: 1 to 8 hexadecimal digits (either
// case) up to the value's NUL, as unsigned 32 bits. Nothing for an empty
// value, other characters or more digits.
std::optional<uint32_t> ParseHexWord(std::string_view value);

// The flag word with the group-operator bit set or cleared; every other bit
// (bit 31 included) as it was.
constexpr uint32_t WithGroupOperator(uint32_t flags, bool on) {
  return on ? (flags | kFlagGroupOperator) : (flags & ~kFlagGroupOperator);
}

// "€ 5,00 - name" (Windows-1252, the euro sign is 0x80); a negative price
// keeps its sign ("€ -0,50").
std::string PlanLine(int64_t cents, std::string_view name, Language language);

// The value of parameter 1073: user, password and decimal plan code, each
// followed by a NUL.
std::string CredentialsValue(std::string_view user, std::string_view password, uint16_t planCode);

enum class GroupOperatorState : uint8_t { kOff = 0, kOn = 1, kMixed = 2 };

// A plan the gateway offers, in its list order.
struct WifiPlanOffer {
  int32_t id = -1;
  std::string name;  // Windows-1252
};

// What the gateway said to "create an account": code 0 with the user and
// password, or -1 with a detail number (HTTP status, else the transfer
// library's code, else 0).
struct WifiAccountResult {
  int code = -1;
  long detail = 0;
  std::string user;
  std::string password;
};

struct RoomGroupMessage {
  bool error = false;  // error icon; else information
  std::string text;    // Windows-1252
  bool operator==(const RoomGroupMessage&) const = default;
};

// What the dialog works through besides the link.
struct RoomGroupServices {
  // First line of a group's description file; nothing when it cannot be
  // read.
  std::function<std::optional<std::string>(int group)> readDescription;
  // Writes the group's description file; false when it could not be
  // written (the old one kept).
  std::function<bool(int group, const std::string& description)> writeDescription;
  // The file's name for the message.
  std::function<std::string(int group)> descriptionFileName;
  // Reloads the auxiliary charge table from the PBX; false on failure.
  std::function<bool()> reloadCharges;
  // Price in cents of an auxiliary charge code; nothing when absent.
  std::function<std::optional<int64_t>(uint16_t code)> chargePrice;
  // Creates the room's gateway account on the plan.
  std::function<WifiAccountResult(const std::string& roomNumber, int32_t planId)> createAccount;
  // A message shown to the user (modal: returns when dismissed).
  std::function<void(const RoomGroupMessage&)> show;
};

struct RoomGroupResult {
  bool close = false;                 // the dialog closes
  std::vector<uint16_t> checkedIn;    // 0xFE19 answered
  std::vector<uint16_t> checkInLost;  // 0xFE19 unanswered
  std::vector<uint16_t> wifiRooms;    // account, charge and credentials done
  bool linkLost = false;              // a frame could not be sent: stopped there
};

class CAuxchInfo;
class WifiGateway;
struct WifiConfig;

// The services of the phone: the description files of `folder`, the
// auxiliary charge table (reloaded over `link`) and, when given, the WiFi
// gateway with its settings. `show` is left to the caller.
RoomGroupServices StandardRoomGroupServices(LinkClient& link, CAuxchInfo& charges,
                                            std::filesystem::path folder, WifiGateway* gateway,
                                            const WifiConfig* config);
// The plans check-in offers: the gateway's list when its service is active
// and has loaded plans, else none.
std::vector<WifiPlanOffer> OfferedPlans(const WifiGateway* gateway);

class RoomGroupForm {
 public:
  RoomGroupForm(std::vector<CExtEntry> members, bool checkIn,
                Language language = Language::Italian);

  // The opening. `plans` are the gateway's plans when the WiFi service is
  // active and has loaded them, else empty. False when the dialog must not
  // open (an unreadable 273 or 275 in group mode; the message was shown).
  [[nodiscard]] bool Open(LinkClient& link, std::vector<WifiPlanOffer> plans,
                          const RoomGroupServices& services);

  bool CheckIn() const { return checkIn_; }
  const std::vector<CExtEntry>& Members() const { return members_; }
  const std::string& Title() const { return title_; }

  // The group number box: digits only, 0..99; empty when the members differ
  // (or in check-in mode until typed).
  const std::string& GroupText() const { return groupText_; }
  // A change of the box: keeps only its digits, limits it to 99 and applies
  // the description rule (1..32: the file's first line or nothing; 0:
  // "Nessun gruppo"; else unchanged). True when the description changed.
  bool SetGroupText(std::string_view text, const RoomGroupServices& services);
  const std::string& Description() const { return description_; }
  void SetDescription(std::string text) { description_ = std::move(text); }

  GroupOperatorState Operator() const { return operator_; }
  void SetOperator(GroupOperatorState state) { operator_ = state; }

  // WiFi: offered only with plans; the box starts unchecked, no plan chosen.
  bool WifiOffered() const { return !plans_.empty(); }
  const std::vector<WifiPlanOffer>& Plans() const { return plans_; }
  const std::vector<std::string>& PlanLines() const { return planLines_; }
  bool WifiRequested() const { return wifiRequested_; }
  void SetWifiRequested(bool on) { wifiRequested_ = on && WifiOffered(); }
  int ChosenPlan() const { return chosenPlan_; }  // -1: none
  void ChoosePlan(int index);

  // OK. The result says whether the dialog closes.
  RoomGroupResult Accept(LinkClient& link, const RoomGroupServices& services);

 private:
  void Show(const RoomGroupServices& s, bool error, std::string text) const;
  std::string Label(const CExtEntry& e) const;

  std::vector<CExtEntry> members_;
  bool checkIn_ = false;
  Language language_;
  std::string title_;
  std::string groupText_;
  std::string description_;
  GroupOperatorState operator_ = GroupOperatorState::kOff;
  std::vector<WifiPlanOffer> plans_;
  std::vector<std::string> planLines_;
  bool wifiRequested_ = false;
  int chosenPlan_ = -1;
};

}  // namespace zy
