/*
 * Tests QtSettingsStore, which keeps settings in INI files under a user folder and a machine
 * folder, both through its own text and number accessors and through the free helpers
 * WriteSetting, ReadSetting, LoadStartupSettings and the window record functions. Each fixture
 * test builds stores on folders inside a QTemporaryDir, so a store made later by Store() on the
 * same folders reads back what an earlier one wrote. Derived fixtures break writes on purpose, by
 * file permissions or by a zero file size limit, and undo that before the test ends. The last
 * tests check the XDG-based default folders and the cp1252 conversion helpers.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>

#include "base/SettingsStore.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/QtText.h"

namespace zy {

// gtest calls this PrintTo when a WindowRect comparison fails, so the message shows the four edges
// by name.
inline void PrintTo(const WindowRect& r, std::ostream* os) {
  *os << "{left " << r.left << ", top " << r.top << ", right " << r.right << ", bottom " << r.bottom
      << "}";
}

namespace {

constexpr SettingsRoot kMachine = SettingsRoot::Machine;
constexpr SettingsRoot kUser = SettingsRoot::User;

// Each test gets its own user and machine config folders.
class QtSettingsStoreTest : public ::testing::Test {
 protected:
  // The two folders are only named here; the store has to create them on its first write, which
  // the hand-edited test does itself with mkpath before writing a file directly.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    userDir_ = dir_.filePath("user");
    machineDir_ = dir_.filePath("machine");
  }
  // Each call builds a new store on the same two folders, so tests can drop one instance and check
  // what a new one reads.
  QtSettingsStore Store() const { return QtSettingsStore(userDir_, machineDir_); }
  // Returns an empty string when the file cannot be opened, so the contains() checks fail instead
  // of reading garbage.
  static QString ReadFile(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }

  // The temporary folder and everything the stores wrote in it are removed when the fixture is
  // destroyed.
  QTemporaryDir dir_;
  QString userDir_;
  QString machineDir_;
};

// Both roots use the same relative layout, "Corvane Applications/Dalmo.ini", below their own
// folder.
TEST_F(QtSettingsStoreTest, FilesSitUnderTheOrganisationFolder) {
  const QtSettingsStore store = Store();
  EXPECT_EQ(store.FileName(kUser), userDir_ + "/Corvane Applications/Dalmo.ini");
  EXPECT_EQ(store.FileName(kMachine), machineDir_ + "/Corvane Applications/Dalmo.ini");
}

// The writes sit in an inner block so the first store is gone before the second one reads; the
// checks at the end show that Extension lands in the user file and Device in the machine file.
TEST_F(QtSettingsStoreTest, SettingsRoundTripAcrossInstances) {
  {
    QtSettingsStore store = Store();
    ASSERT_TRUE(WriteSetting(store, "Extension", "101").ok());
    // The bytes above ASCII must come back unchanged through ReadSetting, while the file itself
    // holds them as UTF-8, as checked further down.
    ASSERT_TRUE(WriteSetting(store, "Device", "Ufficio \x80 caf\xE9").ok());  // cp1252
    ASSERT_TRUE(WriteSetting(store, "TableFile", "a, b, c").ok());
    // An empty value is a stored setting: reading it returns true and overwrites "preset" with "",
    // unlike the missing "Password" key.
    ASSERT_TRUE(WriteSetting(store, "Prefix", "").ok());
    // Characters that QSettings or INI syntax treat specially, such as an @Variant prefix, quotes,
    // ';', '#', '=' and a backslash, must survive a round trip.
    ASSERT_TRUE(WriteSetting(store, "ChPassword", "@Variant(x) \"q\" ;#=\\").ok());
  }
  const QtSettingsStore store = Store();
  std::string value;
  ASSERT_TRUE(ReadSetting(store, "Extension", value));
  EXPECT_EQ(value, "101");
  ASSERT_TRUE(ReadSetting(store, "Device", value));
  EXPECT_EQ(value, "Ufficio \x80 caf\xE9");
  ASSERT_TRUE(ReadSetting(store, "TableFile", value));
  EXPECT_EQ(value, "a, b, c");
  ASSERT_TRUE(ReadSetting(store, "ChPassword", value));
  EXPECT_EQ(value, "@Variant(x) \"q\" ;#=\\");
  value = "preset";
  ASSERT_TRUE(ReadSetting(store, "Prefix", value));
  EXPECT_EQ(value, "");
  value = "preset";
  // A missing setting makes ReadSetting return false and leaves the output string as it was.
  EXPECT_FALSE(ReadSetting(store, "Password", value));
  EXPECT_EQ(value, "preset");

  // The files are plain text: a section per setting, entry "Value", UTF-8.
  const QString user = ReadFile(store.FileName(kUser));
  EXPECT_TRUE(user.contains("[Extension]\nValue=101")) << user.toStdString();
  const QString machine = ReadFile(store.FileName(kMachine));
  EXPECT_TRUE(
      machine.contains(QString::fromUtf8("[Device]\nValue=Ufficio \xE2\x82\xAC caf\xC3\xA9")))
      << machine.toStdString();
}

// The root is chosen from the setting's name: "Ip Address" goes only to the machine file and
// "Extension" only to the user file, so ReadText on the other root finds nothing.
TEST_F(QtSettingsStoreTest, RootsAreKeptApart) {
  QtSettingsStore store = Store();
  ASSERT_TRUE(WriteSetting(store, "Ip Address", "0xc0a8010a").ok());
  ASSERT_TRUE(WriteSetting(store, "Extension", "101").ok());

  EXPECT_EQ(store.ReadText(kMachine, "Ip Address", "Value"), "0xc0a8010a");
  EXPECT_FALSE(store.ReadText(kUser, "Ip Address", "Value"));
  EXPECT_EQ(store.ReadText(kUser, "Extension", "Value"), "101");
  EXPECT_FALSE(store.ReadText(kMachine, "Extension", "Value"));
  // The space in the section name is stored percent-encoded as %20.
  EXPECT_TRUE(ReadFile(store.FileName(kMachine)).contains("Ip%20Address"));
  EXPECT_FALSE(ReadFile(store.FileName(kUser)).contains("Ip%20Address"));
}

// The value cycles A to Z over 300 characters; reading gives back only the first 255, for example
// ending at index 254.
TEST_F(QtSettingsStoreTest, ValueOf300CharactersIsReadAsItsFirst255) {
  std::string stored;
  for (int i = 0; i < 300; ++i) stored.push_back(static_cast<char>('A' + i % 26));
  QtSettingsStore store = Store();
  ASSERT_TRUE(WriteSetting(store, "TableFile", stored).ok());
  std::string value;
  ASSERT_TRUE(ReadSetting(store, "TableFile", value));
  EXPECT_EQ(value, stored.substr(0, 255));
}

// With nothing stored, languageId is 1040 and codecCode 16; after Language "1033" and Codec "G729"
// are written they become 2057 and 8.
TEST_F(QtSettingsStoreTest, StartupReadsLanguageAndCodec) {
  QtSettingsStore store = Store();
  StartupSettings s = LoadStartupSettings(store);
  EXPECT_EQ(s.languageId, 1040);
  EXPECT_EQ(s.codecCode, 16);  // "Codec" absent

  ASSERT_TRUE(WriteSetting(store, "Language", "1033").ok());
  ASSERT_TRUE(WriteSetting(store, "Codec", "G729").ok());
  s = LoadStartupSettings(store);
  EXPECT_EQ(s.languageId, 2057);
  EXPECT_EQ(s.codecCode, 8);
}

// Section names are written the way QSettings encodes them, with %20 for a space, so the store
// must read a file it did not write itself.
TEST_F(QtSettingsStoreTest, HandEditedFileIsRead) {
  // An installer may write the machine file itself.
  QtSettingsStore store = Store();
  ASSERT_TRUE(QDir().mkpath(machineDir_ + "/Corvane Applications"));
  QFile f(store.FileName(kMachine));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      "[Connect%20to%20IP]\nValue=1\n"
      "[Ip%20Address]\nValue=0xc0a8010a\n"
      "[Port]\nValue=40010\n"
      "[RTP%20port]\nValue=20000\n"
      "[ChSchema]\nValue=calls, missed\n");
  f.close();

  const StartupSettings s = LoadStartupSettings(store);
  // settingsComplete is true with these settings present, and the address string "0xc0a8010a" is
  // parsed as hexadecimal into 0xc0a8010a.
  EXPECT_TRUE(s.settingsComplete);
  EXPECT_EQ(s.ipAddress, 0xc0a8010au);
  EXPECT_EQ(s.port, 40010);
  std::string value;
  ASSERT_TRUE(ReadSetting(store, "ChSchema", value));
  EXPECT_EQ(value, "calls,missed");  // an unquoted list loses its blanks
}

// Window records are checked with negative edges and with the largest 32-bit number, 0xFFFFFFFF,
// for a named value.
TEST_F(QtSettingsStoreTest, WindowRecordsRoundTrip) {
  {
    QtSettingsStore store = Store();
    ASSERT_TRUE(WriteWindowRect(store, "Pcals window", {-1280, -20, 300, 640}).ok());
    ASSERT_TRUE(WriteWindowActive(store, "Pcals window", 1).ok());
    ASSERT_TRUE(WriteWindowNumber(store, "Ppbar window", "Mask", 0xFFFFFFFF).ok());
  }
  const QtSettingsStore store = Store();
  EXPECT_EQ(ReadWindowRect(store, "Pcals window"), (WindowRect{-1280, -20, 300, 640}));
  EXPECT_EQ(ReadWindowActive(store, "Pcals window"), 1);
  EXPECT_EQ(ReadWindowNumber(store, "Ppbar window", "Mask"), 0xFFFFFFFFu);
  // "Ppdir window" was never written, so no rect is returned; and since the records went to the
  // user root, the machine root has no "Top" for "Pcals window".
  EXPECT_FALSE(ReadWindowRect(store, "Ppdir window"));
  EXPECT_FALSE(store.ReadNumber(kMachine, "Pcals window", "Top"));

  const QString text = ReadFile(store.FileName(kUser));
  EXPECT_TRUE(text.contains("[Pcals%20window]")) << text.toStdString();
  EXPECT_TRUE(text.contains("Left=-1280")) << text.toStdString();
}

// ReadNumber accepts only decimal values that fit in 32 unsigned bits: "abc" fails, 4294967296
// (one more than the maximum) fails, and 4294967295 reads as 0xFFFFFFFF.
TEST_F(QtSettingsStoreTest, NumbersThatAreNotNumbersAreMissing) {
  QtSettingsStore store = Store();
  ASSERT_TRUE(store.WriteText(kUser, "Phone window", "Top", "abc").ok());
  ASSERT_TRUE(store.WriteText(kUser, "Phone window", "Left", "4294967296").ok());
  ASSERT_TRUE(store.WriteText(kUser, "Phone window", "Bottom", "4294967295").ok());
  EXPECT_FALSE(store.ReadNumber(kUser, "Phone window", "Top"));
  EXPECT_FALSE(store.ReadNumber(kUser, "Phone window", "Left"));
  EXPECT_EQ(store.ReadNumber(kUser, "Phone window", "Bottom"), 0xFFFFFFFFu);
}

// "Codec" belongs to the machine root, so its write fails with string id 103 and the backslash
// path of the setting as argument; the failed root leaves the read false and the output unchanged.
TEST_F(QtSettingsStoreTest, MachineRootThatCannotBeCreatedFailsWith103) {
  // The machine folder lies below a plain file: it cannot be created, not
  // even by the superuser.
  QFile blocker(dir_.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QtSettingsStore store(userDir_, dir_.filePath("blocker/etc"));

  const SettingsWriteResult r = WriteSetting(store, "Codec", "G729");
  EXPECT_EQ(r.stringId, 103);
  EXPECT_EQ(r.argument, "Software\\Corvane Applications\\Dalmo\\Codec");
  std::string value = "unchanged";
  EXPECT_FALSE(ReadSetting(store, "Codec", value));
  EXPECT_EQ(value, "unchanged");
  // The user root still works.
  EXPECT_TRUE(WriteSetting(store, "Extension", "101").ok());
}

// After a good write of G729, the write bits are taken from the machine file and its folder, and
// G711 is written again.
TEST_F(QtSettingsStoreTest, ReadOnlyMachineFolderFailsWith103AndChangesNothing) {
  {
    QtSettingsStore store = Store();
    ASSERT_TRUE(WriteSetting(store, "Codec", "G729").ok());
  }
  const QString folder = machineDir_ + "/Corvane Applications";
  const QString file = folder + "/Dalmo.ini";
  const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                        QFile::ReadOther | QFile::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  ASSERT_TRUE(QFile::setPermissions(folder, readOnly));
  QFile probe(file);
  // If a read-write open still succeeds, the permission bits do not apply to this user, so the
  // outcome is only judged after the check below.
  const bool stillWritable = probe.open(QIODevice::ReadWrite);
  probe.close();

  QtSettingsStore store = Store();
  const SettingsWriteResult r = WriteSetting(store, "Codec", "G711");
  std::string value;
  const bool read = ReadSetting(store, "Codec", value);
  // Write permission is given back before any skip or check, so the temporary folder can still be
  // removed after the test.
  QFile::setPermissions(folder, readOnly | QFile::WriteOwner);
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  if (stillWritable) GTEST_SKIP() << "file permissions do not bind this user (superuser)";

  EXPECT_EQ(r.stringId, 103);
  EXPECT_EQ(r.argument, "Software\\Corvane Applications\\Dalmo\\Codec");
  // The refused write left the earlier value G729 in place.
  ASSERT_TRUE(read);
  EXPECT_EQ(value, "G729");
}

// Writes fail after the file was opened, as on a full disk: a file size
// limit of 0 makes every write fail, whoever the user is.
class QtSettingsStoreFullDiskTest : public QtSettingsStoreTest {
 protected:
  // Saves the current limit, sets SIGXFSZ to be ignored so that going past the limit makes write()
  // fail instead of ending the process, and only then lowers the soft limit to 0.
  void LimitFileSize() {
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_), 0);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit zero = saved_;
    zero.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &zero), 0);
    limited_ = true;
  }
  // Only undoes a limit that was actually set; TearDown calls it too, so a failed ASSERT in the
  // test body still restores the limit and the signal handler.
  void RestoreFileSize() {
    if (!limited_) return;
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
    limited_ = false;
  }
  void TearDown() override { RestoreFileSize(); }
  // Limits and SIGXFSZ handler from before LimitFileSize, put back by RestoreFileSize.
  rlimit saved_{};
  void (*oldHandler_)(int) = SIG_DFL;
  bool limited_ = false;
};

// The first values are written before the limit; afterwards each write returns string id 106 with
// the failing key as argument, "Value" for a setting and "Top" for the rect.
TEST_F(QtSettingsStoreFullDiskTest, FailedWriteReports106AndKeepsTheOldValue) {
  QtSettingsStore store = Store();
  ASSERT_TRUE(WriteSetting(store, "Codec", "G729").ok());
  ASSERT_TRUE(WriteWindowRect(store, "Phone window", {1, 2, 3, 4}).ok());

  LimitFileSize();
  SettingsWriteResult r = WriteSetting(store, "Codec", "G711");
  EXPECT_EQ(r.stringId, 106);
  EXPECT_EQ(r.argument, "Value");
  r = WriteSetting(store, "VadEnable", "1");
  EXPECT_EQ(r.stringId, 106);
  r = WriteWindowRect(store, "Phone window", {10, 20, 30, 40});
  EXPECT_EQ(r.stringId, 106);
  EXPECT_EQ(r.argument, "Top");

  // Neither this store nor a new one sees the failed values.
  std::string value;
  // Reads need no file growth, so they work while the limit holds: the store and new stores see
  // only the values written before it.
  ASSERT_TRUE(ReadSetting(store, "Codec", value));
  EXPECT_EQ(value, "G729");
  EXPECT_FALSE(ReadSetting(Store(), "VadEnable", value));
  EXPECT_EQ(ReadWindowRect(Store(), "Phone window"), (WindowRect{1, 2, 3, 4}));
  RestoreFileSize();
  ASSERT_TRUE(ReadSetting(Store(), "Codec", value));
  EXPECT_EQ(value, "G729");
  // Once the limit is lifted, the machine file on disk still holds the old codec.
  EXPECT_TRUE(ReadFile(Store().FileName(kMachine)).contains("G729"));
}

// Saves and restores the XDG variables around each test.
class QtSettingsStoreLocations : public ::testing::Test {
 protected:
  // Records separately whether each variable was set, since qgetenv gives an empty value both for
  // unset and for empty variables.
  void SetUp() override {
    for (Saved& v : saved_) {
      v.wasSet = qEnvironmentVariableIsSet(v.name);
      v.value = qgetenv(v.name);
    }
  }
  // Puts each variable back exactly: set to its old value, or unset if it was unset before.
  void TearDown() override {
    for (const Saved& v : saved_) {
      if (v.wasSet) {
        qputenv(v.name, v.value);
      } else {
        qunsetenv(v.name);
      }
    }
  }
  struct Saved {
    const char* name;
    bool wasSet = false;
    QByteArray value;
  };
  Saved saved_[2] = {{"XDG_CONFIG_HOME", false, {}}, {"XDG_CONFIG_DIRS", false, {}}};
};

// A store made without folders takes the user folder from XDG_CONFIG_HOME and the machine folder
// from the first entry of XDG_CONFIG_DIRS; an unset or empty XDG_CONFIG_DIRS falls back to
// /etc/xdg.
TEST_F(QtSettingsStoreLocations, FollowTheXdgVariables) {
  qputenv("XDG_CONFIG_HOME", "/tmp/zy-home-config");
  qputenv("XDG_CONFIG_DIRS", "/tmp/zy-first:/tmp/zy-second");
  const QtSettingsStore store;
  EXPECT_EQ(store.FileName(kUser), "/tmp/zy-home-config/Corvane Applications/Dalmo.ini");
  EXPECT_EQ(store.FileName(kMachine), "/tmp/zy-first/Corvane Applications/Dalmo.ini");

  qunsetenv("XDG_CONFIG_DIRS");
  EXPECT_EQ(QtSettingsStore::DefaultMachineConfigDir(), "/etc/xdg");
  qputenv("XDG_CONFIG_DIRS", "");
  EXPECT_EQ(QtSettingsStore::DefaultMachineConfigDir(), "/etc/xdg");
}

// FromCp1252 and ToCp1252 convert between cp1252 bytes and QString in both directions, and a
// character with no cp1252 form becomes "?".
TEST(QtText, ConvertsAtTheQtBoundary) {
  EXPECT_EQ(FromCp1252("caf\xE9 \x80"), QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
  EXPECT_EQ(ToCp1252(QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC")), "caf\xE9 \x80");
  EXPECT_EQ(ToCp1252(QString::fromUtf8("\xE4\xB8\xAD")), "?");
}

}  // namespace
}  // namespace zy
