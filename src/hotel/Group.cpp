/*
 * Builds the groups of extensions from PBX parameter reads, turns them into list rows and checks a
 * whole group out. LoadGroups reads each extension's group number and gathers members in
 * first-seen order, then reads each member's flags for the operator bit and finally asks for the
 * descriptions. The first read left unanswered ends the load with ok false and that extension
 * recorded. CheckOutGroup sends a check-out for each member, runs the hooks and then deletes the
 * credentials of the members checked out.
 */
#include "hotel/Group.h"

#include <algorithm>

#include "base/SettingsStore.h"
#include "hotel/RoomCommands.h"
#include "link/DataMemCache.h"
#include "link/FrameBuilders.h"
#include "link/LinkClient.h"

namespace zy {

uint32_t GroupNumberOf(const std::optional<std::string>& value) {
  return value ? ParseHexNumber(ParameterText(*value)) : 0;
}

void AddGroupMember(std::vector<CGroup>& groups, uint32_t number, CGroupMember member) {
  // Group 0 means none, so such an extension joins no group.
  if (number == 0) return;
  auto it = std::find_if(groups.begin(), groups.end(),
                         [number](const CGroup& g) { return g.number == number; });
  if (it == groups.end()) {
    groups.push_back(CGroup{std::nullopt, number, {}});
    it = groups.end() - 1;
  }
  it->members.push_back(std::move(member));
}

GroupLoad LoadGroups(LinkClient& link, std::span<const CExtEntry> extensions,
                     const GroupDescriptionReader& describe) {
  GroupLoad load;
  const auto read = [&](uint16_t owner, uint16_t parameter, std::optional<std::string>& value) {
    bool answered = false;
    ++load.reads;
    value = link.ReadParameter(owner, parameter, &answered);
    // Only a missing answer stops the load; an absent record is an answer and gives nullopt.
    if (!answered) load.unanswered = owner;
    return answered;
  };
  for (const CExtEntry& e : extensions) {
    std::optional<std::string> value;
    // The groups gathered so far are returned, but ok stays false.
    if (!read(e.objectId, kParamGroupNumber, value)) return load;
    AddGroupMember(load.groups, GroupNumberOf(value), CGroupMember{e, false});
  }
  for (CGroup& g : load.groups) {
    for (CGroupMember& m : g.members) {
      std::optional<std::string> flags;
      if (!read(m.extension.objectId, kParamFlags, flags)) return load;
      // A missing flags record or a cleared operator bit makes a plain member.
      m.groupOperator = flags && (ParseHexNumber(ParameterText(*flags)) & kGroupOperatorBit) != 0;
    }
    if (describe) g.description = describe(g.number);
  }
  load.ok = true;
  return load;
}

GroupRow MakeGroupRow(const CGroup& group) {
  GroupRow row;
  row.number = group.number;
  row.group = std::to_string(group.number);
  row.description = group.description.value_or(std::string());
  for (size_t i = 0; i < group.members.size(); ++i) {
    if (i != 0) row.members.push_back(',');
    if (group.members[i].groupOperator) row.members.push_back(kGroupOperatorMark);
    row.members += group.members[i].extension.number;
  }
  return row;
}

std::vector<CGroup> GroupsInListOrder(std::span<const CGroup> groups) {
  std::vector<CGroup> out(groups.begin(), groups.end());
  // Highest number first; stable, so groups with equal numbers keep their input order.
  std::stable_sort(out.begin(), out.end(),
                   [](const CGroup& a, const CGroup& b) { return a.number > b.number; });
  return out;
}

std::vector<GroupRow> GroupRows(std::span<const CGroup> groups) {
  std::vector<GroupRow> rows;
  for (const CGroup& g : GroupsInListOrder(groups)) rows.push_back(MakeGroupRow(g));
  return rows;
}

std::vector<uint16_t> GroupMemberIds(const CGroup& group) {
  std::vector<uint16_t> ids;
  for (const CGroupMember& m : group.members) ids.push_back(m.extension.objectId);
  return ids;
}

GroupCheckOutResult CheckOutGroup(LinkClient& link, const CGroup& group,
                                  const GroupCheckOutHooks& hooks) {
  GroupCheckOutResult result;
  if (group.members.empty()) return result;
  std::vector<CGroupMember> failed;
  for (const CGroupMember& m : group.members) {
    if (SendCheckOut(link, m.extension.objectId)) {
      result.done.push_back(m.extension.objectId);
    } else {
      result.failed.push_back(m.extension.objectId);
      failed.push_back(m);
    }
  }
  // The refill runs only when some member was checked out, and the failed hook runs once with
  // every failed member.
  if (hooks.refill && !result.done.empty()) hooks.refill();
  if (hooks.failed && !failed.empty()) hooks.failed(failed);
  // The charge panel opens for the whole group whatever the check-outs did.
  const std::vector<uint16_t> members = GroupMemberIds(group);
  if (hooks.showCharges) hooks.showCharges(members);
  // Credentials are deleted only for members checked out, and only after showCharges has returned.
  result.credentialsDeleted = DeleteRoomCredentials(link, result.done);
  return result;
}

}  // namespace zy
