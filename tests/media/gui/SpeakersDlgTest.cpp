// "Imposta i dispositivi audio": the two lists with the default first and
// the device in use marked, the format check of OK with message 333, the
// names stored only for a list that was changed, and Cancel.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <thread>

#include "base/gui/Language.h"
#include "media/gui/SpeakersDlg.h"
#include "platform/PulseAudioDevice.h"
#include "platform/VirtualAudioDevice.h"
#include "support/MemorySettingsStore.h"
#include "support/PulseServer.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

// Each test gets a fresh fixture: an Italian interface and a virtual system of three devices. The
// ids are 0, 1 and 2 in the order the devices are added, so 1 is "Cuffia" and 2 is "Uscita HDMI".
class SpeakersDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    // The language object is a process-wide instance that outlives each test, so it is set to
    // Italian again before every test.
    ui::UiLanguage::Instance().SwitchToItalian();
    for (const char* name : {"Microfono interno", "Cuffia \xE0 USB", "Uscita HDMI"}) {
      VirtualAudioConfig c;
      c.clock = VirtualClock::kStepped;
      c.name = name;  // Windows-1252, as device names are in the core
      devices.AddDevice(c);
    }
  }
  // Returns the stored text, or "<unset>" when ReadSetting finds nothing. This keeps an empty
  // stored string, which is what choosing the default writes, apart from a setting that was never
  // written.
  std::string Stored(std::string_view setting) {
    std::string v;
    return ReadSetting(store, setting, v) ? v : "<unset>";
  }

  VirtualAudioSystem devices;
  MemorySettingsStore store;
  // If a test leaves it untouched, it holds {-1, -1}. The first member is capture and the second
  // is playback, and -1 means the default. The dialog writes the chosen ids back into it on OK and
  // leaves it alone on Cancel or on a refused format.
  AudioDeviceIds ids;
};

TEST_F(SpeakersDlgTest, ListsStartOnTheDeviceInUseWithTheDefaultShownAsSuch) {
  // Capture uses device 1 and playback uses the default. Item 0 of each list is the default (data
  // -1), and item i carries device id i-1, so device 1 sits at index 2.
  ids = {1, -1};
  CSpeakersDlg dlg(devices, store, ids);
  EXPECT_EQ(dlg.windowTitle(), "Imposta i dispositivi audio");
  ASSERT_EQ(dlg.CaptureList()->count(), 4) << "the default, then the three devices";
  // The default names the device it stands for now (the first one here).
  EXPECT_EQ(dlg.CaptureList()->itemText(0), "Predefinito (Microfono interno)");
  EXPECT_EQ(dlg.CaptureList()->itemData(0).toInt(), -1);
  EXPECT_EQ(dlg.CaptureList()->itemText(2), QString::fromUtf8("Cuffia à USB - in uso"));
  EXPECT_EQ(dlg.CaptureList()->currentIndex(), 2);
  EXPECT_EQ(dlg.PlaybackList()->currentIndex(), 0);
  // The default item is the one in use for playback, so the mark goes on the default and not on
  // the device it stands for.
  EXPECT_EQ(dlg.PlaybackList()->currentText(), "Predefinito (Microfono interno) - in uso");
  EXPECT_EQ(dlg.PlaybackList()->itemText(1), "Microfono interno") << "the device itself unmarked";
  EXPECT_EQ(dlg.OkButton()->text(), "OK");
  EXPECT_EQ(dlg.CancelButton()->text(), "Annulla");
  const auto labels = dlg.findChildren<QLabel*>();
  QStringList texts;
  for (QLabel* l : labels) texts << l->text();
  EXPECT_TRUE(texts.contains("Dispositivo di registrazione"));
  EXPECT_TRUE(texts.contains("Dispositivo di riproduzione"));
  // A screen reader hears which device is in use.
  EXPECT_EQ(dlg.CaptureList()->accessibleName(), "Dispositivo di registrazione");
  // The description ends with "In uso: " followed by the current item's text, mark included.
  EXPECT_TRUE(dlg.CaptureList()->accessibleDescription().endsWith(
      QString::fromUtf8("In uso: Cuffia à USB - in uso")));
  EXPECT_TRUE(dlg.PlaybackList()->accessibleDescription().contains("Predefinito"));
}

