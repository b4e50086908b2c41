// Many programmable keys and many room events for a scenario, for the
// benchmarks and the demo: deterministic, so that two runs are alike.
//
// Threading: plain functions on a scenario the caller owns.
#pragma once

#include <cstdint>
#include <string>

#include "pbxsim/Scenario.h"

namespace pbxsim {

// Gives the extension with `number` `count` keys (at most 2048), of every
// class in turn: an extension key on each of the other extensions whose id
// has bit 15, a trunk key, a stored number (its 9217 text set too), a
// numbered function 0x03xx and another function. False when there is no
// such extension.
[[nodiscard]] bool GenerateKeys(Scenario& scenario, const std::string& number, int count);

// Adds `count` room events spread over the scenario's rooms: check-ins,
// check-outs, wake-up alarms with each result, check-ins without a
// check-out and check-in/outs, a few minutes apart from 1 December 2026
// (the gaps from `seed`). False when the scenario has no rooms.
[[nodiscard]] bool GenerateRoomEvents(Scenario& scenario, int count, uint32_t seed = 1);

// Adds `count` auxiliary charges "Voce N" with the codes from 1 that leave
// bit 8 clear (the bit the owner adds); every seventh is free-price, the
// others cost from 0,50 to 49,99. False for a count above the codes there
// are (32768).
[[nodiscard]] bool GenerateAuxCharges(Scenario& scenario, int count);

}  // namespace pbxsim
