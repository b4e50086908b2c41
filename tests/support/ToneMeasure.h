// Measures a recorded tone: its level in dBFS and its strongest frequency.
//
// Threading: plain functions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace zy::test {

inline double LevelDbfs(std::span<const int16_t> s) {
  double e = 0;
  for (int16_t v : s) e += static_cast<double>(v) * v;
  const double rms = s.empty() ? 0 : std::sqrt(e / static_cast<double>(s.size()));
  return rms > 0 ? 20 * std::log10(rms / 32768.0) : -200;
}

// A steady tone's level over the 20 ms blocks of a recording: the median of
// the blocks' levels, and the share of blocks that carry sound at all (above
// -40 dBFS). A block the machine's scheduling left silent (a late buffer of
// a loaded machine) then shows as a lower share, not as a lower level.
struct BlockLevels {
  double medianDbfs = -200;
  double soundShare = 0;
};
inline BlockLevels LevelOfBlocks(std::span<const int16_t> s, size_t block = 160) {
  std::vector<double> levels;
  size_t sound = 0;
  for (size_t at = 0; at + block <= s.size(); at += block) {
    levels.push_back(LevelDbfs(s.subspan(at, block)));
    if (levels.back() > -40) ++sound;
  }
  BlockLevels out;
  if (levels.empty()) return out;
  std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
  out.medianDbfs = levels[levels.size() / 2];
  out.soundShare = static_cast<double>(sound) / static_cast<double>(levels.size());
  return out;
}

// Power of `hz` in `s` at 8 kHz (Goertzel).
inline double PowerAt(std::span<const int16_t> s, double hz) {
  const double w = 2 * std::acos(-1.0) * hz / 8000.0;
  const double k = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (int16_t v : s) {
    const double s0 = v + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// The frequency between 100 and 3900 Hz (10 Hz steps) with the most power.
inline double DominantHz(std::span<const int16_t> s) {
  double best = 0, bestPower = -1;
  for (double hz = 100; hz <= 3900; hz += 10) {
    const double p = PowerAt(s, hz);
    if (p > bestPower) {
      bestPower = p;
      best = hz;
    }
  }
  return best;
}

}  // namespace zy::test