TEST_F(SpeakersDlgTest, EveryControlHasAnAccessibleNameAndDescriptionInBothLanguages) {
  // Italian runs first, then English. A new dialog is built after the switch, so its texts are
  // read in the language now set.
  for (bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    }
    CSpeakersDlg dlg(devices, store, ids);
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.CaptureList(), dlg.PlaybackList(),
                                                      dlg.OkButton(), dlg.CancelButton(), &dlg}) {
      // The object name in the failure message tells which of the five widgets has an empty name
      // or description.
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
      EXPECT_FALSE(w->accessibleDescription().isEmpty()) << w->objectName().toStdString();
    }
    if (english) {
      EXPECT_EQ(dlg.PlaybackList()->accessibleName(), "Playback device");
      EXPECT_EQ(dlg.PlaybackList()->itemText(0), "Default (Microfono interno) - in use");
    }
  }
  // Switches back so that English does not carry over into later tests through the shared language
  // instance.
  ui::UiLanguage::Instance().SwitchToItalian();
}

TEST_F(SpeakersDlgTest, DevicesWithoutAReadableNameAreLeftOut) {
  // Device 0 gets no readable name, so it is left out of the lists. The default, which stands for
  // device 0, then shows no name in parentheses.
  devices.SetNameUnreadable(0, true);
  ids = {2, 2};
  CSpeakersDlg dlg(devices, store, ids);
  // The list holds the default, then devices 1 and 2 only.
  ASSERT_EQ(dlg.PlaybackList()->count(), 3);
  EXPECT_EQ(dlg.PlaybackList()->itemText(0), "Predefinito") << "its device has no name";
  EXPECT_EQ(dlg.PlaybackList()->itemData(1).toInt(), 1) << "each item keeps its device id";
  EXPECT_EQ(dlg.PlaybackList()->currentText(), "Uscita HDMI - in uso");
}

// OK without a change must leave the settings and the routing alone: a
// stored device that is missing now stays stored (it is used again once it
// is back), and nothing is written in its place.
TEST_F(SpeakersDlgTest, OkWithoutAChangeStoresNothing) {
  // Each case gives its ids and, when storedInput is set, a device name written to the store
  // before the dialog opens.
  struct Case {
    const char* what;
    AudioDeviceIds ids;
    const char* storedInput;
  };
  const Case cases[] = {
      {"nothing chosen: the defaults", {-1, -1}, nullptr},
      {"chosen devices in use", {1, 2}, nullptr},
      {"a stored device missing: the default in use", {-1, -1}, "Cuffia Bluetooth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh store per case keeps one case's stored name from leaking into the next.
    MemorySettingsStore fresh;
    if (c.storedInput) {
      ASSERT_TRUE(WriteSetting(fresh, kSettingInputDevice, c.storedInput).ok());
    }
    // The dialog writes into this copy, so comparing it with c.ids afterwards shows whether OK
    // changed the routing.
    AudioDeviceIds current = c.ids;
    test::MessageBoxRecorder boxes;
    CSpeakersDlg dlg(devices, fresh, current);
    // Clicking goes through the whole OK path, format check included. No message box is expected
    // because nothing changed.
    dlg.OkButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(current, c.ids);
    std::string v;
    EXPECT_EQ(ReadSetting(fresh, kSettingOutputDevice, v), false) << v;
    // When a name was stored, it must still read back unchanged, even though no such device exists
    // now.
    EXPECT_EQ(ReadSetting(fresh, kSettingInputDevice, v), c.storedInput != nullptr);
    if (c.storedInput) {
      EXPECT_EQ(v, c.storedInput);
    }
  }
}

TEST_F(SpeakersDlgTest, OkStoresOnlyTheListThatChanged) {
  ids = {1, -1};
  CSpeakersDlg dlg(devices, store, ids);
  // Index 3 is device 2, "Uscita HDMI". The capture list is left as it opened.
  dlg.PlaybackList()->setCurrentIndex(3);
  dlg.accept();
  EXPECT_EQ(ids, (AudioDeviceIds{1, 2}));
  EXPECT_EQ(Stored(kSettingOutputDevice), "Uscita HDMI");
  EXPECT_EQ(Stored(kSettingInputDevice), "<unset>");
}

TEST_F(SpeakersDlgTest, ChoosingTheDefaultStoresAnEmptySetting) {
  // A device name is stored first, so the test can show that choosing the default overwrites it
  // rather than leaving it.
  ASSERT_TRUE(WriteSetting(store, kSettingOutputDevice, "Uscita HDMI").ok());
  ids = {-1, 2};
  CSpeakersDlg dlg(devices, store, ids);
  dlg.PlaybackList()->setCurrentIndex(0);
  dlg.accept();
  EXPECT_EQ(ids, (AudioDeviceIds{-1, -1}));
  // The setting holds an empty string, not nothing. Resolving the store at the next start maps it
  // back to -1 for playback.
  EXPECT_EQ(Stored(kSettingOutputDevice), "");
  EXPECT_EQ(ResolveAudioDevices(devices, store), ids);
}

TEST_F(SpeakersDlgTest, OkStoresTheChosenDevices) {
  CSpeakersDlg dlg(devices, store, ids);
  // Index 2 is device 1 and index 3 is device 2, giving ids {1, 2}.
  dlg.CaptureList()->setCurrentIndex(2);
  dlg.PlaybackList()->setCurrentIndex(3);
  dlg.accept();
  EXPECT_EQ(ids, (AudioDeviceIds{1, 2}));
  // The stored bytes are the name given to the device in SetUp, not the UTF-8 text the list shows.
  EXPECT_EQ(Stored(kSettingInputDevice), "Cuffia \xE0 USB");
  EXPECT_EQ(Stored(kSettingOutputDevice), "Uscita HDMI");
  // Read back at the next start, the names give the same ids.
  EXPECT_EQ(ResolveAudioDevices(devices, store), ids);
}

TEST_F(SpeakersDlgTest, APlaybackDeviceRefusingTheFormatKeepsTheDialogOpen) {
  // Only device 2 refuses the format, so playback on "Uscita HDMI" fails the check while device 1
  // passes it.
  devices.Device(2).SetAcceptsFormat(false);
  test::MessageBoxRecorder boxes;
  CSpeakersDlg dlg(devices, store, ids);
  // The dialog is shown so that isVisible can tell whether OK closed it.
  dlg.show();
  dlg.CaptureList()->setCurrentIndex(2);
  dlg.PlaybackList()->setCurrentIndex(3);
  dlg.OkButton()->click();
  // Exactly one box appears, and the dialog neither writes ids nor stores anything while it stays
  // open.
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes.calls[0].text,
            "Il dispositivo scelto per la riproduzione non supporta il formato richiesto");
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(ids, (AudioDeviceIds{-1, -1})) << "nothing changed";
  EXPECT_EQ(Stored(kSettingInputDevice), "<unset>");
  EXPECT_EQ(Stored(kSettingOutputDevice), "<unset>");

  // Index 2 is device 1, which accepts the format. OK now closes the dialog and writes capture 1
  // and playback 1.
  dlg.PlaybackList()->setCurrentIndex(2);
  dlg.OkButton()->click();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(ids, (AudioDeviceIds{1, 1}));
}

