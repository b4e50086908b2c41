// The contrast measure against the guidelines' published reference pairs,
// and the raise of a text colour that falls short.
#include <gtest/gtest.h>

#include "base/Contrast.h"

namespace zy {
namespace {

TEST(ContrastTest, ReferencePairs) {
  struct Case {
    Rgb a;
    Rgb b;
    double ratio;
  };
  const Case cases[] = {
      {{0, 0, 0}, {255, 255, 255}, 21.0},
      {{255, 255, 255}, {0, 0, 0}, 21.0},  // order does not matter
      {{0x77, 0x77, 0x77}, {255, 255, 255}, 4.48},
      {{0x76, 0x76, 0x76}, {255, 255, 255}, 4.54},
      {{255, 0, 0}, {255, 255, 255}, 4.00},
      {{0, 0, 255}, {255, 255, 255}, 8.59},
      {{0x80, 0x80, 0x80}, {0x80, 0x80, 0x80}, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01)
        << int(c.a.r) << "," << int(c.a.g) << "," << int(c.a.b);
  }
  EXPECT_NEAR(RelativeLuminance({255, 255, 255}), 1.0, 1e-9);
  EXPECT_NEAR(RelativeLuminance({0, 0, 0}), 0.0, 1e-9);
}

TEST(ContrastTest, RaiseReachesTheMinimumWithTheSmallestChange) {
  const Rgb lavender{215, 218, 238};
  const Rgb grey{128, 128, 128};
  // The display's former grey on its lavender: well short of 4.5:1.
  EXPECT_LT(ContrastRatio(grey, lavender), 3.0);
  const Rgb raised = RaiseContrast(grey, lavender, kContrastText);
  EXPECT_GE(ContrastRatio(raised, lavender), kContrastText);
  EXPECT_LT(raised.r, grey.r);
  // One level lighter would fall short again.
  const Rgb lighter{static_cast<uint8_t>(raised.r + 1), static_cast<uint8_t>(raised.g + 1),
                    static_cast<uint8_t>(raised.b + 1)};
  EXPECT_LT(ContrastRatio(lighter, lavender), kContrastText);

  // On a dark background the text gets lighter.
  const Rgb graphite{0x31, 0x35, 0x3D};
  const Rgb dim{0x60, 0x60, 0x60};
  const Rgb lifted = RaiseContrast(dim, graphite, kContrastText);
  EXPECT_GT(lifted.r, dim.r);
  EXPECT_GE(ContrastRatio(lifted, graphite), kContrastText);

  // Enough already: unchanged.
  const Rgb black = RaiseContrast({0, 0, 0}, lavender, kContrastText);
  EXPECT_EQ(black.r, 0);
}

}  // namespace
}  // namespace zy
