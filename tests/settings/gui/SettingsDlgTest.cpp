// The connection dialog, the preferences and the settings password as the
// user works them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "base/gui/Language.h"
#include "settings/gui/IpAddressWidget.h"
#include "settings/gui/PasswordDlg.h"
#include "settings/gui/PrefDlg.h"
#include "settings/gui/SettingsDlg.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

// Each test gets an empty in-memory store, fresh startup settings and a recorder of message boxes.
// A test sees only the values its own dialogs write and the boxes they raise.
class SettingsDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    // The language is one process-wide instance, so it is set to Italian before every test,
    // whatever an earlier test left.
    ui::UiLanguage::Instance().SwitchToItalian();
  }
  // Gives "(absent)" when the name is not stored, since ReadSetting leaves v untouched then;
  // PrefDlgWritesNothingWhenUnchanged relies on this.
  std::string Setting(std::string_view name) const {
    std::string v = "(absent)";
    ReadSetting(store, name, v);
    return v;
  }
  // keyClicks sends real key events, so the field's input handling runs as for a user. Clearing
  // first keeps the new text from joining the old.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  static void TypeAddress(ui::IpAddressWidget* field, const QStringList& octets) {
    // value(i) gives an empty string past the list's end, so an empty list blanks all four octets.
    for (int i = 0; i < 4; ++i) Type(field->Octet(i), octets.value(i));
  }

  MemorySettingsStore store;
  // The in-memory settings the dialog updates beside the store; tests check settingsComplete and
  // codecCode.
  StartupSettings memory;
  test::MessageBoxRecorder boxes;
};

TEST_F(SettingsDlgTest, AddressIsStoredAsHexOfTheHostOrderNumber) {
  CSettingsDlg dlg(store, memory);
  dlg.IpModeButton()->click();
  TypeAddress(dlg.AddressField(), {"192", "168", "1", "10"});
  dlg.OkButton()->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_EQ(Setting(kSettingIpAddress), "0xc0a8010a");
  EXPECT_EQ(Setting(kSettingConnectToIp), "1");
  EXPECT_EQ(Setting(kSettingPort), "40008");
  EXPECT_EQ(Setting(kSettingRtpPort), "20000");
  EXPECT_TRUE(memory.settingsComplete);

  // Opened again, the dialog shows what it stored.
  CSettingsDlg again(store, memory);
  EXPECT_TRUE(again.IpModeButton()->isChecked());
  // Address() gives the number, not the text.
  EXPECT_EQ(again.AddressField()->Address(), 0xC0A8010Au);
  EXPECT_EQ(again.AddressField()->Octet(3)->text(), "10");
}

// "xyz" loads as code 16. The dialog shows G711 but changes neither memory nor the store until OK
// writes code 0 and "G711". IP mode and an address are stored first so that OK succeeds without
// typing.
TEST_F(SettingsDlgTest, UnknownCodecShowsG711WhileTheCodeStaysUntilOk) {
  EXPECT_TRUE(WriteSetting(store, kSettingCodec, "xyz").ok());
  EXPECT_TRUE(WriteSetting(store, kSettingConnectToIp, "1").ok());
  EXPECT_TRUE(WriteSetting(store, kSettingIpAddress, "0x0a000001").ok());
  // Loaded after the writes so that memory reflects them.
  memory = LoadStartupSettings(store);
  ASSERT_EQ(memory.codecCode, 16);

  CSettingsDlg dlg(store, memory);
  EXPECT_EQ(dlg.CodecList()->currentText(), "G711");
  EXPECT_EQ(memory.codecCode, 16);
  EXPECT_EQ(Setting(kSettingCodec), "xyz");
  dlg.OkButton()->click();
  EXPECT_EQ(memory.codecCode, 0);
  EXPECT_EQ(Setting(kSettingCodec), "G711");
}

TEST_F(SettingsDlgTest, CancelStoresNothing) {
  CSettingsDlg dlg(store, memory);
  dlg.IpModeButton()->click();
  TypeAddress(dlg.AddressField(), {"10", "0", "0", "1"});
  dlg.reject();
  // Not even default ports are written.
  EXPECT_EQ(store.size(), 0u);
  EXPECT_FALSE(memory.settingsComplete);
}

