/*
 * Renders a room's records and charges from a running Simulator as text lines, and parses the
 * arguments of a command that turns a parameter on or off.
 */
#include "pbxsim/RoomReport.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "pbxsim/Rooms.h"
#include "pbxsim/Scenario.h"
#include "pbxsim/Simulator.h"

namespace pbxsim {

namespace {

// A missing record prints "-"; trailing NULs are dropped and inner ones shown as "|", so texts A
// and B print "A|B".
std::string Value(const Simulator& sim, uint16_t owner, uint16_t param) {
  const auto v = sim.Record(owner, param);
  if (!v) return "-";
  // Texts up to the last NUL, the NULs between them shown as "|".
  std::string out(v->begin(), v->end());
  while (!out.empty() && out.back() == '\0') out.pop_back();
  for (char& c : out) {
    if (c == '\0') c = '|';
  }
  return out;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char b[3];
  for (uint8_t x : bytes) {
    std::snprintf(b, sizeof b, "%02x", x);
    out += b;
  }
  return out;
}

}  // namespace

// The room is the first whose number record equals the text; nullopt when none matches. Each
// charge owned by the room's id follows the records, as its code and lowercase payload hex.
std::optional<std::string> ShowRoom(const Simulator& sim, const std::string& number) {
  for (const Room& r : sim.Rooms()) {
    if (sim.RecordText(r.id, param::kNumber) != number) continue;
    std::string out =
        "room " + number + " " + FormatHex(r.id) + " " + RoomStateName(r.state) + "\n";
    for (uint16_t p :
         {uint16_t{270}, uint16_t{271}, param::kFlags, uint16_t{275}, kRoomCredentialsParam}) {
      out += std::to_string(p) + " " + Value(sim, r.id, p) + "\n";
    }
    for (const ChargeRecord& c : sim.Charges()) {
      if (c.owner == r.id) out += "charge " + FormatHex(c.code) + " " + Hex(c.payload) + "\n";
    }
    return out;
  }
  return std::nullopt;
}

bool ParseUnansweredCommand(const std::string& args, uint16_t& param, bool& on) {
  std::istringstream in(args);
  std::string p, state;
  // Needs two words, the second exactly "on" or "off"; any later words are not read.
  if (!(in >> p >> state) || (state != "on" && state != "off")) return false;
  char* end = nullptr;
  // Base 0 takes decimal, "0x" hex and leading-zero octal, so "0x10E" and "270" give the same
  // parameter; trailing characters or a value above 0xFFFF fail.
  const unsigned long n = std::strtoul(p.c_str(), &end, 0);
  if (p.empty() || *end != '\0' || n > 0xFFFF) return false;
  param = static_cast<uint16_t>(n);
  on = state == "on";
  return true;
}

}  // namespace pbxsim
