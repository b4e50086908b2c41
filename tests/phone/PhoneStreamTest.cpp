/*
 * Checks PhoneStream, which decodes the PBX's display byte stream and its status blocks into lists
 * of PhoneAction values. Between calls it keeps the phone status byte and the current mode. The
 * byte stream is read command by command: some commands take a following byte, skip commands hide
 * bytes, and unknown bytes are ignored. The status byte's busy and speech bits drive the buttons,
 * the mute lamp, the microphone and the idle action, and only their changes emit actions. The
 * tests run on a Pro, non-operator fixture stream whose state carries over within a test, and
 * build other layouts locally. PrintTo gives gtest readable output when action lists differ.
 */
#include "phone/PhoneStream.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace zy {

// Readable failure output for the actions.
inline void PrintTo(const PhoneAction& a, std::ostream* os) {
  // gtest finds PrintTo by argument-dependent lookup in zy. The visit prints whichever alternative
  // the variant holds, and an alternative not listed below prints nothing.
  std::visit(
      [os](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // Each `if constexpr` branch is compiled only for its own alternative, so the member
        // accesses in the other branches need not exist on that type.
        if constexpr (std::is_same_v<T, SetLampAction>) {
          *os << "Lamp(" << static_cast<int>(v.lamp) << ", " << v.on << ")";
        } else if constexpr (std::is_same_v<T, StopRingAction>) {
          *os << "StopRing";
        } else if constexpr (std::is_same_v<T, StartRingAction>) {
          *os << "StartRing(" << static_cast<int>(v.sound) << ")";
        } else if constexpr (std::is_same_v<T, CursorAction>) {
          *os << "Cursor(" << int(v.command) << ", " << int(v.position) << ")";
        } else if constexpr (std::is_same_v<T, KeyLampAction>) {
          *os << "KeyLamp(" << v.key << ", " << v.state << ")";
        } else if constexpr (std::is_same_v<T, DisplayLineAction>) {
          *os << "Line(" << v.line.line << ", \"" << v.line.text << "\")";
        } else if constexpr (std::is_same_v<T, BusyAction>) {
          *os << "Busy(" << v.busy << ")";
        } else if constexpr (std::is_same_v<T, EnableButtonsAction>) {
          *os << "Buttons(nd " << v.nd << ", mode " << v.mode << ", id " << v.id << ", uc " << v.uc
              << ")";
        } else if constexpr (std::is_same_v<T, MuteMicrophoneAction>) {
          *os << "MuteMic(" << v.mute << ")";
        } else if constexpr (std::is_same_v<T, PhoneIdleAction>) {
          *os << "PhoneIdle";
        } else if constexpr (std::is_same_v<T, ModeAction>) {
          *os << "Mode(" << v.mode << ", owner " << v.owner << ", param " << v.parameter << ", \""
              << v.fallbackName << "\")";
        }
      },
      a);
}

namespace {

using Bytes = std::vector<uint8_t>;

// Gives the expected lists a compact inline form, with each braced action converted to a
// PhoneAction.
PhoneActions Actions(std::initializer_list<PhoneAction> list) { return PhoneActions(list); }

class PhoneStreamTest : public ::testing::Test {
 protected:
  PhoneActions Display(const Bytes& bytes) { return stream.Display(bytes); }
  // Copies the text's chars into bytes, so status payloads can be written as string literals.
  PhoneActions Status(uint16_t subject, const std::string& payload) {
    const Bytes bytes(payload.begin(), payload.end());
    return stream.Status(subject, bytes);
  }

