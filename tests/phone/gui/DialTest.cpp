/*
 * These tests cover the dial dialog, each with a fresh in-memory settings store and an emptied
 * clipboard. The dialog reads its prefix from kSettingPrefix, or shows "0" when the setting is
 * absent. A new dialog fills the number with the clipboard's digits and the characters * and #, at
 * most 32 of them. Send keeps only the digits that can be dialled and writes the prefix back to
 * the settings; Cancel writes nothing and leaves the number empty. An optional atomic flag stays
 * true while exec runs.
 */
#include "phone/gui/Dial.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <string>

#include "base/SettingsStore.h"
#include "phone/PhoneKeys.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

class DialDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    QGuiApplication::clipboard()->clear();
  }
  std::string StoredPrefix() const {
    // "(none)" stays in place when the store has no prefix, which lets CancelStoresNothing tell
    // "never written" apart from any real prefix.
    std::string prefix = "(none)";
    ReadSetting(settings, kSettingPrefix, prefix);
    return prefix;
  }

  MemorySettingsStore settings;
};

TEST_F(DialDlgTest, CaptionButtonsAndDefaultPrefix) {
  CDial dial(settings);
  EXPECT_EQ(dial.windowTitle(), "Seleziona");
  EXPECT_EQ(dial.SendButton()->text(), "Invia");
  EXPECT_EQ(dial.CancelButton()->text(), "Annulla");
  EXPECT_EQ(dial.PrefixField()->text(), "0");
  EXPECT_TRUE(dial.NumberField()->text().isEmpty());
  EXPECT_FALSE(dial.SendButton()->isEnabled());
}

TEST_F(DialDlgTest, PrefixComesFromTheSetting) {
  ASSERT_TRUE(WriteSetting(settings, kSettingPrefix, "9").ok());
  CDial dial(settings);
  EXPECT_EQ(dial.PrefixField()->text(), "9");
}

TEST_F(DialDlgTest, ClipboardDigitsFillTheNumber) {
  // Letters, spaces, the plus sign, brackets, dashes and dots are dropped; digits, * and # are
  // kept.
  QGuiApplication::clipboard()->setText("Tel. +39 (02) 123-456 int. *9#");
  CDial dial(settings);
  EXPECT_EQ(dial.NumberField()->text(), "3902123456*9#");

  // Forty 5s from the clipboard are cut to 32.
  QGuiApplication::clipboard()->setText(QString(40, '5'));
  CDial longer(settings);
  EXPECT_EQ(longer.NumberField()->text(), QString(32, '5'));
}

TEST_F(DialDlgTest, SendStoresThePrefixAndKeepsTheDialableDigits) {
  CDial dial(settings);
  dial.PrefixField()->setText("00");
  dial.NumberField()->setText("02-1234 5678");
  QTest::mouseClick(dial.SendButton(), Qt::LeftButton);
  EXPECT_EQ(dial.result(), QDialog::Accepted);
  EXPECT_EQ(dial.Number(), "0212345678");
  EXPECT_EQ(dial.Prefix(), "00");
  EXPECT_EQ(StoredPrefix(), "00");
  // The prefix "00" and the number "0212345678" give 12 keys, one for each character.
  EXPECT_EQ(DialDialogKeys(dial.Prefix(), dial.Number()).size(), 12u);
}

TEST_F(DialDlgTest, CancelStoresNothing) {
  CDial dial(settings);
  dial.PrefixField()->setText("7");
  dial.NumberField()->setText("101");
  QTest::mouseClick(dial.CancelButton(), Qt::LeftButton);
  EXPECT_EQ(dial.result(), QDialog::Rejected);
  EXPECT_EQ(StoredPrefix(), "(none)");
  EXPECT_TRUE(dial.Number().empty());
}

TEST_F(DialDlgTest, NumberWithoutDigitsCannotBeSent) {
  CDial dial(settings);
  dial.NumberField()->setText("abc");
  EXPECT_FALSE(dial.SendButton()->isEnabled());
  dial.NumberField()->setText("abc1");
  EXPECT_TRUE(dial.SendButton()->isEnabled());
}

TEST_F(DialDlgTest, ModalFlagIsSetWhileTheDialogRuns) {
  std::atomic<bool> modal{false};
  CDial dial(settings, nullptr, &modal);
  dial.NumberField()->setText("101");
  bool seenWhileOpen = false;
  // The zero-delay timer runs inside exec's event loop, so it sees the flag while the dialog is
  // open. After exec returns, the flag must be false again.
  QTimer::singleShot(0, &dial, [&] {
    seenWhileOpen = modal;
    dial.accept();
  });
  EXPECT_EQ(dial.exec(), QDialog::Accepted);
  EXPECT_TRUE(seenWhileOpen);
  EXPECT_FALSE(modal);
  EXPECT_EQ(dial.Number(), "101");
}

}  // namespace
}  // namespace zy
