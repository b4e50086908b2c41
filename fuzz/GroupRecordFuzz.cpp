// A group number record (parameter 275) and a group description file, as
// the PBX and the disk hand them over.
//
// Input: the first byte chooses the part; the rest is the record's payload
// (several records, cut at each 0xFF, each making a member of the group it
// names) or the file's bytes. The rows must hold every member once, the
// groups highest first; a description is one line of at most 254 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hotel/Group.h"
#include "hotel/GroupFile.h"

namespace {

void Check(bool rule) {
  if (!rule) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zy;
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    std::vector<CGroup> groups;
    size_t members = 0;
    size_t start = 0;
    uint16_t id = 0;
    while (start <= rest.size()) {
      size_t end = rest.find('\xFF', start);
      if (end == std::string_view::npos) end = rest.size();
      const uint32_t number = GroupNumberOf(std::string(rest.substr(start, end - start)));
      CExtEntry e{false, id, "", std::to_string(id)};
      AddGroupMember(groups, number, CGroupMember{e, (id & 1) != 0});
      if (number != 0) ++members;
      ++id;
      start = end + 1;
    }
    size_t listed = 0;
    const std::vector<GroupRow> rows = GroupRows(groups);
    Check(rows.size() == groups.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      Check(rows[i].number != 0);
      if (i > 0) Check(rows[i - 1].number > rows[i].number);
      Check(rows[i].group == std::to_string(rows[i].number));
    }
    for (const CGroup& g : groups) listed += g.members.size();
    Check(listed == members);
  } else {
    const std::string d = GroupDescriptionFromBytes(rest);
    Check(d.size() <= kGroupFileDescriptionMax);
    Check(d.find('\n') == std::string::npos);
    Check(d.find('\0') == std::string::npos);
    Check(rest.substr(0, d.size()) == d);
  }
  return 0;
}
