// Measures a recorded tone: its level in dBFS and its strongest frequency.
//
// Threading: plain functions.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

namespace zy::test {

inline double LevelDbfs(std::span<const int16_t> s) {
  double e = 0;
  for (int16_t v : s) e += static_cast<double>(v) * v;
  const double rms = s.empty() ? 0 : std::sqrt(e / static_cast<double>(s.size()));
  return rms > 0 ? 20 * std::log10(rms / 32768.0) : -200;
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