TEST_F(SpeakersDlgTest, CancelChangesNothing) {
  ids = {2, 1};
  CSpeakersDlg dlg(devices, store, ids);
  // Capture moves to index 1 (device 0), but Cancel must drop that choice.
  dlg.CaptureList()->setCurrentIndex(1);
  dlg.CancelButton()->click();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(ids, (AudioDeviceIds{2, 1}));
  EXPECT_EQ(Stored(kSettingInputDevice), "<unset>");
}

TEST_F(SpeakersDlgTest, WithoutDevicesOnlyTheDefaultIsOfferedAndOkStoresNothing) {
  VirtualAudioSystem none;
  test::MessageBoxRecorder boxes;
  CSpeakersDlg dlg(none, store, ids);
  ASSERT_EQ(dlg.PlaybackList()->count(), 1);
  // With no device, the default has no name to show and is the item in use.
  EXPECT_EQ(dlg.PlaybackList()->itemText(0), "Predefinito - in uso");
  dlg.accept();
  EXPECT_TRUE(boxes.calls.empty()) << "nothing chosen, nothing to check";
  EXPECT_EQ(Stored(kSettingOutputDevice), "<unset>");
  EXPECT_EQ(Stored(kSettingInputDevice), "<unset>");
}

// Against a real sound server: both headsets are listed by description,
// the default names the server's default, and a headset plugged in or
// pulled out while the dialog is open appears or goes without a restart.
TEST(SpeakersDlgServerTest, ListsTheServersHeadsetsAndFollowsThePlugs) {
  // An empty reason means a server can be started. Otherwise the test is skipped with that reason.
  const std::string why = test::PulseServer::Unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  test::TestApp();
  ui::UiLanguage::Instance().SwitchToItalian();
  test::PulseServer server;
  ASSERT_TRUE(server.Start()) << server.Log();
  std::string moduleB;
  // Loads one more null sink whose description is "Headset B". moduleB receives the pactl output,
  // the module index passed to unload-module later.
  ASSERT_EQ(server.Pactl("load-module module-null-sink sink_name=headset_b "
                         "\"sink_properties='device.description=\\\"Headset B\\\"'\"",
                         &moduleB),
            0);
  PulseAudioSystem devices(server.Address());
  MemorySettingsStore store;
  // Playback starts on Headset B, found by its description. Capture stays on the default.
  AudioDeviceIds ids{-1, ResolveAudioDevice(devices, AudioDirection::kPlayback, "Headset B")};
  ASSERT_GE(ids.playbackDevice, 0);
  const int playbackInUse = ids.playbackDevice;

  CSpeakersDlg dlg(devices, store, ids);
  auto texts = [&] {
    QStringList t;
    for (int i = 0; i < dlg.PlaybackList()->count(); ++i) t << dlg.PlaybackList()->itemText(i);
    return t;
  };
  // Items are listed by description. The sink loaded by the test comes last, after the server's
  // own sinks.
  EXPECT_EQ(texts(), (QStringList{"Predefinito (Headset A)", "Headset A", "Test feed",
                                  "Headset B - in uso"}))
      << texts().join(" | ").toStdString();
  EXPECT_EQ(dlg.PlaybackList()->currentText(), "Headset B - in uso");
  EXPECT_EQ(dlg.CaptureList()->currentText(), "Predefinito (Headset A microphone) - in uso");
  // Monitor sources of the sinks must not show up among capture devices.
  for (int i = 0; i < dlg.CaptureList()->count(); ++i) {
    EXPECT_FALSE(dlg.CaptureList()->itemText(i).contains("Monitor"))
        << "monitors are no microphones";
  }

  // Waits (bounded) until the dialog's refresh shows `wanted`.
  auto waitFor = [&](auto wanted) {
    // Tries at most 100 rounds of 20 ms (about 2 s), refreshing the lists each round. The final
    // call returns whether the condition was met in time.
    for (int i = 0; i < 100 && !wanted(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      dlg.RefreshLists();
    }
    return wanted();
  };
  std::string moduleC;
  ASSERT_EQ(server.Pactl("load-module module-null-sink sink_name=headset_c "
                         "\"sink_properties='device.description=\\\"Headset C\\\"'\"",
                         &moduleC),
            0);
  EXPECT_TRUE(waitFor([&] { return texts().contains("Headset C"); }))
      << texts().join(" | ").toStdString();
  // A refresh that adds a device keeps the current selection and its mark.
  EXPECT_EQ(dlg.PlaybackList()->currentText(), "Headset B - in uso") << "the selection stays";
  // A picture of the dialog with the headsets, when asked for.
  if (const QString dir = qEnvironmentVariable("ZY_SCREENSHOT_DIR"); !dir.isEmpty()) {
    QDir().mkpath(dir);
    // A fixed position keeps the dialog, and its popup opening below it, inside the screen area
    // grabbed from (20, 20).
    dlg.move(40, 160);
    dlg.show();
    QTest::qWait(300);
    EXPECT_TRUE(dlg.grab().save(dir + QStringLiteral("/speakers-two-headsets.png")));
    dlg.PlaybackList()->showPopup();
    QTest::qWait(300);
    // The screen is grabbed only on the xcb platform, since the open popup lies outside the
    // dialog's own grab.
    if (QScreen* screen = dlg.screen(); screen && QGuiApplication::platformName() == "xcb") {
      const QPixmap open = screen->grabWindow(0, 20, 20, dlg.width() + 60, dlg.height() + 300);
      EXPECT_TRUE(open.save(dir + QStringLiteral("/speakers-two-headsets-open.png")));
    }
    dlg.PlaybackList()->hidePopup();
    dlg.hide();
  }

  // Removing Headset B, the playback device in use, must drop it from the list.
  ASSERT_EQ(server.Pactl("unload-module " + moduleB), 0);
  EXPECT_TRUE(waitFor([&] { return !texts().contains("Headset B - in uso"); }))
      << texts().join(" | ").toStdString();
  // With the headset gone, the selection falls back to index 0, the default.
  EXPECT_EQ(dlg.PlaybackList()->currentIndex(), 0) << "the headset gone: the default shown";

  // The user changed nothing: OK keeps the stored headset for its return.
  dlg.accept();
  std::string stored = "<unset>";
  // Neither setting is written, because the user changed no list.
  EXPECT_FALSE(ReadSetting(store, kSettingOutputDevice, stored)) << stored;
  // The id of the removed headset is kept, so it is used again once the headset returns.
  EXPECT_EQ(ids.playbackDevice, playbackInUse);
  std::string input = "<unset>";
  EXPECT_FALSE(ReadSetting(store, kSettingInputDevice, input)) << input;
}

}  // namespace
}  // namespace zy
