// The system parameters dialog as the installer works it: enabling, what OK
// stores and refuses, "Sfoglia...", the URL scheme's commands, both
// languages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "base/gui/Language.h"
#include "settings/gui/IpAddressWidget.h"
#include "settings/gui/ParametersDlg.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

// The dialog shows this path unchanged in its pipe name label, which the first test checks.
const QString kPipePath = QStringLiteral("/run/user/1000/ZazIreviPipe");

class ParametersDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts in Italian. TearDown switches back as well, so a test that changed to
    // English does not affect the next one.
    test::TestApp();
    ui::UiLanguage::Instance().SwitchToItalian();
  }
  void TearDown() override { ui::UiLanguage::Instance().SwitchToItalian(); }
  std::string Setting(std::string_view name) const {
    std::string v = "(absent)";
    ReadSetting(store, name, v);
    return v;
  }
  // Clears the field, then sends real key clicks, so the field gets key events as when the
  // installer types rather than a setText.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
  }

  MemorySettingsStore store;
  CChargeData charge;
  // Collects the message boxes the dialog raises; tests read calls and Texts().
  test::MessageBoxRecorder boxes;
};

// Which controls are enabled, for each on/off control in both states, in
// both languages.
TEST_F(ParametersDlgTest, EnablingFollowsTheSwitches) {
  // The switch to English happens before the dialog is built, so the second pass checks a dialog
  // created with English texts.
  for (bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    }
    CParametersDlg dlg(store, &charge, kPipePath);
    struct Rule {
      QAbstractButton* on;
      bool invert;  // the controls are enabled while `on` is off
      std::vector<QWidget*> controls;
    };
    // Each rule pairs a switch with the controls it governs. AsReceivedBox is the inverted one:
    // the mask digits field is disabled while it is on.
    const Rule rules[] = {
        {dlg.PulseBox(), false, {dlg.UnitsField(), dlg.DecimalsField()}},
        {dlg.TimeBox(),
         false,
         {dlg.TableField(), dlg.BrowseButton(), dlg.OutgoingBox(), dlg.IncomingBox()}},
        {dlg.AsReceivedBox(), true, {dlg.MaskDigitsField()}},
        {dlg.PipeBox(), false, {dlg.PipeLogBox()}},
        {dlg.CallHandlerBox(),
         false,
         {dlg.DbAddressField(), dlg.DbPortField(), dlg.DbUserField(), dlg.DbPasswordField(),
          dlg.DbSchemaField()}},
    };
    for (const Rule& rule : rules) {
      // Going on, off, then on again checks both directions of each change, not only the state the
      // dialog opened in.
      for (bool checked : {true, false, true}) {
        rule.on->setChecked(checked);
        for (QWidget* w : rule.controls) {
          EXPECT_EQ(w->isEnabled(), checked != rule.invert)
              << rule.on->text().toStdString() << " " << checked << " "
              << w->accessibleName().toStdString() << " english " << english;
        }
      }
    }
    EXPECT_TRUE(dlg.PercentField()->isEnabled()) << "the markup is always editable";
    const struct {
      QRadioButton* choice;
      bool address;
      bool password;
    } wifi[] = {
        {dlg.WifiWanButton(), true, true},
        {dlg.WifiLanButton(), false, true},
        {dlg.WifiNoneButton(), false, false},
    };
    // Wan enables both the address and the password, Lan only the password, and None neither.
    for (const auto& w : wifi) {
      w.choice->click();
      EXPECT_EQ(dlg.WifiAddressField()->isEnabled(), w.address) << w.choice->text().toStdString();
      EXPECT_EQ(dlg.WifiPasswordField()->isEnabled(), w.password) << w.choice->text().toStdString();
    }
    EXPECT_EQ(dlg.windowTitle(), english ? "Zyphone settings" : "Impostazioni di Zyphone");
    EXPECT_EQ(dlg.BrowseButton()->text(), english ? "Browse..." : "Sfoglia...");
    EXPECT_EQ(dlg.PipeName()->text(), kPipePath);
  }
}

