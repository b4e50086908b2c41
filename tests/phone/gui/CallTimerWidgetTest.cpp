// The call timer's text and lamps, driven through an injected clock and
// level source; the whole path from the sound device through the engine to
// the lamps is in the phone window's tests.
#include "phone/gui/CallTimerWidget.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <cstdint>

#include "support/QtTestApp.h"

namespace zy::ui {
namespace {

TEST(CallTimerWidgetTest, DurationIsMinutesAndSecondsThenHours) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {{0, "00:00"},    {9, "00:09"},      {65, "01:05"},       {599, "09:59"},
               {3599, "59:59"}, {3600, "1:00:00"}, {36061, "10:01:01"}, {-5, "00:00"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CallTimerWidget::FormatDuration(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
  }
}

class CallTimerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    timer.SetClock([this] { return now; });
    timer.SetLevelSource([this] {
      ++reads;
      const AudioLevels l = levels;
      levels = {};
      return l;
    });
    timer.SetMuteSource([this] { return muted; });
  }

  QApplication& app = test::TestApp();  // before the widget
  CallTimerWidget timer;
  int64_t now = 1'000'000;
  AudioLevels levels;
  bool muted = false;
  int reads = 0;
};

TEST_F(CallTimerFixture, RunsFromTheMediaOpeningToItsClosing) {
  EXPECT_FALSE(timer.Running());
  EXPECT_FALSE(timer.Polling()) << "no reading of levels outside a call";
  timer.MediaCommand(0x0203);  // a local tone starts nothing
  EXPECT_FALSE(timer.Running());

  timer.MediaCommand(kAudioVoice);
  EXPECT_TRUE(timer.Running());
  EXPECT_TRUE(timer.Polling());
  EXPECT_EQ(timer.Text(), QStringLiteral("00:00"));
  now += 65'400;
  timer.Poll();
  EXPECT_EQ(timer.Text(), QStringLiteral("01:05"));
  // Voice again, or a tone in between, does not restart the count.
  timer.MediaCommand(kAudioVoice);
  timer.MediaCommand(0x0203);
  now += 1'000;
  timer.Poll();
  EXPECT_EQ(timer.Text(), QStringLiteral("01:06"));

  timer.MediaCommand(kAudioIdle);
  EXPECT_FALSE(timer.Running());
  EXPECT_FALSE(timer.Polling());
  const int readsAtStop = reads;
  now += 10'000;
  timer.Poll();
  EXPECT_EQ(timer.Text(), QStringLiteral("01:06")) << "the last call's duration stays";
  EXPECT_EQ(reads, readsAtStop);

  // The next call counts from zero, whatever the last one left in the levels.
  levels = {30000, 30000};
  timer.MediaCommand(kAudioVoice);
  EXPECT_EQ(timer.Text(), QStringLiteral("00:00"));
  timer.Poll();
  EXPECT_FALSE(timer.SendLit());
  EXPECT_FALSE(timer.ReceiveLit());
}

TEST_F(CallTimerFixture, LampsShowWhichWayAudioFlows) {
  const struct {
    AudioLevels levels;
    bool muted;
    bool sendLit;
    bool receiveLit;
    bool sendMuted;
  } cases[] = {
      {{0, 0}, false, false, false, false},
      {{CallTimerWidget::kLitPeak - 1, 40}, false, false, false, false},
      {{CallTimerWidget::kLitPeak, 0}, false, true, false, false},
      {{0, 12000}, false, false, true, false},
      {{8000, 12000}, false, true, true, false},
      // Muted: nothing is sent, the lamp shows the mute.
      {{0, 12000}, true, false, true, true},
  };
  timer.Start();
  for (const auto& c : cases) {
    levels = c.levels;
    muted = c.muted;
    timer.Poll();
    EXPECT_EQ(timer.SendLit(), c.sendLit) << c.levels.send;
    EXPECT_EQ(timer.ReceiveLit(), c.receiveLit) << c.levels.receive;
    EXPECT_EQ(timer.SendLamp().Muted(), c.sendMuted);
  }
  // The meter of a loud frame, then silence: it falls, the lamp goes out.
  levels = {0, 32767};
  timer.Poll();
  const double loud = timer.ReceiveLamp().Level();
  EXPECT_GT(loud, 0.95);
  timer.Poll();
  EXPECT_FALSE(timer.ReceiveLit());
  EXPECT_LT(timer.ReceiveLamp().Level(), loud);
  timer.Stop();
  EXPECT_FALSE(timer.ReceiveLit());
  EXPECT_EQ(timer.ReceiveLamp().Level(), 0);
  EXPECT_FALSE(timer.SendLamp().Muted());
}

TEST_F(CallTimerFixture, ScreenReaderReadsTheDurationAndTheLamps) {
  timer.Start();
  levels = {9000, 0};
  timer.Poll();
  auto* time = timer.findChild<QLabel*>(QStringLiteral("callTime"));
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->accessibleName(), QStringLiteral("Durata chiamata"));
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(time);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Durata chiamata"));
  EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("Chiamata in corso da 00:00"));
  now += 61'000;
  levels = {9000, 0};
  timer.Poll();
  EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("Chiamata in corso da 01:01"));
  for (const LevelLamp* lamp : {&timer.SendLamp(), &timer.ReceiveLamp()}) {
    QAccessibleInterface* l = QAccessible::queryAccessibleInterface(const_cast<LevelLamp*>(lamp));
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->text(QAccessible::Name).isEmpty());
    EXPECT_FALSE(l->text(QAccessible::Description).isEmpty());
    EXPECT_TRUE(l->state().checkable);
    EXPECT_EQ(static_cast<bool>(l->state().checked), lamp->isChecked());
  }
  EXPECT_TRUE(timer.SendLit());
  muted = true;
  timer.Poll();
  EXPECT_EQ(timer.SendLamp().accessibleDescription(), QStringLiteral("Microfono escluso"));
}

}  // namespace
}  // namespace zy::ui
