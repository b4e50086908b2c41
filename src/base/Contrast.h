// The contrast of two colours as the web content accessibility guidelines
// measure it: the relative luminance of each sRGB colour, and the ratio
// (L1 + 0.05) / (L2 + 0.05) of the lighter to the darker, from 1 to 21.
// Text needs at least 4.5:1 (level AA), large text 3:1.
//
// Threading: pure functions, any thread.
#pragma once

#include <cstdint>

namespace zy {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

inline constexpr double kContrastText = 4.5;
inline constexpr double kContrastLargeText = 3.0;

// 0 (black) .. 1 (white).
double RelativeLuminance(Rgb colour);
// 1 .. 21, the same whichever colour comes first.
double ContrastRatio(Rgb a, Rgb b);
// `text` darkened (on a light background) or lightened (on a dark one) in
// steps of one level per channel until it reaches `minimum` on
// `background`; unchanged when it already does.
Rgb RaiseContrast(Rgb text, Rgb background, double minimum);

}  // namespace zy
