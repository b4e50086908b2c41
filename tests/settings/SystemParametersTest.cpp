// The system parameters without their window: what is shown from the
// stored settings, and what OK checks, stores and applies, in its order.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "base/StringIds.h"
#include "settings/SystemParameters.h"
#include "support/MemorySettingsStore.h"

namespace zy {
namespace {

// A tariff table that the tests expect to load. SetUp writes it to Table.csv in the test's own
// directory, so a time-charging save can point at a real file.
const char* const kGoodTable =
    "Tipo;Nome;Prefissi\n"
    "0;Italy;0039\n"
    "2;Italy;-;00.00;23.59;LU MA ME GI VE SA DO FE;0;300\n";

// A store whose writes of the named settings fail with 106, the others
// going to a memory store.
class FailingStore final : public SettingsStore {
 public:
  // Reads go straight to the inner store, so whatever a successful write put there can be read
  // back through either object.
  std::optional<std::string> ReadText(SettingsRoot root, std::string_view key,
                                      std::string_view valueName) const override {
    return inner.ReadText(root, key, valueName);
  }
  SettingsWriteResult WriteText(SettingsRoot root, std::string_view key, std::string_view valueName,
                                std::string_view text) override {
    // The match is made on the key argument, so the names in `failing` must equal the keys the
    // settings are written under. A matching write returns ValueSetFailed for the value name and
    // leaves the inner store untouched.
    if (failing.count(std::string(key))) return ValueSetFailed(valueName);
    return inner.WriteText(root, key, valueName, text);
  }
  std::optional<std::uint32_t> ReadNumber(SettingsRoot root, std::string_view key,
                                          std::string_view valueName) const override {
    return inner.ReadNumber(root, key, valueName);
  }
  // Number writes are never made to fail; only text writes can be.
  SettingsWriteResult WriteNumber(SettingsRoot root, std::string_view key,
                                  std::string_view valueName, std::uint32_t value) override {
    return inner.WriteNumber(root, key, valueName, value);
  }
  MemorySettingsStore inner;
  // Keys whose text writes fail. It is empty by default, and then the store behaves like the inner
  // one.
  std::set<std::string> failing;
};

class SystemParametersTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in pattern's buffer in place, giving each test its own temporary
  // directory. Table.csv is written there from kGoodTable.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zy-params-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    goodTable = Write("Table.csv", kGoodTable);
  }
  // remove_all also deletes any extra tables a test wrote into the directory.
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Binary mode keeps line endings exactly as given. The temporary ofstream is destroyed, and the
  // file closed, at the end of the statement, before the path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // Reads from the inner store, past the failing wrapper, with "(absent)" marking a value that was
  // never written.
  std::string Setting(std::string_view name) const {
    std::string v = "(absent)";
    ReadSetting(store.inner, name, v);
    return v;
  }
  // Seeds a value as an earlier session would have left it. Writing to the inner store means the
  // failing set never applies to seeds.
  void Set(std::string_view name, std::string_view value) {
    ASSERT_TRUE(WriteSetting(store.inner, name, value).ok());
  }

  std::filesystem::path dir;
  std::string goodTable;
  FailingStore store;
  // The live charging state that a save applies to. Tests use Loaded() and MaskLength() to see
  // whether a save reached it.
  CChargeData charge;
};

// With nothing stored, every field equals a default-constructed SystemParameters. The checks spell
// out the defaults: charge units, decimals and markup all "0", numbers shown as received, no
// masking, no Wi-Fi, and an empty database port.
TEST_F(SystemParametersTest, DefaultsWhenNothingIsStored) {
  const SystemParameters p = LoadSystemParameters(store);
  EXPECT_EQ(p, SystemParameters{});
  EXPECT_FALSE(p.checkCharge);
  EXPECT_EQ(p.chargeUnits, "0");
  EXPECT_EQ(p.chargeDecimals, "0");
  EXPECT_EQ(p.extPercent, "0");
  EXPECT_TRUE(p.showAsReceived);
  EXPECT_EQ(p.maskDigits, 0);
  EXPECT_EQ(p.wifi, WifiService::None);
  EXPECT_EQ(p.chPort, "");
}