TEST_F(SettingsDlgTest, BlankOrZeroAddressKeepsTheDialogOpen) {
  CSettingsDlg dlg(store, memory);
  // Shown so that isVisible tells whether OK closed it.
  dlg.show();
  dlg.IpModeButton()->click();
  // Blank octets first, then all zeros; each raises a critical box and leaves the store empty.
  for (const QStringList& octets : {QStringList{}, QStringList{"0", "0", "0", "0"}}) {
    TypeAddress(dlg.AddressField(), octets);
    dlg.OkButton()->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(store.size(), 0u);
  }
  EXPECT_EQ(boxes.Texts(), QStringList({"Indirizzo IP non valido", "Indirizzo IP non valido"}));
  EXPECT_EQ(boxes.calls.front().icon, QMessageBox::Critical);
}

TEST_F(SettingsDlgTest, ModeChoiceEnablesItsControl) {
  CSettingsDlg dlg(store, memory);
  EXPECT_TRUE(dlg.RemoteModeButton()->isChecked()) << "remote access when nothing is stored";
  EXPECT_FALSE(dlg.AddressField()->isEnabled());
  EXPECT_TRUE(dlg.EntryList()->isEnabled());
  // The entry list is enabled even with no entries.
  EXPECT_EQ(dlg.EntryList()->count(), 0) << "no remote-access entries on this platform";
  dlg.IpModeButton()->click();
  EXPECT_TRUE(dlg.AddressField()->isEnabled());
  EXPECT_FALSE(dlg.EntryList()->isEnabled());
}

TEST_F(SettingsDlgTest, PortsStayInRange) {
  CSettingsDlg dlg(store, memory);
  dlg.PortField()->setValue(0);
  // Both spin boxes clamp to 1 through 65535: 0 becomes 1 and 70000 becomes 65535.
  EXPECT_EQ(dlg.PortField()->value(), 1);
  dlg.RtpPortField()->setValue(70000);
  EXPECT_EQ(dlg.RtpPortField()->value(), 65535);
}

// Stored ports that are no port: the fields show the defaults and a note
// names what was stored; confirming stores the defaults.
TEST_F(SettingsDlgTest, UnusableStoredPortsAreShownBesideTheDefaults) {
  struct Case {
    const char* port;
    const char* rtpPort;
    bool noteVisible;
  };
  // Each row with a visible note holds a stored port that ParsePort rejects, such as "99999999999"
  // or "70000".
  const std::vector<Case> cases = {
      {"40010", "20002", false},
      {"99999999999", "20002", true},
      {"40010", "70000", true},
      {"-1", "abc", true},
  };
  // Store and memory carry over between rows, but each row overwrites both ports before opening
  // its dialog.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " " + c.rtpPort);
    EXPECT_TRUE(WriteSetting(store, kSettingPort, c.port).ok());
    EXPECT_TRUE(WriteSetting(store, kSettingRtpPort, c.rtpPort).ok());
    CSettingsDlg dlg(store, memory);
    // The expected field value is the parsed port, or the default when parsing fails.
    const int port = ParsePort(c.port).value_or(kDefaultPort);
    const int rtpPort = ParsePort(c.rtpPort).value_or(kDefaultRtpPort);
    EXPECT_EQ(dlg.PortField()->value(), port);
    EXPECT_EQ(dlg.RtpPortField()->value(), rtpPort);
    EXPECT_EQ(dlg.UnusableNote()->isVisibleTo(&dlg), c.noteVisible);
    const QString note = dlg.UnusableNote()->text();
    // A rejected value appears in the note in double quotes, and an accepted one does not.
    EXPECT_EQ(note.contains(QStringLiteral("\"%1\"").arg(c.port)), !ParsePort(c.port))
        << note.toStdString();
    EXPECT_EQ(note.contains(QStringLiteral("\"%1\"").arg(c.rtpPort)), !ParsePort(c.rtpPort))
        << note.toStdString();
    if (c.noteVisible) {
      // A visible note also carries an accessible name.
      EXPECT_FALSE(dlg.UnusableNote()->accessibleName().isEmpty());
    }
    // In IP mode OK needs a valid address, so one is typed; the ports stored are the ones shown.
    dlg.IpModeButton()->click();
    TypeAddress(dlg.AddressField(), {"10", "0", "0", "1"});
    dlg.OkButton()->click();
    EXPECT_EQ(Setting(kSettingPort), std::to_string(port));
    EXPECT_EQ(Setting(kSettingRtpPort), std::to_string(rtpPort));
  }
}

