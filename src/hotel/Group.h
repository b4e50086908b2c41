// The groups of extensions: each extension's group number (parameter 275,
// lower-case hexadecimal, absent or 0 for none), the group-operator mark
// (bit 5 of parameter 273) and the description kept in the group's
// description file. `CGroup` is one group as the groups panel shows it; the
// groups are built from the extension list whenever the panel opens and do
// not follow later changes.
//
// Building reads the PBX one extension at a time and stops at the first
// read the PBX leaves unanswered: the rest would go the same way, each
// after the full reply time-out. An absent record is an answer (no group,
// no mark).
//
// Check-out of a group sends 0xFE18 for each member, names the members the
// PBX did not answer, shows the members' charges and, once that panel has
// closed, deletes the WiFi credentials (parameter 1073) of the members
// checked out, as the room menu does.
//
// Threading: the building and the check-out run synchronous link requests:
// window thread or the command-line client's main thread. The row
// functions are pure.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/ExtInfo.h"

namespace zy {

class LinkClient;

inline constexpr uint32_t kGroupOperatorBit = 0x20;  // of parameter 273
// Windows-1252 bullet before a group operator's number.
inline constexpr char kGroupOperatorMark = '\x95';

struct CGroupMember {
  CExtEntry extension;
  bool groupOperator = false;
  bool operator==(const CGroupMember&) const = default;
};

struct CGroup {
  std::optional<std::string> description;  // absent when its file cannot be read
  uint32_t number = 0;
  std::vector<CGroupMember> members;  // in extension-list order
  bool operator==(const CGroup&) const = default;
};

// The description of a group (Windows-1252), nothing when its file cannot
// be read.
using GroupDescriptionReader = std::function<std::optional<std::string>(uint32_t group)>;

// The group number held by a value of parameter 275 ("%lx" rule); 0 for
// none.
uint32_t GroupNumberOf(const std::optional<std::string>& value);

// Adds `extension` to the group `number` (none for 0), making the group at
// the end of `groups` when it is not there yet.
void AddGroupMember(std::vector<CGroup>& groups, uint32_t number, CGroupMember member);

struct GroupLoad {
  bool ok = false;
  std::vector<CGroup> groups;  // in order of first appearance
  // The extension whose read went unanswered (the building stopped there).
  std::optional<uint16_t> unanswered;
  size_t reads = 0;  // data-memory reads sent
};

// Reads 275 of every extension in order, then 273 of each member, then the
// groups' descriptions through `describe` (no description without it).
[[nodiscard]] GroupLoad LoadGroups(LinkClient& link, std::span<const CExtEntry> extensions,
                                   const GroupDescriptionReader& describe);

// One row of the groups list: the group number in decimal, the description
// (empty when absent) and the members' numbers separated by ",", each
// group operator's preceded by the bullet byte. Windows-1252.
struct GroupRow {
  uint32_t number = 0;
  std::string group;
  std::string description;
  std::string members;
  bool operator==(const GroupRow&) const = default;
};
GroupRow MakeGroupRow(const CGroup& group);
// The rows in list order: group number, highest first.
std::vector<GroupRow> GroupRows(std::span<const CGroup> groups);
// The groups in list order (copies).
std::vector<CGroup> GroupsInListOrder(std::span<const CGroup> groups);

// The members' object ids, in member order.
std::vector<uint16_t> GroupMemberIds(const CGroup& group);

struct GroupCheckOutHooks {
  // Members the PBX did not answer (once, before the charge panel).
  std::function<void(std::span<const CGroupMember>)> failed;
  // The members' charges, without clearing; returns when the panel closes.
  std::function<void(std::span<const uint16_t>)> showCharges;
  // The key list takes the rooms' new lamp states.
  std::function<void()> refill;
};

struct GroupCheckOutResult {
  std::vector<uint16_t> done;
  std::vector<uint16_t> failed;
  std::vector<uint16_t> credentialsDeleted;
};

// Nothing for a group without members.
GroupCheckOutResult CheckOutGroup(LinkClient& link, const CGroup& group,
                                  const GroupCheckOutHooks& hooks);

}  // namespace zy
