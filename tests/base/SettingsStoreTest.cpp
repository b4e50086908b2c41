/*
 * Tests the settings layer over an in-memory store that can be told to fail writes. It covers the
 * fixed table of setting names with the root each belongs to, text reads and writes routed to that
 * root, and per-window number records kept in the user root. It also covers the parsing rules for
 * hex, decimal, dotted-quad and port texts, and LoadStartupSettings, which reads each start-up
 * value with its default and decides whether the connection settings are complete. Tests store
 * values directly or through Put, then read back through the functions under test.
 */
#include "base/SettingsStore.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/DebugTrace.h"
#include "support/MemorySettingsStore.h"

namespace zy {

// Lets gtest print a WindowRect in failure messages; it sits in namespace zy so argument-dependent
// lookup finds it next to the type.
inline void PrintTo(const WindowRect& r, std::ostream* os) {
  *os << "{left " << r.left << ", top " << r.top << ", right " << r.right << ", bottom " << r.bottom
      << "}";
}

namespace {

using Failure = MemorySettingsStore::WriteFailure;
// Short names for the two roots used throughout.
constexpr SettingsRoot kMachine = SettingsRoot::Machine;
constexpr SettingsRoot kUser = SettingsRoot::User;

class SettingsStoreTest : public ::testing::Test {
 protected:
  // Writes under the root the table gives the name, as value "Value", which is where ReadSetting
  // looks. An ASSERT inside this void helper ends only the helper, not the calling test.
  void Put(std::string_view name, std::string_view text) {
    ASSERT_TRUE(store.WriteText(SettingRoot(name), name, "Value", text).ok());
  }
  // Each test gets its own empty store.
  MemorySettingsStore store;
};

// ---------------------------------------------------------------------------
// Settings table

TEST(SettingsTable, HoldsEveryNameOnceWithItsRoot) {
  const auto table = SettingsTable();
  // The exact count pins the table: adding or removing a setting must update this test.
  EXPECT_EQ(table.size(), 39u);
  std::set<std::string_view> names;
  // insert(...).second is false for a name already seen, so a duplicate is reported by name.
  for (const SettingInfo& info : table) EXPECT_TRUE(names.insert(info.name).second) << info.name;

  // Exactly these eight names belong to the user root; every other table entry must be
  // machine-rooted.
  const std::set<std::string_view> user = {"Extension",    "Password",      "Language",
                                           "Input device", "Output device", "NoForegroundOnCall",
                                           "VolumeLevel",  "Prefix"};
  for (const SettingInfo& info : table) {
    EXPECT_EQ(info.root, user.count(info.name) ? kUser : kMachine) << info.name;
  }
  // The first entry and the last three fix the order at both ends of the table.
  EXPECT_EQ(table.front().name, "Ip Address");
  EXPECT_EQ(table[36].name, "ChPort");
  EXPECT_EQ(table[37].name, "WifiLanHost");
  EXPECT_EQ(table.back().name, "WifiPort");
}

TEST(SettingsTable, UnknownNameBelongsToTheUserRoot) {
  EXPECT_EQ(SettingRoot("Ip Address"), kMachine);
  // Lookup is exact, so a name differing only in case counts as unknown and falls to the user
  // root.
  EXPECT_EQ(SettingRoot("ip address"), kUser);  // names are exact
  EXPECT_EQ(SettingRoot("SomethingElse"), kUser);
}

TEST(SettingsKeyPath, AppendsTheNameToTheProgramKey) {
  // The setting name is appended after a backslash to a fixed program key.
  EXPECT_EQ(SettingsKeyPath("Ip Address"), "Software\\Corvane Applications\\Dalmo\\Ip Address");
}

// ---------------------------------------------------------------------------
// ReadSetting / WriteSetting

TEST_F(SettingsStoreTest, WriteSettingGoesToTheRootOfTheTable) {
  ASSERT_TRUE(WriteSetting(store, "Ip Address", "0xc0a8010a").ok());
  ASSERT_TRUE(WriteSetting(store, "Extension", "101").ok());
  // "Pcals sort" is not one of the user-root names, yet it lands in the user root; an unknown name
  // goes there, as the next test shows.
  ASSERT_TRUE(WriteSetting(store, "Pcals sort", "3").ok());

  EXPECT_EQ(store.ReadText(kMachine, "Ip Address", "Value"), "0xc0a8010a");
  EXPECT_FALSE(store.Contains(kUser, "Ip Address", "Value"));
  EXPECT_EQ(store.ReadText(kUser, "Extension", "Value"), "101");
  EXPECT_FALSE(store.Contains(kMachine, "Extension", "Value"));
  EXPECT_EQ(store.ReadText(kUser, "Pcals sort", "Value"), "3");
}

TEST_F(SettingsStoreTest, ReadSettingLooksOnlyInTheRootOfTheTable) {
  // A copy under the wrong root is not the setting.
  ASSERT_TRUE(store.WriteText(kUser, "Port", "Value", "1234").ok());
  ASSERT_TRUE(store.WriteText(kMachine, "Password", "Value", "9999").ok());
  // The preset text shows that a failed read leaves the buffer untouched.
  std::string value = "preset";
  EXPECT_FALSE(ReadSetting(store, "Port", value));
  EXPECT_FALSE(ReadSetting(store, "Password", value));
  EXPECT_EQ(value, "preset");
}

TEST_F(SettingsStoreTest, MissingSettingLeavesTheBufferAsItWas) {
  std::string value = "default";
  EXPECT_FALSE(ReadSetting(store, "Prefix", value));
  EXPECT_EQ(value, "default");
  // A number under the name is not a text value.
  ASSERT_TRUE(store.WriteNumber(kUser, "Prefix", "Value", 7).ok());
  EXPECT_FALSE(ReadSetting(store, "Prefix", value));
  EXPECT_EQ(value, "default");
}

TEST_F(SettingsStoreTest, EmptyValueIsPresent) {
  // An empty text still counts as present, unlike a missing value, and it replaces the buffer.
  Put("Prefix", "");
  std::string value = "default";
  EXPECT_TRUE(ReadSetting(store, "Prefix", value));
  EXPECT_EQ(value, "");
}

TEST_F(SettingsStoreTest, LongValueIsReadAsItsFirst255Bytes) {
  std::string stored;
  // Cycling a to z makes a cut in the wrong place visible in the compared text.
  for (int i = 0; i < 300; ++i) stored.push_back(static_cast<char>('a' + i % 26));
  Put("TableFile", stored);
  std::string value;
  ASSERT_TRUE(ReadSetting(store, "TableFile", value));
  EXPECT_EQ(value, stored.substr(0, 255));

  // Exactly 255 bytes is the boundary and is read whole.
  Put("TableFile", stored.substr(0, 255));
  ASSERT_TRUE(ReadSetting(store, "TableFile", value));
  EXPECT_EQ(value.size(), 255u);
}

TEST_F(SettingsStoreTest, ValueEndsAtItsFirstNul) {
  // The store holds all seven bytes; the read stops at the NUL.
  Put("Device", std::string("dial\0up", 7));
  std::string value;
  ASSERT_TRUE(ReadSetting(store, "Device", value));
  EXPECT_EQ(value, "dial");
}

TEST_F(SettingsStoreTest, WriteFailuresNameTheKeyPathOrTheValue) {
  Put("Codec", "G729");

  // A failure to create the machine key is reported with string id 103 and the full key path as
  // argument.
  store.SetWriteFailure(kMachine, Failure::CreateKey);
  SettingsWriteResult r = WriteSetting(store, "Codec", "G711");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.stringId, 103);
  EXPECT_EQ(r.argument, "Software\\Corvane Applications\\Dalmo\\Codec");

