// Sound files read as the phone's 8 kHz mono samples (ring sounds, the
// virtual device's capture).
//
// Threading: plain function; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zy {

// Reads a WAV file (or any format libsndfile reads) as 8 kHz mono samples:
// channels are mixed, other rates resampled. Nothing, with the reason in
// `error`, when it cannot be read. Files longer than `maxSeconds` are cut.
std::optional<std::vector<int16_t>> ReadSoundFile(const std::string& path, std::string& error,
                                                  int maxSeconds = 600);

}  // namespace zy