// Every control that takes focus needs a name from its accessible name, its button text, or a
// buddy label.
TEST_F(ParametersDlgTest, EveryControlHasAName) {
  CParametersDlg dlg(store, &charge, kPipePath);
  for (QWidget* w : dlg.findChildren<QWidget*>()) {
    // Controls that never take focus, such as labels, need no name.
    if (w->focusPolicy() == Qt::NoFocus) continue;
    // A spin box's own editor is named through the spin box.
    if (qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
    QString name = w->accessibleName();
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && name.isEmpty()) name = b->text();
    if (name.isEmpty()) {
      // A buddy label names its field.
      for (QLabel* l : dlg.findChildren<QLabel*>()) {
        // When several labels name the same field, the last one found wins.
        if (l->buddy() == w) name = l->text();
      }
    }
    EXPECT_FALSE(name.isEmpty()) << w->metaObject()->className() << " "
                                 << w->objectName().toStdString();
  }
}

TEST_F(ParametersDlgTest, OkStoresWhatWasTyped) {
  CParametersDlg dlg(store, &charge, kPipePath);
  dlg.PulseBox()->click();
  Type(dlg.UnitsField(), "1");
  Type(dlg.DecimalsField(), "5");
  dlg.AsReceivedBox()->click();
  dlg.MaskDigitsField()->setValue(4);
  dlg.CallHandlerBox()->click();
  Type(dlg.DbAddressField()->Octet(0), "10");
  Type(dlg.DbAddressField()->Octet(1), "0");
  Type(dlg.DbAddressField()->Octet(2), "0");
  Type(dlg.DbAddressField()->Octet(3), "7");
  Type(dlg.DbPortField(), "3306");
  Type(dlg.DbUserField(), "ut");
  dlg.DbUserField()->insert(QStringLiteral("\u00e8"));  // not a key of the test's keyboard
  dlg.WifiLanButton()->click();
  dlg.OkButton()->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(boxes.calls.empty()) << boxes.Texts().join(" ").toStdString();
  EXPECT_EQ(Setting(kSettingChargeValue), "15000");
  EXPECT_EQ(Setting(kSettingMaskDigits), "4");
  EXPECT_EQ(Setting(kSettingChIpAddress), "10.0.0.7");
  EXPECT_EQ(Setting(kSettingChPort), "3306");
  EXPECT_EQ(Setting(kSettingChUser), "ut\xe8");
  EXPECT_EQ(Setting(kSettingWifiEnable), "1");
  EXPECT_EQ(Setting(kSettingWifiIpAddress), "");
  EXPECT_EQ(charge.MaskLength(), 4);

  // Opened again, the dialog shows it (the decimals as four digits).
  SystemParameters typed = dlg.Values();
  typed.chargeDecimals = "5000";
  CParametersDlg again(store, &charge, kPipePath);
  EXPECT_EQ(again.Values(), typed);
}

// For each refusal, OK leaves the dialog open with exactly one message box in the current
// language. N = 0 and a blank Wan address give the plain text, port 0 the range text, and a user
// not in Windows-1252 the text with the field's label.
TEST_F(ParametersDlgTest, RefusalsStayOpenAndNameTheField) {
  const struct {
    const char* name;
    void (*act)(CParametersDlg&);
    const char* italian;
    const char* english;
  } cases[] = {
      {"NZero",
       [](CParametersDlg& d) {
         d.AsReceivedBox()->setChecked(false);
         d.MaskDigitsField()->setValue(0);
       },
       "Impostazione non valida", "Invalid setting"},
      {"WanBlank", [](CParametersDlg& d) { d.WifiWanButton()->click(); }, "Impostazione non valida",
       "Invalid setting"},
      {"PortZero",
       [](CParametersDlg& d) {
         d.CallHandlerBox()->setChecked(true);
         Type(d.DbPortField(), "0");
       },
       "Porta: inserire un numero intero compreso tra 1 e 65535.",
       "Port: enter a whole number between 1 and 65535."},
      {"UserNot1252",
       [](CParametersDlg& d) {
         d.CallHandlerBox()->setChecked(true);
         d.DbUserField()->setText(QStringLiteral("\u4e2d"));
       },
       "Impostazione non valida: Utente", "Invalid setting: User"},
  };
  for (bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    }
    for (const auto& c : cases) {
      // The recorder is cleared for each case, so each case expects exactly one box.
      boxes.calls.clear();
      CParametersDlg dlg(store, &charge, kPipePath);
      // The dialog is shown so that isVisible() after OK tells whether it closed.
      dlg.show();
      c.act(dlg);
      dlg.OkButton()->click();
      EXPECT_TRUE(dlg.isVisible()) << c.name;
      EXPECT_EQ(boxes.Texts(), QStringList{english ? c.english : c.italian}) << c.name;
    }
  }
}

