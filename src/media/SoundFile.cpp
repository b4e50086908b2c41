/*
 * Reads a sound file through libsndfile as 16-bit frames, in chunks of up to 4096. Each frame's
 * channels are averaged into one double, and reading stops after maxSeconds at the file's own
 * rate. Samples already at the phone's rate are only rounded and clamped. Any other rate gets one
 * resampling pass, which box-averages when the file is faster and interpolates linearly when it is
 * slower.
 */
#include "media/SoundFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "media/AudioDevice.h"

namespace zy {
namespace {

// Rounds to the nearest integer and clamps to the int16 range, so an average that overshoots is
// held at the limit instead of wrapping.
int16_t Saturate(double v) {
  return static_cast<int16_t>(std::clamp(std::lround(v), long{INT16_MIN}, long{INT16_MAX}));
}

}  // namespace

std::optional<std::vector<int16_t>> ReadSoundFile(const std::string& path, std::string& error,
                                                  int maxSeconds) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    error = path + ": " + sf_strerror(nullptr);
    return std::nullopt;
  }
  if (info.channels <= 0 || info.samplerate <= 0) {
    sf_close(file);
    error = path + ": no sound in the file";
    return std::nullopt;
  }
  // The limit counts frames at the file's rate, so the cut happens before resampling: a 44100 Hz
  // file with maxSeconds 600 stops after 26,460,000 frames.
  const sf_count_t maxFrames = static_cast<sf_count_t>(info.samplerate) * maxSeconds;
  const sf_count_t wanted = std::min<sf_count_t>(info.frames, maxFrames);
  std::vector<double> mono;
  mono.reserve(static_cast<size_t>(std::max<sf_count_t>(wanted, 0)));
  std::vector<short> chunk(4096 * static_cast<size_t>(info.channels));
  while (static_cast<sf_count_t>(mono.size()) < wanted) {
    const sf_count_t want =
        std::min<sf_count_t>(4096, wanted - static_cast<sf_count_t>(mono.size()));
    const sf_count_t got = sf_readf_short(file, chunk.data(), want);
    // A short or failed read ends the loop, keeping the frames read so far.
    if (got <= 0) break;
    for (sf_count_t f = 0; f < got; ++f) {
      double sum = 0;
      for (int c = 0; c < info.channels; ++c) {
        sum += chunk[static_cast<size_t>(f * info.channels + c)];
      }
      mono.push_back(sum / info.channels);
    }
  }
  sf_close(file);

  std::vector<int16_t> out;
  if (info.samplerate == kAudioSampleRate) {
    out.reserve(mono.size());
    for (double v : mono) out.push_back(Saturate(v));
    return out;
  }
  // Other rates: each output sample averages the input over its own span
  // when the file is faster than 8 kHz, and interpolates when it is slower.
  const double ratio = static_cast<double>(info.samplerate) / kAudioSampleRate;
  // Example: at 16000 Hz the ratio is 2, so 1000 mono samples become 500, and output i averages
  // inputs 2i and 2i+1. At 4000 Hz the ratio is 0.5, so 1000 samples become 2000, and output 3
  // lies halfway between inputs 1 and 2.
  const size_t n = static_cast<size_t>(static_cast<double>(mono.size()) / ratio);
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const double start = static_cast<double>(i) * ratio;
    double v = 0;
    if (ratio > 1.0) {
      const size_t a = static_cast<size_t>(start);
      // Taking at least a+1 keeps the division below from being by zero, and the min keeps the
      // span inside the vector.
      const size_t b = std::min(mono.size(), std::max(a + 1, static_cast<size_t>(start + ratio)));
      for (size_t k = a; k < b; ++k) v += mono[k];
      v /= static_cast<double>(b - a);
    } else {
      const size_t a = static_cast<size_t>(start);
      const double frac = start - static_cast<double>(a);
      const double x0 = mono[a];
      // The last sample has no right neighbour, so it is repeated.
      const double x1 = a + 1 < mono.size() ? mono[a + 1] : x0;
      v = x0 + (x1 - x0) * frac;
    }
    out.push_back(Saturate(v));
  }
  return out;
}

}  // namespace zy