// The stored charge value is split only when it is exactly five digits. "15000" gives units "1"
// and decimals "5000", and "00250" gives "0" and "0250". Three or six digits, a non-digit, or
// empty text all show "0" and "0". Each case overwrites the same setting.
TEST_F(SystemParametersTest, ChargeValueIsShownOnlyFromFiveDigits) {
  const struct {
    const char* stored;
    const char* units;
    const char* decimals;
  } cases[] = {
      {"15000", "1", "5000"}, {"00250", "0", "0250"}, {"123", "0", "0"},
      {"123456", "0", "0"},   {"1x000", "0", "0"},    {"", "0", "0"},
  };
  for (const auto& c : cases) {
    Set(kSettingChargeValue, c.stored);
    const SystemParameters p = LoadSystemParameters(store);
    EXPECT_EQ(p.chargeUnits, c.units) << c.stored;
    EXPECT_EQ(p.chargeDecimals, c.decimals) << c.stored;
  }
}

TEST_F(SystemParametersTest, StoredValuesAreShown) {
  Set(kSettingCheckCharge, "1");
  Set(kSettingCheckTime, "1");
  Set(kSettingTableFile, "/tmp/t\xe8.csv");  // Windows-1252 e-grave
  Set(kSettingCheckOut, "1");
  Set(kSettingExtPercent, "12");
  // CheckDmd is the stored form of showAsReceived: "0" loads as the box off, as the check further
  // down shows.
  Set(kSettingCheckDmd, "0");
  Set(kSettingMaskDigits, "4");
  Set(kSettingCheckPipe, "1");
  Set(kSettingCheckPipeLog, "1");
  Set(kSettingCallHandler, "1");
  Set(kSettingChIpAddress, "10.0.0.5");
  Set(kSettingChPort, "3307");
  Set(kSettingChUser, "dalmo");
  Set(kSettingChPassword, "pw");
  Set(kSettingChSchema, "callhandler");
  // The stored "2" loads as WifiService::Wan.
  Set(kSettingWifiEnable, "2");
  Set(kSettingWifiIpAddress, "192.168.1.1");
  Set(kSettingWifiPassword, "wpw");
  const SystemParameters p = LoadSystemParameters(store);
  EXPECT_TRUE(p.checkCharge);
  EXPECT_TRUE(p.checkTime);
  // Loading converts the stored single-byte Windows-1252 character into its two-byte UTF-8 form.
  EXPECT_EQ(p.tableFile, "/tmp/t\xc3\xa8.csv");
  EXPECT_TRUE(p.checkOut);
  EXPECT_FALSE(p.checkIn);
  EXPECT_EQ(p.extPercent, "12");
  EXPECT_FALSE(p.showAsReceived);
  EXPECT_EQ(p.maskDigits, 4);
  EXPECT_TRUE(p.checkPipe);
  EXPECT_TRUE(p.checkPipeLog);
  EXPECT_TRUE(p.callHandler);
  EXPECT_EQ(p.chIpAddress, "10.0.0.5");
  EXPECT_EQ(p.chPort, "3307");
  EXPECT_EQ(p.chUser, "dalmo");
  EXPECT_EQ(p.chPassword, "pw");
  EXPECT_EQ(p.chSchema, "callhandler");
  EXPECT_EQ(p.wifi, WifiService::Wan);
  EXPECT_EQ(p.wifiIpAddress, "192.168.1.1");
  EXPECT_EQ(p.wifiPassword, "wpw");
}

// Each case stores one value that is out of range or not a whole number: markup 1001 or "x", mask
// digits -1, 16 or "4x", Wi-Fi mode 3. The load must still equal the defaults in full. Clear()
// before each case keeps earlier cases from carrying over.
TEST_F(SystemParametersTest, UnusableStoredNumbersShowTheirDefaults) {
  const struct {
    std::string_view name;
    const char* stored;
  } cases[] = {
      {kSettingExtPercent, "1001"}, {kSettingExtPercent, "x"},  {kSettingMaskDigits, "-1"},
      {kSettingMaskDigits, "16"},   {kSettingMaskDigits, "4x"}, {kSettingWifiEnable, "3"},
  };
  for (const auto& c : cases) {
    store.inner.Clear();
    Set(c.name, c.stored);
    EXPECT_EQ(LoadSystemParameters(store), SystemParameters{}) << c.name << "=" << c.stored;
  }
}