TEST_F(ParametersDlgTest, BrowseStartsFromTheTableOrTableCsv) {
  CParametersDlg dlg(store, &charge, kPipePath);
  QStringList starts;
  QString answer = QStringLiteral("/data/tariffe.csv");
  // The chooser records the start path it gets and returns `answer`. With no table typed, it
  // starts from "Table.csv"; after a choice, it starts from the chosen path. An empty answer
  // counts as a cancel and leaves the field as it was.
  dlg.SetFileChooser([&](QWidget*, const QString& start) {
    starts << start;
    return answer;
  });
  dlg.TimeBox()->click();
  dlg.BrowseButton()->click();
  EXPECT_EQ(dlg.TableField()->text(), "/data/tariffe.csv");
  answer.clear();  // cancelled: the field stays
  dlg.BrowseButton()->click();
  EXPECT_EQ(dlg.TableField()->text(), "/data/tariffe.csv");
  EXPECT_EQ(starts, QStringList({"Table.csv", "/data/tariffe.csv"}));
}

TEST_F(ParametersDlgTest, UrlSchemeErrorsAreShown) {
  CParametersDlg dlg(store, &charge, kPipePath);
  QStringList ran;
  // The register and remove commands are injected. An empty QString means success and shows
  // nothing; any other text is shown unchanged in a box.
  dlg.SetUrlSchemeCommands({[&] {
                              ran << "register";
                              return QString();
                            },
                            [&] {
                              ran << "remove";
                              return QStringLiteral("Permission denied");
                            }});
  dlg.RegisterButton()->click();
  EXPECT_TRUE(boxes.calls.empty());
  dlg.UnregisterButton()->click();
  EXPECT_EQ(ran, QStringList({"register", "remove"}));
  EXPECT_EQ(boxes.Texts(), QStringList{"Permission denied"});
  EXPECT_EQ(store.size(), 0u) << "the scheme's commands store no setting";
}

// With ZY_SCREENSHOT_DIR set: the dialog with everything on and everything
// off, in both languages.
TEST_F(ParametersDlgTest, Screenshots) {
  const QString out = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  // Without the variable the test is skipped. With it, four PNGs are written: all on and all off,
  // in each language.
  if (out.isEmpty()) GTEST_SKIP() << "ZY_SCREENSHOT_DIR is not set";
  for (bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    }
    const QString suffix = english ? "-en.png" : "-it.png";
    for (bool on : {true, false}) {
      CParametersDlg dlg(store, &charge, kPipePath);
      for (QAbstractButton* b : {static_cast<QAbstractButton*>(dlg.PulseBox()),
                                 static_cast<QAbstractButton*>(dlg.TimeBox()),
                                 static_cast<QAbstractButton*>(dlg.OutgoingBox()),
                                 static_cast<QAbstractButton*>(dlg.IncomingBox()),
                                 static_cast<QAbstractButton*>(dlg.PipeBox()),
                                 static_cast<QAbstractButton*>(dlg.PipeLogBox()),
                                 static_cast<QAbstractButton*>(dlg.CallHandlerBox())}) {
        b->setChecked(on);
      }
      // AsReceivedBox is set opposite to the others, so the all-on shot has the mask digits field
      // enabled.
      dlg.AsReceivedBox()->setChecked(!on);
      (on ? dlg.WifiWanButton() : dlg.WifiNoneButton())->setChecked(true);
      dlg.show();
      // The short wait lets the shown window lay out and paint before grab().
      QTest::qWait(150);
      EXPECT_TRUE(
          dlg.grab().save(out + (on ? "/parameters-all-on" : "/parameters-all-off") + suffix));
    }
  }
}

}  // namespace
}  // namespace zy