TEST_F(SettingsDlgTest, PrefDlgWritesNothingWhenUnchanged) {
  {
    CPrefDlg dlg(store);
    EXPECT_FALSE(dlg.NoForegroundBox()->isChecked());
    EXPECT_EQ(dlg.VolumeList()->currentIndex(), 2);
    EXPECT_EQ(dlg.VolumeList()->currentText(), "alto");
    dlg.OkButton()->click();
  }
  // Confirming untouched defaults, unchecked and index 2, writes nothing.
  EXPECT_EQ(store.size(), 0u);

  CPrefDlg dlg(store);
  dlg.VolumeList()->setCurrentIndex(1);
  dlg.OkButton()->click();
  EXPECT_EQ(Setting(kSettingVolumeLevel), "1");
  // Only the changed control is written.
  EXPECT_EQ(Setting(kSettingNoForegroundOnCall), "(absent)");
  EXPECT_EQ(dlg.Result().volumeLevel, 1);
}

TEST_F(SettingsDlgTest, PasswordRefusesCapitalsAndATrailingBlank) {
  CPassword dlg;
  // Shown so that isVisible tells whether OK was refused.
  dlg.show();
  // Capitals and a trailing blank are each refused with a box, and the typed text stays.
  for (const QString& wrong : {QStringLiteral("VONPEK"), QStringLiteral("vonpek ")}) {
    Type(dlg.PasswordField(), wrong);
    dlg.OkButton()->click();
    EXPECT_TRUE(dlg.isVisible()) << wrong.toStdString();
    EXPECT_EQ(dlg.PasswordField()->text(), wrong) << "the typed text stays";
  }
  EXPECT_EQ(boxes.Texts(), QStringList({"Password non valida", "Password non valida"}));
  Type(dlg.PasswordField(), QStringLiteral("vonpek"));
  dlg.OkButton()->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(SettingsDlgTest, AskSettingsPasswordIsFalseAfterAnnulla) {
  // Inside the dialog's own loop: a wrong try, then "Annulla".
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    auto* pw = static_cast<CPassword*>(dlg);
    // The capital letter makes this try wrong, and it adds the one recorded box.
    pw->PasswordField()->setText(QStringLiteral("Vonpek"));
    pw->OkButton()->click();
    pw->CancelButton()->click();
  });
  EXPECT_FALSE(AskSettingsPassword(nullptr));
  EXPECT_EQ(boxes.Texts(), QStringList({"Password non valida"}));
}

TEST_F(SettingsDlgTest, EnglishLabels) {
  ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
  CSettingsDlg dlg(store, memory);
  EXPECT_EQ(dlg.windowTitle(), "Configure the connection to the PBX");
  EXPECT_EQ(dlg.OkButton()->text(), "OK");
  dlg.IpModeButton()->click();
  // With IP mode and a blank address, OK raises the English error.
  dlg.OkButton()->click();
  EXPECT_EQ(boxes.Texts(), QStringList({"Invalid IP address"}));
  CPassword pw;
  // An empty password is refused with the English message.
  pw.OkButton()->click();
  EXPECT_EQ(pw.CancelButton()->text(), "Cancel");
  EXPECT_EQ(boxes.Texts().last(), "Invalid password");
  // Restores Italian for whatever runs next in the process.
  ui::UiLanguage::Instance().SwitchToItalian();
}

}  // namespace
}  // namespace zy