  // One stream per test, so the status byte and mode set by one call are seen by the following
  // calls.
  PhoneStream stream{PhoneLayout::Pro, /*isOperator=*/false};
};

// --- Lamps ---------------------------------------------------------------

TEST_F(PhoneStreamTest, LampByteIsReadThenSkippedAsItsOwnCommand) {
  // 0x40 switches lamp 0x11 (17, Messages) off and 0x41 switches it on.
  EXPECT_EQ(Display({0x40, 0x11}), Actions({SetLampAction{PhoneLamp::Messages, false}}));
  EXPECT_EQ(Display({0x41, 0x11}), Actions({SetLampAction{PhoneLamp::Messages, true}}));
}

// 0x40 is off, and the other command values shown are on. Lamp numbers 16 to 19 are Nd, Messages,
// Calls and Uc.
TEST_F(PhoneStreamTest, LampNumbersAndStates) {
  struct Case {
    uint8_t command;
    uint8_t number;
    PhoneLamp lamp;
    bool on;
  };
  const Case cases[] = {
      {0x47, 16, PhoneLamp::Nd, true},       {0x40, 16, PhoneLamp::Nd, false},
      {0x44, 18, PhoneLamp::Calls, true},    {0x42, 19, PhoneLamp::Uc, true},
      {0x43, 17, PhoneLamp::Messages, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Display({c.command, c.number}), Actions({SetLampAction{c.lamp, c.on}}))
        << int(c.command) << " " << int(c.number);
  }
}

// The number byte is always read again as a command. 0x29 is ')', which starts the trunk ring,
// while 0x05 does nothing.
TEST_F(PhoneStreamTest, UnknownLampNumberIsIgnoredButStillReadAsACommand) {
  // Lamp 0x29 does not exist; the byte then rings the trunk ring.
  EXPECT_EQ(Display({0x41, 0x29}), Actions({StartRingAction{RingSound::Trunk}}));
  EXPECT_TRUE(Display({0x41, 0x05}).empty());
}

// A lamp command with no number byte after it is dropped.
TEST_F(PhoneStreamTest, LampCommandAtTheEndIsDropped) { EXPECT_TRUE(Display({0x41}).empty()); }

// --- Rings and skipping --------------------------------------------------

TEST_F(PhoneStreamTest, RingCommandsAndStop) {
  // ')' through '-' start the trunk, extension, hold, booking and beep rings in that order, and
  // '(' stops the ring.
  EXPECT_EQ(Display({')', '*', '+', ',', '-', '('}),
            Actions({StartRingAction{RingSound::Trunk}, StartRingAction{RingSound::Extension},
                     StartRingAction{RingSound::Hold}, StartRingAction{RingSound::Booking},
                     StartRingAction{RingSound::Beep}, StopRingAction{}}));
}

// For 0xE0..0xFF the low five bits count the bytes to skip: 0xE3 gives 3, 0xE0 gives 0 and 0xFF
// gives 31.
TEST_F(PhoneStreamTest, LongSkipPassesOverItsBytesThenRings) {
  // E3 skips the three bytes 41 42 43 (which would otherwise switch lamps).
  EXPECT_EQ(Display({0xE3, 0x41, 0x42, 0x43, 0x29}), Actions({StartRingAction{RingSound::Trunk}}));
}

// Both ends of the 0x48..0x4F and 0xC0..0xDF ranges hide exactly the next byte. The last case
// lists single bytes that produce no action.
TEST_F(PhoneStreamTest, SkipCommandsHideWhatFollows) {
  const PhoneActions ringThenStop = Actions({StartRingAction{RingSound::Trunk}, StopRingAction{}});
  struct Case {
    Bytes bytes;
    PhoneActions expected;
    const char* what;
  };
  const Case cases[] = {
      {{0x48, 0x29}, {}, "0x48 skips one byte"},
      {{0x4F, 0x29}, {}, "0x4F skips one byte"},
      {{0xC0, 0x29}, {}, "0xC0 skips one byte"},
      {{0xDF, 0x29}, {}, "0xDF skips one byte"},
      {{0xE1, 0x29}, {}, "0xE1 skips one byte"},
      {{0xE0, 0x29, 0x28}, ringThenStop, "0xE0 skips none"},
      {{0xE2, 0x41, 0x10, 0x29, 0x28}, ringThenStop, "0xE2 skips a whole lamp command"},
      {{0xFF, 0x29}, {}, "0xFF skips 31 bytes, past the end"},
      {{0x00, 0x1F, 0x20, 0x2E, 0x3F, 0x58, 0x7F}, {}, "ignored bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(Display(c.bytes), c.expected) << c.what;
}

// --- Cursor and key lamps --------------------------------------------------

TEST_F(PhoneStreamTest, CursorTakesTwoBytes) {
  // The cursor command consumes its position byte, and only then is 0x29 read as a ring. A cursor
  // command with no position byte produces nothing.
  EXPECT_EQ(Display({0x53, 0x45, 0x29}),
            Actions({CursorAction{0x53, 0x45}, StartRingAction{RingSound::Trunk}}));
  // The position byte is not a command even when it looks like one.
  EXPECT_EQ(Display({0x50, 0x29}), Actions({CursorAction{0x50, 0x29}}));
  EXPECT_TRUE(Display({0x57}).empty());
}

// Worked numbers: 0xA9 has low bits 1, so the key is 0x100 + 0x10 = 0x110, and 0xA9 >> 2 = 0x2A,
// whose low three bits give state 2. In the same way 0xBF gives key 0x300 + 0xFF = 0x3FF and state
// 7.
TEST_F(PhoneStreamTest, ProgrammableKeyLamp) {
  // Key ((c & 3) << 8) + next, state (c >> 2) & 7.
  EXPECT_EQ(Display({0xA0, 0x05}), Actions({KeyLampAction{5, 0}}));
  EXPECT_EQ(Display({0xBF, 0xFF}), Actions({KeyLampAction{0x3FF, 7}}));
  EXPECT_EQ(Display({0xA9, 0x10, 0x28}), Actions({KeyLampAction{0x110, 2}, StopRingAction{}}));
  EXPECT_TRUE(Display({0xA9}).empty());
}

// --- Phone status byte ------------------------------------------------------

TEST_F(PhoneStreamTest, BusyDisablesFunctionButtonsAndIdleEnablesThem) {
  // Bit 0 of the byte after 0x80 is busy. Busy disables all four buttons (nd, mode, id, uc). Going
  // idle enables nd, id and uc for a non-operator, switches the mute lamp off and reports idle.
  EXPECT_EQ(Display({0x81}),
            Actions({BusyAction{true}, EnableButtonsAction{false, false, false, false}}));
  EXPECT_TRUE(stream.Busy());
  EXPECT_EQ(Display({0x80}),
            Actions({BusyAction{false}, EnableButtonsAction{true, false, true, true},
                     SetLampAction{PhoneLamp::Mute, false}, PhoneIdleAction{}}));
  EXPECT_EQ(stream.PhoneStatus(), 0);
}

// For an operator on the Hotel layout, the mode button is enabled instead of nd, from the start
// and again after going idle.
TEST_F(PhoneStreamTest, OperatorGetsTheModeButtonInsteadOfNd) {
  PhoneStream op(PhoneLayout::Hotel, /*isOperator=*/true);
  EXPECT_EQ(op.Buttons(), (EnableButtonsAction{false, true, true, true}));
  op.Display(Bytes{0x81});
  const PhoneActions idle = op.Display(Bytes{0x80});
  ASSERT_GE(idle.size(), 2u);
  EXPECT_EQ(idle[1], PhoneAction(EnableButtonsAction{false, true, true, true}));
}

// Bit 1 is the speech path, and actions come only when bits 0 or 1 change. 0x9D leaves busy set
// and speech clear, so nothing is emitted, though the status is kept as 0x1D.
TEST_F(PhoneStreamTest, SpeechPathDrivesMuteLampAndMicrophone) {
  // Off-hook without speech path: busy, but the speech bit did not change.
  EXPECT_EQ(Display({0x81}),
            Actions({BusyAction{true}, EnableButtonsAction{false, false, false, false}}));
  // Speech path opens: unmuted.
  EXPECT_EQ(Display({0x83}),
            Actions({SetLampAction{PhoneLamp::Mute, false}, MuteMicrophoneAction{false}}));
  // Speech path closes while busy (the user pressed MUTE): muted, lamp on.
  EXPECT_EQ(Display({0x81}),
            Actions({SetLampAction{PhoneLamp::Mute, true}, MuteMicrophoneAction{true}}));
  // Bits 2..4 are kept but change nothing.
  EXPECT_TRUE(Display({0x9D}).empty());
  EXPECT_EQ(stream.PhoneStatus(), 0x1D);
}

// The Basic layout never emits a mute-lamp action, but the microphone is still muted, and going
// idle still emits busy, buttons and idle.
TEST_F(PhoneStreamTest, BasicLayoutHasNoMuteLampButStillMutes) {
  PhoneStream basic(PhoneLayout::Basic, false);
  basic.Display(Bytes{0x83});
  EXPECT_EQ(basic.Display(Bytes{0x81}), Actions({MuteMicrophoneAction{true}}));
  EXPECT_EQ(basic.Display(Bytes{0x80}),
            Actions({BusyAction{false}, EnableButtonsAction{true, false, true, true},
                     PhoneIdleAction{}}));
}

// 0x84 sets only bit 2, so busy never became true and 0x80 emits no busy or buttons actions. The
// idle action comes only when the byte changes to zero, while the lamp-off action comes every
// time.
TEST_F(PhoneStreamTest, IdleOnlyWhenTheByteBecomesZero) {
  Display({0x84});  // a kept bit only: not busy, not idle-from-busy
  EXPECT_EQ(Display({0x80}), Actions({SetLampAction{PhoneLamp::Mute, false}, PhoneIdleAction{}}));
  EXPECT_EQ(Display({0x80}), Actions({SetLampAction{PhoneLamp::Mute, false}}));
}

// Clearing from 0x83 runs both the busy-to-idle path and the speech-closed path, which is why the
// mute lamp is switched off twice before the microphone is unmuted.
TEST_F(PhoneStreamTest, LostLinkClearsTheStatusLikeAnIdleCommand) {
  Display({0x83});
  EXPECT_EQ(stream.ClearPhoneStatus(),
            Actions({BusyAction{false}, EnableButtonsAction{true, false, true, true},
                     SetLampAction{PhoneLamp::Mute, false}, SetLampAction{PhoneLamp::Mute, false},
                     MuteMicrophoneAction{false}, PhoneIdleAction{}}));
  EXPECT_EQ(stream.PhoneStatus(), 0);
}

// --- Status stream ----------------------------------------------------------

TEST_F(PhoneStreamTest, StatusBlockWithLineBelow12IsADisplayLine) {
  // Attributes 0x03: inverse and large.
  EXPECT_EQ(Status(0x0305, "Ciao"),
            Actions({DisplayLineAction{DisplayLine{5, true, true, "Ciao"}}}));
}

TEST_F(PhoneStreamTest, StatusRecordModeReadsTheModeName) {
  // Attribute 0x04 marks a status record; the mode is read from the third byte, where 'F' gives
  // mode 1. The parameter is 0x27A0 plus the mode, and the fallback name is "Modo" and the mode.
  const PhoneActions a = Status(0x0400, "xxF-xx-");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a[0], PhoneAction(ModeAction{1, 1280, 0x27A1, "Modo 1"}));
  EXPECT_EQ(stream.Mode(), 1);
}

TEST_F(PhoneStreamTest, StatusRecordFields) {
  // Line 12 with no attributes is a status record too.
  EXPECT_EQ(Status(0x000C, "..H..."), Actions({ModeAction{0, 1280, 0x27A0, "Modo 0"},
                                               SetLampAction{PhoneLamp::Alarm, false}}));
  EXPECT_EQ(Status(0x0400, "..EB..@"),
            Actions({ModeAction{2, 1280, 0x27A2, "Modo 2"}, SetLampAction{PhoneLamp::Alarm, true},
                     SetLampAction{PhoneLamp::Id, true}}));
  EXPECT_EQ(Status(0x0400, "..7b..!"),
            Actions({ModeAction{7, 1280, 0x27A7, "Modo 7"}, SetLampAction{PhoneLamp::Alarm, false},
                     SetLampAction{PhoneLamp::Id, false}}));
  EXPECT_EQ(stream.Mode(), 7);
}

TEST_F(PhoneStreamTest, StatusRecordWithUnknownModeKeepsTheMode) {
  // 'Z' is not a mode, so no ModeAction is emitted and the earlier mode 3 stays.
  Status(0x0400, "..3");
  EXPECT_EQ(Status(0x0400, "..ZB"), Actions({SetLampAction{PhoneLamp::Alarm, true}}));
  EXPECT_EQ(stream.Mode(), 3);
}

TEST_F(PhoneStreamTest, ShortStatusRecordReadsOnlyWhatIsThere) {
  // With fewer than three bytes no mode byte exists, so nothing is emitted and the mode stays
  // unset.
  EXPECT_TRUE(Status(0x0400, "").empty());
  EXPECT_TRUE(Status(0x0400, "ab").empty());
  EXPECT_FALSE(stream.Mode().has_value());
}

TEST_F(PhoneStreamTest, BasicLayoutIgnoresTheStatusRecord) {
  PhoneStream basic(PhoneLayout::Basic, false);
  const Bytes record{'.', '.', 'F', 'B', '.', '.', '@'};
  // The Basic layout drops a status record entirely, but a line-1 block is still a display line.
  EXPECT_TRUE(basic.Status(0x0400, record).empty());
  EXPECT_EQ(basic.Status(0x0001, record).size(), 1u);  // still a display line
}

// --- Helpers -----------------------------------------------------------------

TEST(PhoneStreamHelpers, ModeButtonTextFallsBackWhenTheNameIsMissing) {
  // A name is cut at its first NUL, and a missing name falls back to "Modo" and the mode number.
  EXPECT_EQ(ModeButtonText(1, std::string("Giorno")), "Giorno");
  EXPECT_EQ(ModeButtonText(1, std::string("Notte\0xx", 8)), "Notte");
  EXPECT_EQ(ModeButtonText(4, std::nullopt), "Modo 4");
}

TEST(PhoneStreamHelpers, LayoutFromEditionFlags) {
  // Flag 0x04 gives Basic even together with 0x02, 0x02 with 0x08 gives Pro, 0x08 alone gives
  // Hotel, and no flags give Basic.
  EXPECT_EQ(LayoutForEdition(0x04 | 0x02), PhoneLayout::Basic);
  EXPECT_EQ(LayoutForEdition(0x02 | 0x08), PhoneLayout::Pro);
  EXPECT_EQ(LayoutForEdition(0x08), PhoneLayout::Hotel);
  EXPECT_EQ(LayoutForEdition(0x00), PhoneLayout::Basic);
}

}  // namespace
}  // namespace zy
