/*
 * Computes sRGB relative luminance and contrast ratios, and steps a text colour toward black or
 * white until it contrasts enough.
 */
#include "base/Contrast.h"

#include <algorithm>
#include <cmath>

namespace zy {

namespace {

double Linear(uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(Rgb colour) {
  return 0.2126 * Linear(colour.r) + 0.7152 * Linear(colour.g) + 0.0722 * Linear(colour.b);
}

double ContrastRatio(Rgb a, Rgb b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb RaiseContrast(Rgb text, Rgb background, double minimum) {
  // A luminance of 0.18 or more counts as light, so the text is darkened.
  const bool darken = RelativeLuminance(background) >= 0.18;
  auto step = [darken](uint8_t c) {
    if (darken) return static_cast<uint8_t>(c > 0 ? c - 1 : 0);
    return static_cast<uint8_t>(c < 255 ? c + 1 : 255);
  };
  // At most 256 steps, enough to pin every channel at 0 or 255; the colour is returned even if it
  // is still short of minimum.
  for (int i = 0; i < 256 && ContrastRatio(text, background) < minimum; ++i) {
    text = {step(text.r), step(text.g), step(text.b)};
  }
  return text;
}

}  // namespace zy