// The stored form is one unit digit followed by the decimals, right-padded with zeros to four
// digits. So "1","25" gives "12500" and "0","025" gives "00250". An empty part counts as zero, so
// "","" gives "00000". Two unit digits, five decimals, a non-digit or a minus sign give nullopt.
TEST(FormatChargeValue, ScalesTheDecimalsToFourDigits) {
  const struct {
    const char* units;
    const char* decimals;
    std::optional<std::string> stored;
  } cases[] = {
      {"1", "5", "15000"},      {"1", "25", "12500"},      {"0", "025", "00250"},
      {"9", "9999", "99999"},   {"", "25", "02500"},       {"3", "", "30000"},
      {"", "", "00000"},        {"10", "0", std::nullopt}, {"1", "12345", std::nullopt},
      {"a", "1", std::nullopt}, {"1", "-1", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatChargeValue(c.units, c.decimals), c.stored) << c.units << "," << c.decimals;
  }
}

// The unit price through OK, with pulse charging on or off.
TEST_F(SystemParametersTest, UnitPriceOnOk) {
  // Each case starts from an empty store and unloaded charging. With pulses on, empty units or
  // empty decimals are refused with kStrInvalidSetting. With pulses off, empty units are accepted
  // as 0, giving "02500".
  const struct {
    bool pulses;
    const char* units;
    const char* decimals;
    int messageId;
    const char* stored;  // "ChargeValue" afterwards
  } cases[] = {
      {true, "1", "5", 0, "15000"},
      {true, "0", "025", 0, "00250"},
      {false, "", "25", 0, "02500"},
      {true, "", "25", kStrInvalidSetting, "(absent)"},
      {true, "2", "", kStrInvalidSetting, "(absent)"},
  };
  for (const auto& c : cases) {
    store.inner.Clear();
    charge.Reset();
    SystemParameters v;
    v.checkCharge = c.pulses;
    v.chargeUnits = c.units;
    v.chargeDecimals = c.decimals;
    const auto r = SaveSystemParameters(store, v, &charge);
    EXPECT_EQ(r.messageId, c.messageId) << c.units << "," << c.decimals;
    EXPECT_EQ(Setting(kSettingChargeValue), c.stored) << c.units << "," << c.decimals;
    // A refusal reaches neither the store nor the live charging. A success loads live settings
    // that carry the pulse flag just saved.
    if (c.messageId != 0) {
      EXPECT_EQ(store.inner.size(), 0u) << "a refused unit price stores nothing";
      EXPECT_FALSE(charge.Loaded());
    } else {
      ASSERT_TRUE(charge.Loaded());
      EXPECT_EQ(charge.State()->Settings().pulseCharging, c.pulses);
    }
  }
  // kStrInvalidSetting gives the plain Italian text, with no field name added.
  SystemParametersResult plain;
  plain.messageId = kStrInvalidSetting;
  EXPECT_EQ(plain.Message(Language::Italian, ""), "Impostazione non valida");
}