  // A failure to set the value is reported with string id 106 and the value name as argument.
  store.SetWriteFailure(kMachine, Failure::SetValue);
  r = WriteSetting(store, "Codec", "G711");
  EXPECT_EQ(r.stringId, 106);
  EXPECT_EQ(r.argument, "Value");

  // The setting keeps its old content; the user root is not affected.
  std::string value;
  ASSERT_TRUE(ReadSetting(store, "Codec", value));
  EXPECT_EQ(value, "G729");
  EXPECT_TRUE(WriteSetting(store, "Extension", "101").ok());

  // None lifts the failure, and the same write then succeeds.
  store.SetWriteFailure(kMachine, Failure::None);
  EXPECT_TRUE(WriteSetting(store, "Codec", "G711").ok());
}

// ---------------------------------------------------------------------------
// Window records

TEST_F(SettingsStoreTest, WindowRectRoundTripsInTheUserRoot) {
  const WindowRect rect{-1280, -20, 300, 640};  // left, top, right, bottom
  ASSERT_TRUE(WriteWindowRect(store, "Pcals window", rect).ok());
  EXPECT_EQ(ReadWindowRect(store, "Pcals window"), rect);
  // Negative coordinates are stored as their 32-bit unsigned form, yet the read above gives -20
  // back, so reading converts them back to signed.
  EXPECT_EQ(store.ReadNumber(kUser, "Pcals window", "Top"), static_cast<std::uint32_t>(-20));
  EXPECT_EQ(store.ReadNumber(kUser, "Pcals window", "Right"), 300u);
  EXPECT_FALSE(store.Contains(kMachine, "Pcals window", "Top"));
  // A window never written gives an empty result, not a zero rectangle.
  EXPECT_FALSE(ReadWindowRect(store, "Ppdir window"));
}

TEST_F(SettingsStoreTest, WindowRectWithAnyValueMissingIsNotRead) {
  // Each pass leaves out one of the four values in a fresh store, so no earlier pass leaks values
  // into the next.
  for (std::string_view missing : {"Top", "Left", "Bottom", "Right"}) {
    MemorySettingsStore partial;
    for (std::string_view name : {"Top", "Left", "Bottom", "Right"}) {
      if (name != missing) {
        ASSERT_TRUE(partial.WriteNumber(kUser, "Pkeys window", name, 5).ok());
      }
    }
    EXPECT_FALSE(ReadWindowRect(partial, "Pkeys window")) << "missing " << missing;
  }
}

TEST_F(SettingsStoreTest, WindowRectWriteStopsAtTheFirstFailure) {
  // Only the Bottom value in the user root is made to fail.
  store.SetWriteFailure(kUser, Failure::SetValue, "Bottom");
  const SettingsWriteResult r = WriteWindowRect(store, "Phone window", {1, 2, 3, 4});
  EXPECT_EQ(r.stringId, 106);
  EXPECT_EQ(r.argument, "Bottom");
  // Top and Left went before Bottom; Right, after it, was not tried.
  EXPECT_EQ(store.ReadNumber(kUser, "Phone window", "Top"), 2u);
  EXPECT_EQ(store.ReadNumber(kUser, "Phone window", "Left"), 1u);
  EXPECT_FALSE(store.Contains(kUser, "Phone window", "Bottom"));
  EXPECT_FALSE(store.Contains(kUser, "Phone window", "Right"));

  // A key-creation failure names the window's key path.
  store.SetWriteFailure(kUser, Failure::CreateKey);
  EXPECT_EQ(WriteWindowRect(store, "Phone window", {1, 2, 3, 4}).argument,
            "Software\\Corvane Applications\\Dalmo\\Phone window");
}

TEST_F(SettingsStoreTest, WindowActiveAndOtherNumbers) {
  // A window never written reads as empty, not as 0.
  EXPECT_FALSE(ReadWindowActive(store, "Pqueue window"));
  ASSERT_TRUE(WriteWindowActive(store, "Pqueue window", 1).ok());
  EXPECT_EQ(ReadWindowActive(store, "Pqueue window"), 1);
  ASSERT_TRUE(WriteWindowActive(store, "Pqueue window", 0).ok());
  EXPECT_EQ(ReadWindowActive(store, "Pqueue window"), 0);

  ASSERT_TRUE(WriteWindowNumber(store, "Ppbar window", "Mask", 0xFFFF).ok());
  ASSERT_TRUE(WriteWindowNumber(store, "Ppbar window", "Columns", 6).ok());
  EXPECT_EQ(ReadWindowNumber(store, "Ppbar window", "Mask"), 0xFFFFu);
  EXPECT_EQ(ReadWindowNumber(store, "Ppbar window", "Columns"), 6u);

  store.SetWriteFailure(kUser, Failure::SetValue);
  EXPECT_EQ(WriteWindowActive(store, "Pqueue window", 1).argument, "Active");
  // The failed write leaves the earlier 0 in place.
  EXPECT_EQ(ReadWindowActive(store, "Pqueue window"), 0);
}

// ---------------------------------------------------------------------------
// Value rules

TEST(CodecCode, MapsTheFourTextsAndDefaultsTo16) {
  // Only the four exact texts map. Anything else, even differing only in case or with a trailing
  // space, gives 16, the same as "G711/G729".
  const struct {
    std::string_view text;
    int code;
  } cases[] = {{"G711", 0}, {"G729", 8},  {"G711/G729", 16}, {"G729/G711", 24}, {"", 16},
               {"xyz", 16}, {"g729", 16}, {"G729 ", 16},     {"G711/", 16}};
  for (const auto& c : cases) EXPECT_EQ(CodecCode(c.text), c.code) << c.text;
}

TEST(ParseHexNumber, FollowsTheLxRule) {
  const struct {
    std::string_view text;
    std::uint32_t value;
  } cases[] = {
      {"0xc0a8010a", 0xc0a8010a},
      {"C0A8010A", 0xc0a8010a},
      {"0XFF", 0xff},
      {"  7f", 0x7f},
      {"1a2bz99", 0x1a2b},
      {"", 0},
      {"zz", 0},
      {"0x", 0},
      {"0xg", 0},
      {"-1", 0xffffffff},
      {"+10", 0x10},
      {"1ffffffff", 0xffffffff},
      {"123456789", 0x23456789},  // low 32 bits of a longer number
  };
  // Leading spaces and a 0x prefix are skipped, reading stops at the first non-hex character, and
  // a sign is taken: "-1" wraps to all ones. A longer number keeps only its low 32 bits, so
  // 1ffffffff gives ffffffff and 123456789 gives 23456789.
  for (const auto& c : cases) EXPECT_EQ(ParseHexNumber(c.text), c.value) << c.text;
}

TEST(ParseDecimalNumber, FollowsTheAtoiRule) {
  const struct {
    std::string_view text;
    int value;
  } cases[] = {{"40008", 40008},
               {" 20000", 20000},
               {"0042", 42},
               {"12ab", 12},
               {"abc", 0},
               {"", 0},
               {"-5", -5},
               {"99999999999", INT_MAX},
               {"-99999999999", INT_MIN}};
  // Leading spaces are skipped and reading stops at the first non-digit. Numbers beyond int clamp
  // to INT_MAX or INT_MIN instead of wrapping.
  for (const auto& c : cases) EXPECT_EQ(ParseDecimalNumber(c.text), c.value) << c.text;
}

TEST(IpAddressText, FormatsAsLowerCaseHexAndReadsBack) {
  EXPECT_EQ(FormatIpAddress(0xc0a8010a), "0xc0a8010a");
  EXPECT_EQ(FormatIpAddress(0), "0x0");
  // The hex is lower case with no leading zeros: 0x0a000001 prints as 0xa000001. ParseHexNumber
  // reads each printed form back to the same number.
  EXPECT_EQ(FormatIpAddress(0x0a000001), "0xa000001");
  for (std::uint32_t a : {0u, 1u, 0x7f000001u, 0xc0a8010au, 0xffffffffu}) {
    EXPECT_EQ(ParseHexNumber(FormatIpAddress(a)), a);
  }
}

TEST(DottedQuad, ConvertsHostOrderAddresses) {
  // Host order puts the high byte first: 0xc0 is 192, so 0xc0a8010a prints as 192.168.1.10.
  EXPECT_EQ(FormatDottedQuad(0xc0a8010a), "192.168.1.10");
  EXPECT_EQ(FormatDottedQuad(0), "0.0.0.0");
  EXPECT_EQ(FormatDottedQuad(0xffffffff), "255.255.255.255");
  EXPECT_EQ(ParseDottedQuad("192.168.1.10"), 0xc0a8010au);
  EXPECT_EQ(ParseDottedQuad("127.0.0.1"), 0x7f000001u);
  // Leading zeros are decimal: "010" is 10, not octal 8.
  EXPECT_EQ(ParseDottedQuad("010.000.001.002"), 0x0a000102u);

  // Rejected: wrong part counts, empty parts, parts over 255 or over three digits, spaces, signs
  // and hex.
  for (std::string_view bad :
       {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 ", " 1.2.3.4", "1..2.3", "1.2.3.",
        "a.b.c.d", "1234.1.1.1", "1.2.3.-4", "0x7f.0.0.1"}) {
    EXPECT_FALSE(ParseDottedQuad(bad)) << bad;
  }
}

TEST(LanguageId, AbsentIsItalianAnythingElseEnglish) {
  // An absent value means 1040; only the exact text "1040" keeps it, and any other text, even
  // empty, gives 2057.
  EXPECT_EQ(LanguageId(std::nullopt), 1040);
  EXPECT_EQ(LanguageId("1040"), 1040);
  EXPECT_EQ(LanguageId("2057"), 2057);
  EXPECT_EQ(LanguageId("1033"), 2057);
  EXPECT_EQ(LanguageId(""), 2057);
  EXPECT_EQ(LanguageId("it"), 2057);
}

// ---------------------------------------------------------------------------
// Start-up reading

TEST_F(SettingsStoreTest, EmptyStoreGivesTheDefaults) {
  // On an empty store, codecCode is 16, matching CodecCode of the empty codec text, and
  // settingsComplete is false.
  const StartupSettings s = LoadStartupSettings(store);
  EXPECT_FALSE(s.connectToIp);
  EXPECT_FALSE(s.ipAddress);
  EXPECT_FALSE(s.device);
  EXPECT_EQ(s.port, 40008);
  EXPECT_EQ(s.rtpPort, 20000);
  EXPECT_TRUE(s.symmetricRtp);
  EXPECT_EQ(s.extension, "");
  EXPECT_EQ(s.password, "5187");
  EXPECT_EQ(s.languageId, 1040);
  EXPECT_FALSE(s.languageText);
  EXPECT_EQ(s.inputDevice, "");
  EXPECT_EQ(s.outputDevice, "");
  EXPECT_FALSE(s.echoCanc);
  EXPECT_FALSE(s.vadEnable);
  EXPECT_EQ(s.codec, "");
  EXPECT_EQ(s.codecCode, 16);
  EXPECT_FALSE(s.noForegroundOnCall);
  EXPECT_EQ(s.volumeLevel, 2);
  EXPECT_EQ(s.prefix, "");
  EXPECT_FALSE(s.settingsComplete);
}

TEST_F(SettingsStoreTest, StoredValuesAreRead) {
  Put("Connect to IP", "1");
  Put("Ip Address", "0xc0a8010a");
  Put("Port", "40010");
  Put("RTP port", "20002");
  Put("Symmetric RTP", "0");
  Put("Extension", "101");
  Put("Password", "0042");
  Put("Language", "1033");
  Put("Input device", "USB Headset");
  // The 0x80 byte comes back unchanged, so settings text is not converted between encodings.
  Put("Output device", "Speakers \x80");
  Put("EchoCanc", "1");
  Put("VadEnable", "1");
  Put("Codec", "G729/G711");
  Put("NoForegroundOnCall", "1");
  Put("VolumeLevel", "0");
  Put("Prefix", "0");

  const StartupSettings s = LoadStartupSettings(store);
  EXPECT_EQ(s.connectToIp, true);
  EXPECT_EQ(s.ipAddress, 0xc0a8010au);
  EXPECT_EQ(s.port, 40010);
  EXPECT_EQ(s.rtpPort, 20002);
  EXPECT_FALSE(s.symmetricRtp);
  EXPECT_EQ(s.extension, "101");
  EXPECT_EQ(s.password, "0042");
  // "1033" is not "1040", so the id becomes 2057 while languageText keeps the stored text.
  EXPECT_EQ(s.languageId, 2057);
  EXPECT_EQ(s.languageText, "1033");
  EXPECT_EQ(s.inputDevice, "USB Headset");
  EXPECT_EQ(s.outputDevice, "Speakers \x80");
  EXPECT_TRUE(s.echoCanc);
  EXPECT_TRUE(s.vadEnable);
  EXPECT_EQ(s.codec, "G729/G711");
  EXPECT_EQ(s.codecCode, 24);
  EXPECT_TRUE(s.noForegroundOnCall);
  EXPECT_EQ(s.volumeLevel, 0);
  EXPECT_EQ(s.prefix, "0");
  EXPECT_TRUE(s.settingsComplete);
}

TEST_F(SettingsStoreTest, FlagsAreOnWhenTheFirstCharacterIsOne) {
  const struct {
    std::string_view text;
    bool on;
  } cases[] = {{"1", true}, {"10", true},  {"1x", true}, {"0", false},
               {"", false}, {" 1", false}, {"2", false}, {"yes", false}};
  for (const auto& c : cases) {
    Put("Symmetric RTP", c.text);
    Put("VadEnable", c.text);
    const StartupSettings s = LoadStartupSettings(store);
    EXPECT_EQ(s.symmetricRtp, c.on) << c.text;
    EXPECT_EQ(s.vadEnable, c.on) << c.text;
  }
}

TEST_F(SettingsStoreTest, VolumeLevelOutsideItsRangeIsHigh) {
  const struct {
    std::string_view text;
    int level;
  } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 2}, {"-1", 2}, {"x", 0}};
  for (const auto& c : cases) {
    Put("VolumeLevel", c.text);
    EXPECT_EQ(LoadStartupSettings(store).volumeLevel, c.level) << c.text;
  }
}

