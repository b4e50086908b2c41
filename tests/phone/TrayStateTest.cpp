// The tray's state: which rings get a notice and which leave the missed-call
// mark, as the phone's events arrive in the order the PBX sends them.
#include "phone/TrayState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/StringIds.h"

namespace zy {
namespace {

// One step: r ring starts (window in front: R), s ring stops, b busy, i idle,
// a answered from the notice, t the settle time ran out, w window shown,
// l link lost, k link back.
struct Sequence {
  const char* name;
  const char* steps;
  bool notices;  // some ring asked for a notice
  bool missed;
  TrayStatus status;
};

class TrayStateSequenceTest : public ::testing::TestWithParam<Sequence> {};

TEST_P(TrayStateSequenceTest, MarksOnlyUnansweredRingsTheUserDidNotSee) {
  const Sequence& c = GetParam();
  TrayState state;
  bool noticed = false;
  for (const char* p = c.steps; *p; ++p) {
    switch (*p) {
      case 'r':
        noticed = state.RingStarted(false) || noticed;
        break;
      case 'R':
        noticed = state.RingStarted(true) || noticed;
        break;
      case 's':
        (void)state.RingStopped();
        break;
      case 'b':
        state.StatusChanged(0x03);
        break;
      case 'i':
        state.StatusChanged(0x00);
        break;
      case 'a':
        state.Answered();
        break;
      case 't':
        state.SettleRing();
        break;
      case 'w':
        state.WindowShown();
        break;
      case 'l':
        state.LinkLost();
        break;
      case 'k':
        state.LinkRestored();
        break;
      default:
        FAIL() << "unknown step " << *p;
    }
  }
  EXPECT_EQ(noticed, c.notices);
  EXPECT_EQ(state.MissedMark(), c.missed);
  EXPECT_EQ(state.Status(), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Rings, TrayStateSequenceTest,
    ::testing::Values(
        Sequence{"answeredAfterTheRingStops", "rsbt", true, false, TrayStatus::kInCall},
        Sequence{"callerGaveUp", "rst", true, true, TrayStatus::kLoggedIn},
        Sequence{"answeredFromTheNotice", "rast", true, false, TrayStatus::kLoggedIn},
        Sequence{"ringingInFrontIsNotMissed", "Rst", false, false, TrayStatus::kLoggedIn},
        Sequence{"stillSettling", "rs", true, false, TrayStatus::kLoggedIn},
        Sequence{"stillRinging", "r", true, false, TrayStatus::kRinging},
        Sequence{"shownClearsTheMark", "rstw", true, false, TrayStatus::kLoggedIn},
        Sequence{"markStaysOverLaterCalls", "rstRsbti", true, true, TrayStatus::kLoggedIn},
        Sequence{"aNewRingSettlesTheLast", "rsRsbt", true, true, TrayStatus::kInCall},
        // Waiting call during a call: the phone stays busy, nothing answers it.
        Sequence{"waitingCallNotAnswered", "brst", true, true, TrayStatus::kInCall},
        Sequence{"waitingCallAnsweredFromTheNotice", "brast", true, false, TrayStatus::kInCall},
        Sequence{"linkLostWhileRinging", "rl", true, true, TrayStatus::kLinkLost},
        Sequence{"linkBack", "blk", false, false, TrayStatus::kLoggedIn},
        Sequence{"aStopWithoutARingIsNothing", "st", false, false, TrayStatus::kLoggedIn}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrayStateTest, StatusTextFollowsTheState) {
  TrayState state;
  EXPECT_EQ(state.StatusTextId(), kStrTrayLoggedIn);
  (void)state.RingStarted(false);
  EXPECT_EQ(state.StatusTextId(), kStrTrayRinging);
  (void)state.RingStopped();
  state.StatusChanged(0x01);
  EXPECT_EQ(state.StatusTextId(), kStrTrayInCall);
  state.LinkLost();
  EXPECT_EQ(state.StatusTextId(), kStrTrayLinkLost);
}

TEST(TrayStateTest, CallerTextIsTheDisplayWithoutHeaderBlankAndMenuLines) {
  DisplayModel display;
  auto set = [&](uint8_t line, const std::string& text) {
    DisplayLine l;
    l.line = line;
    l.text = text;
    ASSERT_TRUE(display.SetLine(l));
  };
  set(0, "Centralino 200                  ");
  set(2, "   Chiamata in arrivo           ");
  set(3, "202");
  set(4, "Direzione \x95 piano 2");
  set(6, "1. Rispondi");
  set(7, "2\x95 Devia");
  EXPECT_EQ(CallerText(display), "Chiamata in arrivo\n202\nDirezione \x95 piano 2");
  EXPECT_EQ(CallerText(DisplayModel{}), "");
}

}  // namespace
}  // namespace zy