// One save with every feature on. The values are checked first in the store and then in the live
// charging data. The unit price 15000 comes from units "1" and decimals "5", and mask digits 4
// becomes the live mask length.
TEST_F(SystemParametersTest, EverythingStoredAndApplied) {
  SystemParameters v;
  v.checkCharge = true;
  v.chargeUnits = "1";
  v.chargeDecimals = "5";
  v.checkTime = true;
  v.tableFile = goodTable;
  v.checkOut = true;
  v.extPercent = "10";
  v.showAsReceived = false;
  v.maskDigits = 4;
  v.checkPipe = true;
  v.checkPipeLog = true;
  v.callHandler = true;
  v.chIpAddress = "127.0.0.1";
  v.chPort = "3306";
  v.chUser = "u";
  v.chPassword = "p\xc3\xa8";  // e-grave, stored as one byte
  v.chSchema = "s";
  v.wifi = WifiService::Wan;
  v.wifiIpAddress = "10.1.2.3";
  v.wifiPassword = "w";
  const auto r = SaveSystemParameters(store, v, &charge);
  // On failure, the streamed message names the refused field, so the assertion output points at
  // it.
  ASSERT_TRUE(r.ok()) << r.Message(Language::Italian, r.field);
  // CheckIn and CheckDmd read "0" because v left incoming off and showAsReceived false. This shows
  // that settings left at their defaults are written too, not only the ones that were changed.
  const std::map<std::string_view, std::string> expected = {
      {kSettingCheckCharge, "1"},
      {kSettingChargeValue, "15000"},
      {kSettingCheckTime, "1"},
      {kSettingCheckOut, "1"},
      {kSettingCheckIn, "0"},
      {kSettingTableFile, goodTable},
      {kSettingExtPercent, "10"},
      {kSettingCheckDmd, "0"},
      {kSettingMaskDigits, "4"},
      {kSettingCheckPipe, "1"},
      {kSettingCheckPipeLog, "1"},
      {kSettingCallHandler, "1"},
      {kSettingChIpAddress, "127.0.0.1"},
      {kSettingChPort, "3306"},
      {kSettingChUser, "u"},
      {kSettingChPassword, "p\xe8"},
      {kSettingChSchema, "s"},
      {kSettingWifiEnable, "2"},
      {kSettingWifiIpAddress, "10.1.2.3"},
      {kSettingWifiPassword, "w"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(Setting(name), value) << name;
  ASSERT_TRUE(charge.Loaded());
  const ChargeSettings& live = charge.State()->Settings();
  EXPECT_EQ(live.unitPrice, 15000);
  EXPECT_TRUE(live.tableCharging);
  EXPECT_TRUE(live.outgoingByTable);
  EXPECT_EQ(live.percent, 10);
  EXPECT_EQ(charge.MaskLength(), 4);
  // What was stored reads back as it was typed, and the next login reads
  // the same charging.
  EXPECT_EQ(LoadSystemParameters(store), [&] {
    SystemParameters shown = v;
    shown.chargeDecimals = "5000";
    return shown;
  }());
  // ReadChargeSettings and ReadMaskLength read the store on their own, so both must agree with
  // what the save applied live.
  EXPECT_EQ(ReadChargeSettings(store.inner), live);
  EXPECT_EQ(ReadMaskLength(store.inner), 4);
}

// With showAsReceived left on, the digit field is ignored. CheckDmd "1" and MaskDigits "-1" are
// stored, and the live mask length changes from 6 to -1.
TEST_F(SystemParametersTest, ShownAsReceivedStoresMinusOne) {
  charge.SetMaskLength(6);
  SystemParameters v;
  v.maskDigits = 0;  // disabled, not checked
  ASSERT_TRUE(SaveSystemParameters(store, v, &charge).ok());
  EXPECT_EQ(Setting(kSettingCheckDmd), "1");
  EXPECT_EQ(Setting(kSettingMaskDigits), "-1");
  EXPECT_EQ(charge.MaskLength(), -1);
}

// Checks after the first store keep what the earlier steps stored.
TEST_F(SystemParametersTest, LaterRefusalsKeepEarlierSteps) {
  const struct {
    const char* name;
    void (*change)(SystemParameters&);
    std::string_view field;
    std::vector<std::string_view> stored;
    std::vector<std::string_view> notStored;
  } cases[] = {
      {"MaskingWithNZero",
       [](SystemParameters& v) { v.showAsReceived = false; },
       kSettingMaskDigits,
       {kSettingCheckCharge, kSettingChargeValue, kSettingCheckTime, kSettingTableFile,
        kSettingExtPercent},
       {kSettingCheckDmd, kSettingMaskDigits, kSettingCheckPipe, kSettingWifiEnable}},
      {"WanWithoutAddress",
       [](SystemParameters& v) { v.wifi = WifiService::Wan; },
       kSettingWifiIpAddress,
       {kSettingCheckCharge, kSettingCheckDmd, kSettingMaskDigits, kSettingCheckPipe,
        kSettingCheckPipeLog, kSettingCallHandler, kSettingChIpAddress, kSettingChPort,
        kSettingChUser, kSettingChPassword, kSettingChSchema, kSettingWifiEnable},
       {kSettingWifiIpAddress, kSettingWifiPassword}},
      {"WanWithZeroAddress",
       [](SystemParameters& v) {
         v.wifi = WifiService::Wan;
         v.wifiIpAddress = "0.0.0.0";
       },
       kSettingWifiIpAddress,
       {kSettingWifiEnable},
       {kSettingWifiIpAddress, kSettingWifiPassword}},
  };
  for (const auto& c : cases) {
    store.inner.Clear();
    SystemParameters v;
    c.change(v);
    const auto r = SaveSystemParameters(store, v, &charge);
    EXPECT_EQ(r.messageId, kStrInvalidSetting) << c.name;
    EXPECT_EQ(r.field, c.field) << c.name;
    for (auto name : c.stored) EXPECT_NE(Setting(name), "(absent)") << c.name << " " << name;
    for (auto name : c.notStored) EXPECT_EQ(Setting(name), "(absent)") << c.name << " " << name;
  }
  // N = 0 is refused after the charging went to the store, not to memory.
  store.inner.Clear();
  // With pulses on, units "1" and empty decimals have already put "10000" in the store when N = 0
  // is refused, while the live charging data stays unloaded.
  charge.Reset();
  SystemParameters v;
  v.checkCharge = true;
  v.chargeUnits = "1";
  v.showAsReceived = false;
  v.maskDigits = 0;
  EXPECT_EQ(SaveSystemParameters(store, v, &charge).messageId, kStrInvalidSetting);
  EXPECT_EQ(Setting(kSettingChargeValue), "10000");
  EXPECT_FALSE(charge.Loaded());
}

// Checks before the first store leave the store untouched.
TEST_F(SystemParametersTest, EarlyRefusalsStoreNothing) {
  // 256 characters is one more than the longest accepted text, as the 255-character case at the
  // end shows.
  const std::string longText(256, 'a');
  // Every case is refused before the first write, so the store stays empty. Range errors carry
  // kStrValueOutOfRange. Text that is too long, not Windows-1252, not valid UTF-8, or not an
  // address carries kStrInvalidSettingNamed. Time charging without a table or without a direction
  // carries kStrInvalidSetting. Units and decimals are named by their own field ids, because they
  // share the single ChargeValue setting.
  const struct {
    const char* name;
    void (*change)(SystemParameters&, const std::string&);
    int messageId;
    std::string_view field;
  } cases[] = {
      {"UnitsTwoDigits", [](SystemParameters& v, const std::string&) { v.chargeUnits = "10"; },
       kStrValueOutOfRange, kFieldChargeUnits},
      {"DecimalsFiveDigits",
       [](SystemParameters& v, const std::string&) { v.chargeDecimals = "12345"; },
       kStrValueOutOfRange, kFieldChargeDecimals},
      {"PercentAbove", [](SystemParameters& v, const std::string&) { v.extPercent = "1001"; },
       kStrValueOutOfRange, kSettingExtPercent},
      {"PercentEmpty", [](SystemParameters& v, const std::string&) { v.extPercent = ""; },
       kStrValueOutOfRange, kSettingExtPercent},
      {"NAbove", [](SystemParameters& v, const std::string&) { v.maskDigits = 16; },
       kStrValueOutOfRange, kSettingMaskDigits},
      {"PortZero", [](SystemParameters& v, const std::string&) { v.chPort = "0"; },
       kStrValueOutOfRange, kSettingChPort},
      {"PortAbove", [](SystemParameters& v, const std::string&) { v.chPort = "65536"; },
       kStrValueOutOfRange, kSettingChPort},
      {"PortText", [](SystemParameters& v, const std::string&) { v.chPort = "33x"; },
       kStrValueOutOfRange, kSettingChPort},
      {"DbAddressText", [](SystemParameters& v, const std::string&) { v.chIpAddress = "db"; },
       kStrInvalidSettingNamed, kSettingChIpAddress},
      {"UserTooLong", [](SystemParameters& v, const std::string& t) { v.chUser = t; },
       kStrInvalidSettingNamed, kSettingChUser},
      {"TableTooLong", [](SystemParameters& v, const std::string& t) { v.tableFile = t; },
       kStrInvalidSettingNamed, kSettingTableFile},
      {"PasswordNot1252",
       [](SystemParameters& v, const std::string&) { v.chPassword = "\xe2\x82\xac\xe4\xb8\xad"; },
       kStrInvalidSettingNamed, kSettingChPassword},
      {"SchemaBadUtf8", [](SystemParameters& v, const std::string&) { v.chSchema = "a\xff"; },
       kStrInvalidSettingNamed, kSettingChSchema},
      {"WifiPasswordNot1252",
       [](SystemParameters& v, const std::string&) { v.wifiPassword = "\xf0\x9f\x93\x9e"; },
       kStrInvalidSettingNamed, kSettingWifiPassword},
      {"TimeWithoutTable", [](SystemParameters& v, const std::string&) { v.checkTime = true; },
       kStrInvalidSetting, kSettingTableFile},
      {"TimeWithoutDirection",
       [](SystemParameters& v, const std::string&) {
         v.checkTime = true;
         v.tableFile = "t.csv";
       },
       kStrInvalidSetting, kSettingCheckOut},
  };
  // Each case gets a fresh default v and an empty store, so only the one change differs from an
  // accepted save.
  for (const auto& c : cases) {
    store.inner.Clear();
    SystemParameters v;
    c.change(v, longText);
    const auto r = SaveSystemParameters(store, v, &charge);
    EXPECT_EQ(r.messageId, c.messageId) << c.name;
    EXPECT_EQ(r.field, c.field) << c.name;
    EXPECT_EQ(store.inner.size(), 0u) << c.name;
  }
  // 255 characters, and a euro sign (one Windows-1252 byte), are fine.
  SystemParameters v;
  // 254 letters plus the euro sign make 255 characters. The sign is three UTF-8 bytes but the
  // single byte 0x80 once stored, so the limit counts stored characters, not UTF-8 bytes. Port
  // 65535 is the top of the accepted range.
  v.chUser = std::string(254, 'a') + "\xe2\x82\xac";
  v.chPort = "65535";
  ASSERT_TRUE(SaveSystemParameters(store, v, &charge).ok());
  EXPECT_EQ(Setting(kSettingChUser), std::string(254, 'a') + "\x80");
  // An empty database port is accepted and stored as empty text, unlike "0", which is refused.
  v.chPort = "";
  ASSERT_TRUE(SaveSystemParameters(store, v, &charge).ok());
  EXPECT_EQ(Setting(kSettingChPort), "");
}

// A named refusal appends ": " and the field name given by the caller, in the chosen language. A
// range refusal puts the field first and fills in rangeLow and rangeHigh.
TEST_F(SystemParametersTest, MessagesNameTheField) {
  SystemParametersResult named;
  named.messageId = kStrInvalidSettingNamed;
  EXPECT_EQ(named.Message(Language::Italian, "Utente"), "Impostazione non valida: Utente");
  EXPECT_EQ(named.Message(Language::English, "User"), "Invalid setting: User");
  SystemParametersResult range;
  range.messageId = kStrValueOutOfRange;
  range.rangeLow = 1;
  range.rangeHigh = 65535;
  EXPECT_EQ(range.Message(Language::Italian, "Porta"),
            "Porta: inserire un numero intero compreso tra 1 e 65535.");
}

// A table that does not load is refused before any charging setting is
// stored: the next login would otherwise stop on it (402).
TEST_F(SystemParametersTest, BadTableLeavesChargingUntouched) {
  // Before the attempt the store holds pulses off, a charge value and the good table, and the live
  // mask length is 3. Each case turns time charging on with a table that cannot be loaded, and
  // nothing in charging may change.
  Set(kSettingCheckCharge, "0");
  Set(kSettingChargeValue, "20000");
  Set(kSettingTableFile, goodTable);
  charge.SetMaskLength(3);
  const std::string badTable = Write("bad.csv", "H\n0;A;1\n0;B;x\n9;C;1\n");
  const struct {
    const char* name;
    std::string path;
    const char* message;
  } cases[] = {
      {"Missing", (dir / "none.csv").string(),
       "Impossibile aprire la tabella degli addebiti selezionata"},
      {"BadLines", badTable, nullptr},
  };
  for (const auto& c : cases) {
    SystemParameters v;
    v.checkCharge = true;
    v.chargeUnits = "1";
    v.checkTime = true;
    v.tableFile = c.path;
    v.checkIn = true;
    // r.Message returns the loader's own message carried in r.tableCheck. For a missing file this
    // is the fixed can't-open text.
    const auto r = SaveSystemParameters(store, v, &charge);
    EXPECT_EQ(r.messageId, kStrTariffTableFailed) << c.name;
    EXPECT_EQ(r.field, kSettingTableFile) << c.name;
    EXPECT_FALSE(r.Message(Language::Italian, "").empty()) << c.name;
    EXPECT_EQ(r.Message(Language::Italian, ""), r.tableCheck.LoaderMessage(Language::Italian));
    if (c.message) {
      EXPECT_EQ(r.Message(Language::Italian, ""), c.message) << c.name;
    }
    // The seeded values survive and CheckTime stays absent, because the table is checked before
    // any charging setting is written.
    EXPECT_EQ(Setting(kSettingCheckCharge), "0") << c.name;
    EXPECT_EQ(Setting(kSettingChargeValue), "20000") << c.name;
    EXPECT_EQ(Setting(kSettingCheckTime), "(absent)") << c.name;
    EXPECT_EQ(Setting(kSettingTableFile), goodTable) << c.name;
    EXPECT_FALSE(charge.Loaded()) << c.name;
    EXPECT_EQ(charge.MaskLength(), 3) << c.name;
  }
  // The login still sets charging up from what is stored.
  EXPECT_TRUE(SetUpCharging(charge, store.inner).ok());
}

// A write that fails stops the sequence there, with the first failure.
TEST_F(SystemParametersTest, FirstWriteFailureStops) {
  // Each case gives the keys whose writes fail, the first failing setting, the last one expected
  // to be stored, and one expected absent. Two failing keys check that the earlier one in write
  // order is reported: CheckCharge before ChUser, ChSchema before WifiPassword. Together the cases
  // fix the write order: charging, table, markup, CheckDmd, MaskDigits, pipe, database, Wi-Fi.
  const struct {
    std::vector<std::string> failing;
    std::string_view first;
    std::string_view lastStored;  // stored before the failure ("" none)
    std::string_view notStored;
  } cases[] = {
      {{"CheckCharge", "ChUser"}, kSettingCheckCharge, "", kSettingChargeValue},
      {{"ExtPercent"}, kSettingExtPercent, kSettingTableFile, kSettingCheckDmd},
      {{"MaskDigits"}, kSettingMaskDigits, kSettingCheckDmd, kSettingCheckPipe},
      {{"ChSchema", "WifiPassword"}, kSettingChSchema, kSettingChPassword, kSettingWifiEnable},
      {{"WifiPassword"}, kSettingWifiPassword, kSettingWifiIpAddress, ""},
  };
  for (const auto& c : cases) {
    store.inner.Clear();
    store.failing = {c.failing.begin(), c.failing.end()};
    charge.Reset();
    // Starting at -1 lets the final check see whether the 2 went live.
    charge.SetMaskLength(-1);
    SystemParameters v;
    // Masking on with N = 2, so the MaskDigits write has a value different from the live -1.
    v.showAsReceived = false;
    v.maskDigits = 2;
    const auto r = SaveSystemParameters(store, v, &charge);
    EXPECT_EQ(r.messageId, kStringValueSetFailed) << c.first;
    EXPECT_EQ(r.field, c.first);
    EXPECT_EQ(r.Message(Language::Italian, ""),
              "Errore nell'impostazione del valore Value nel registro di sistema");
    if (!c.lastStored.empty()) {
      EXPECT_NE(Setting(c.lastStored), "(absent)") << c.first;
    }
    if (!c.notStored.empty()) {
      EXPECT_EQ(Setting(c.notStored), "(absent)") << c.first;
    }
    // The mask length goes live only once it is stored.
    EXPECT_EQ(charge.MaskLength(), c.first == kSettingMaskDigits ||
                                           c.first == kSettingCheckCharge ||
                                           c.first == kSettingExtPercent
                                       ? -1
                                       : 2)
        << c.first;
  }
}

}  // namespace
}  // namespace zy