// Which settings are present decides `settingsComplete` and which address is
// read.
struct CompletenessCase {
  const char* name;
  // nullptr in any of these fields means that setting is not written at all.
  const char* connectToIp;  // nullptr: absent
  const char* ipAddress;
  const char* device;
  const char* port;
  const char* rtpPort;
  bool complete;
};

class StartupCompleteness : public ::testing::TestWithParam<CompletenessCase> {};

TEST_P(StartupCompleteness, FollowsThePresenceOfTheConnectionSettings) {
  const CompletenessCase& c = GetParam();
  MemorySettingsStore store;
  // Absent settings are skipped, so they stay absent rather than empty.
  const auto put = [&](std::string_view name, const char* text) {
    if (text != nullptr) {
      ASSERT_TRUE(WriteSetting(store, name, text).ok());
    }
  };
  put("Connect to IP", c.connectToIp);
  put("Ip Address", c.ipAddress);
  put("Device", c.device);
  put("Port", c.port);
  put("RTP port", c.rtpPort);

  const StartupSettings s = LoadStartupSettings(store);
  EXPECT_EQ(s.settingsComplete, c.complete);
  // Only the address that "Connect to IP" selects is read.
  const bool direct = c.connectToIp != nullptr && c.connectToIp[0] == '1';
  const bool dialUp = c.connectToIp != nullptr && !direct;
  // The address is read only for a direct connection, the device only for dial-up, whatever else
  // is stored.
  EXPECT_EQ(s.ipAddress.has_value(), direct && c.ipAddress != nullptr);
  EXPECT_EQ(s.device.has_value(), dialUp && c.device != nullptr);
}

// Complete needs the connect choice, the address or device that choice selects, and both ports.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupCompleteness,
    ::testing::Values(
        CompletenessCase{"DirectAllPresent", "1", "0xc0a8010a", nullptr, "40008", "20000", true},
        CompletenessCase{"DialUpAllPresent", "0", nullptr, "Office", "40008", "20000", true},
        CompletenessCase{"NoConnectChoice", nullptr, "0xc0a8010a", "Office", "40008", "20000",
                         false},
        CompletenessCase{"DirectWithoutAddress", "1", nullptr, "Office", "40008", "20000", false},
        CompletenessCase{"DialUpWithoutDevice", "0", "0xc0a8010a", nullptr, "40008", "20000",
                         false},
        CompletenessCase{"PortMissing", "1", "0xc0a8010a", nullptr, nullptr, "20000", false},
        CompletenessCase{"RtpPortMissing", "0", nullptr, "Office", "40008", nullptr, false},
        // An unreadable address is still a present one (it reads as 0).
        CompletenessCase{"DirectGarbageAddress", "1", "zz", nullptr, "40008", "20000", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, LongTextsAreCutLikeEveryRead) {
  Put("Extension", std::string(300, '7'));
  // LoadStartupSettings cuts texts at 255 bytes, like ReadSetting.
  EXPECT_EQ(LoadStartupSettings(store).extension, std::string(255, '7'));
}

// Stored ports that are no port fall back to the default with a trace line
// naming the stored text; they never reach the program as wrapped numbers.
TEST_F(SettingsStoreTest, PortsOutOfRangeFallBackToTheDefaultWithATraceLine) {
  struct Case {
    const char* stored;
    std::optional<int> port;  // nothing: not a port
  };
  const std::vector<Case> cases = {
      {"20000", 20000},
      {" 40010 ", 40010},
      {"1", 1},
      {"65535", 65535},
      {"070", 70},
      {"70000", std::nullopt},
      {"-1", std::nullopt},
      {"abc", std::nullopt},
      {"0", std::nullopt},
      {"", std::nullopt},
      {"20000x", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"4294967297", std::nullopt},
      {"+20", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // ParsePort accepts surrounding spaces and leading zeros. It rejects 0, values above 65535,
    // signs, trailing characters, empty text, and numbers that would wrap.
    EXPECT_EQ(ParsePort(c.stored), c.port);
    std::vector<std::string> traces;
    // The collecting sink is swapped in for this one load, and the previous sink is restored right
    // after it.
    const DebugTraceSink previous =
        SetDebugTraceSink([&](std::string_view line) { traces.emplace_back(line); });
    Put(kSettingConnectToIp, "1");
    Put(kSettingIpAddress, "0x7f000001");
    Put(kSettingPort, c.stored);
    Put(kSettingRtpPort, c.stored);
    const StartupSettings s = LoadStartupSettings(store);
    SetDebugTraceSink(previous);
    // value_or gives the default whenever the stored text is not a port.
    EXPECT_EQ(s.port, c.port.value_or(kDefaultPort));
    EXPECT_EQ(s.rtpPort, c.port.value_or(kDefaultRtpPort));
    // An invalid port is still present, so it still counts toward completeness.
    EXPECT_TRUE(s.settingsComplete) << "present, so configured";
    if (c.port) {
      EXPECT_TRUE(traces.empty());
    } else {
      // One trace line per bad port, Port first: each names the setting, the stored text in quotes
      // and the default used.
      ASSERT_EQ(traces.size(), 2u);
      EXPECT_NE(traces[0].find("\"Port\""), std::string::npos) << traces[0];
      EXPECT_NE(traces[0].find("\"" + std::string(c.stored) + "\""), std::string::npos);
      EXPECT_NE(traces[0].find("40008"), std::string::npos) << traces[0];
      EXPECT_NE(traces[1].find("\"RTP port\""), std::string::npos) << traces[1];
      EXPECT_NE(traces[1].find("20000"), std::string::npos) << traces[1];
    }
  }
}

}  // namespace
}  // namespace zy
