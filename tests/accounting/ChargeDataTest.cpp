// Costs of charge records, the set-up from the stored settings, the live
// state that only a good set-up replaces, and number masking.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "accounting/ChargeData.h"
#include "base/StringIds.h"
#include "model/ExtInfo.h"
#include "support/MemorySettingsStore.h"

namespace zy {
namespace {

// Sunday 13 December 2026; the 14th is a Monday, the 25th (a holiday in
// the table) a Friday.
ChargeDateTime At(int year, int month, int day, int hour, int minute) {
  // Packs the fields into the narrower ChargeDateTime types with seconds fixed at 0. Nothing is
  // range-checked here, so the impossible dates in the cases, such as 30 February or hour 24,
  // reach the code under test unchanged.
  return ChargeDateTime{year,
                        static_cast<uint8_t>(month),
                        static_cast<uint8_t>(day),
                        static_cast<uint8_t>(hour),
                        static_cast<uint8_t>(minute),
                        0};
}

// Type 0 rows give a class and its comma-separated number prefixes. The type 1 row gives a class
// matched against the owner's extension number. Type 2 rows give a band of a class: from, to,
// days, fixed charge and price per minute. The type 3 row makes 25 December a holiday. A weekday
// Italy call at 12:00 takes the 08.00-18.00 band, so 60 s cost 100 + 600 = 700. Top prices 65535
// per minute for the overflow cases.
const char* const kTable =
    "Tipo;Nome;Prefissi\n"
    "0;Intl;00\n"
    "0;Italy;0039\n"
    "0;First;77\n"
    "0;Second;77,78\n"
    "0;Top;99\n"
    "1;Rooms;2\n"
    "2;Intl;-;00.00;23.59;LU MA ME GI VE SA DO;500;1500\n"
    "2;Italy;-;08.00;18.00;LU MA ME GI VE;100;600\n"
    "2;Italy;-;22.00;06.00;LU MA ME GI VE SA DO;0;100\n"
    "2;Italy;-;00.00;23.59;FE;0;50\n"
    "2;Italy;-;00.00;23.59;LU MA ME GI VE SA DO;0;300\n"
    "2;First;-;00.00;23.59;LU MA ME GI VE SA DO FE;0;10\n"
    "2;Second;-;00.00;23.59;LU MA ME GI VE SA DO FE;0;20\n"
    "2;Top;-;00.00;23.59;LU MA ME GI VE SA DO FE;65535;65535\n"
    "2;Rooms;-;00.00;23.59;LU MA ME GI VE SA DO FE;0;60\n"
    "3;;;;;;;;25;12\n";

class ChargeDataTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the trailing XXXXXX inside the buffer itself, so the pattern is passed
  // through data() and read back afterwards. Each test gets its own directory and its own copy of
  // the table file.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zy-charge-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    table = Write("table.csv", kTable);
  }
  // Deletes the directory together with every file a test wrote into it, including the bad tables
  // written through Write.
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    const auto path = dir / name;
    // Binary mode writes the text byte for byte, with no newline translation.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // An ASSERT inside a helper only returns from the helper; the test is marked failed but carries
  // on.
  void Set(std::string_view name, std::string_view value) {
    ASSERT_TRUE(WriteSetting(store, name, value).ok());
  }
  // Table charging in both directions with `percent`.
  void TableSettings(const std::string& percent = "0") {
    // CheckTime switches table charging on, and CheckOut and CheckIn choose the directions. The
    // SetUp cases show that all four of the other settings must be present once table charging is
    // on.
    Set(kSettingCheckTime, "1");
    Set(kSettingCheckOut, "1");
    Set(kSettingCheckIn, "1");
    Set(kSettingExtPercent, percent);
    Set(kSettingTableFile, table);
  }

  // Fresh for each test: the directory and table path come from SetUp, the store starts empty, and
  // data starts not loaded, which NotLoadedComputesNothing relies on.
  std::filesystem::path dir;
  std::string table;
  MemorySettingsStore store;
  CChargeData data;
};

// One ComputeCost case; expected holds either a cost or one of the markers kCostNoTariff and
// kCostNotComputed.
struct CostCase {
  const char* name;
  // Settings: pulse price ("" = pulse charging off), table ("" = off, else
  // "out", "in" or "both"), markup.
  std::string price;
  std::string table;
  std::string percent;
  // The record.
  bool incoming;
  std::string number;
  ChargeDateTime start;
  uint32_t seconds;
  uint32_t pulses;
  int32_t expected;
};

// The lookup in ComputesTheCostOrAMarker gives a number to this owner only. Because "201" matches
// the Rooms prefix 2, an incoming 120 s call costs 0 + 60 × 2 = 120.
constexpr uint16_t kRoomOwner = 0x0012;  // number "201"

// "0039" matches both 00 and 0039, and the longer prefix wins, giving 700. "77" belongs to First
// and Second, and the earlier class gives 10. The 22.00-06.00 band wraps past midnight, covering
// 23:30 and 05:00 (100). At 19:00 on a weekday only the all-day band fits (300). On the 25th only
// FE bands count (50). Pulses cost pulses × price, so 2 × 1200 = 2400 with no markup. Costs stop
// at 2147483647: 1,000,000 s at 65535 per minute is 1,092,315,535, and a markup of +1000 % passes
// the cap.
const CostCase kCostCases[] = {
    // 1500 per minute for 90 s, 500 fixed: 2750, plus 10 %.
    {"MarkupExample", "", "both", "10", false, "00441234", At(2026, 12, 14, 10, 0), 90, 0, 3025},
    {"LongestPrefixWins", "", "both", "0", false, "00390212345", At(2026, 12, 14, 10, 0), 60, 0,
     700},
    {"EqualPrefixesFirstClassWins", "", "both", "0", false, "7712", At(2026, 12, 14, 10, 0), 60, 0,
     10},
    {"OtherPrefixOfTheLaterClass", "", "both", "0", false, "7812", At(2026, 12, 14, 10, 0), 60, 0,
     20},
    {"LeadingNonDigitsSkipped", "", "both", "0", false, "+0039 02", At(2026, 12, 14, 10, 0), 60, 0,
     700},
    {"NoDigitsNoTariff", "", "both", "0", false, "abc", At(2026, 12, 14, 10, 0), 60, 0,
     kCostNoTariff},
    {"NoPrefixNoTariff", "", "both", "0", false, "123", At(2026, 12, 14, 10, 0), 60, 0,
     kCostNoTariff},
    {"EmptyNumberNoTariff", "", "both", "0", false, "", At(2026, 12, 14, 10, 0), 60, 0,
     kCostNoTariff},
    {"MidnightBandLateEvening", "", "both", "0", false, "0039", At(2026, 12, 14, 23, 30), 60, 0,
     100},
    {"MidnightBandEarlyMorning", "", "both", "0", false, "0039", At(2026, 12, 15, 5, 0), 60, 0,
     100},
    {"MidnightBandNotAtNoon", "", "both", "0", false, "0039", At(2026, 12, 14, 12, 0), 60, 0, 700},
    {"FirstBandInFileOrder", "", "both", "0", false, "0039", At(2026, 12, 14, 19, 0), 60, 0, 300},
    {"WeekendFallsToTheAllDayBand", "", "both", "0", false, "0039", At(2026, 12, 13, 12, 0), 60, 0,
     300},
    {"HolidayUsesOnlyFeBands", "", "both", "0", false, "0039", At(2026, 12, 25, 12, 0), 60, 0, 50},
    {"ZeroSecondsNoFixedCharge", "", "both", "0", false, "0039", At(2026, 12, 14, 12, 0), 0, 0, 0},
    {"ZeroSecondsWithPulses", "1200", "both", "0", false, "0039", At(2026, 12, 14, 12, 0), 0, 3,
     3600},
    {"PulsesWinOverTheTableWithoutMarkup", "1200", "both", "50", false, "0039",
     At(2026, 12, 14, 12, 0), 60, 2, 2400},
    {"PulseChargingNoPulsesNoTable", "1200", "", "0", false, "0039", At(2026, 12, 14, 12, 0), 60, 0,
     0},
    {"PulseChargingNoPulsesTable", "1200", "both", "0", false, "0039", At(2026, 12, 14, 12, 0), 60,
     0, 700},
    {"NothingOnNotComputed", "", "", "0", false, "0039", At(2026, 12, 14, 12, 0), 60, 5,
     kCostNotComputed},
    {"OutgoingNotByTable", "", "in", "0", false, "0039", At(2026, 12, 14, 12, 0), 60, 0,
     kCostNotComputed},
    {"IncomingOff", "1200", "out", "0", true, "", At(2026, 12, 14, 12, 0), 60, 4, kCostNotComputed},
    {"IncomingByTheOwnersNumber", "", "both", "0", true, "", At(2026, 12, 14, 12, 0), 120, 0, 120},
    {"ImpossibleDateNoTariff", "", "both", "0", false, "0039", At(2026, 2, 30, 12, 0), 60, 0,
     kCostNoTariff},
    {"ImpossibleHourNoTariff", "", "both", "0", false, "0039", At(2026, 12, 14, 24, 0), 60, 0,
     kCostNoTariff},
    {"Feb29OfALeapYear", "", "both", "0", false, "0039", At(2028, 2, 29, 12, 0), 60, 0, 700},
    {"PulseCostCapped", "2147483647", "", "0", false, "1", At(2026, 12, 14, 12, 0), 0, 4294967295u,
     2147483647},
    {"TableCostCapped", "", "both", "0", false, "99", At(2026, 12, 14, 12, 0), 4294967295u, 0,
     2147483647},
    {"MarkupOnACappedCostStaysCapped", "", "both", "1000", false, "99", At(2026, 12, 14, 12, 0),
     1000000, 0, 2147483647},
};

class CostTest : public ChargeDataTest, public ::testing::WithParamInterface<CostCase> {};

// The settings are written to the store before the full set-up runs, so every case also goes
// through SetUpCharging's parsing and table loading.
TEST_P(CostTest, ComputesTheCostOrAMarker) {
  const CostCase& c = GetParam();
  // A non-empty price switches pulse charging on with that unit price; an empty one leaves both
  // pulse settings unset.
  if (!c.price.empty()) {
    Set(kSettingCheckCharge, "1");
    Set(kSettingChargeValue, c.price);
  }
  if (!c.table.empty()) {
    TableSettings(c.percent);
    // TableSettings turns both directions on. These two lines then switch incoming off for "out"
    // and outgoing off for "in", and leave "both" as it was.
    Set(kSettingCheckOut, c.table != "in" ? "1" : "0");
    Set(kSettingCheckIn, c.table != "out" ? "1" : "0");
  }
  ASSERT_TRUE(SetUpCharging(data, store).ok());
  CChargeEntry record;
  record.recordCode = kChargeExternalCall;
  record.callFlags = c.incoming ? kCallFlagIncoming : 0;
  record.ownerId = kRoomOwner;
  record.externalNumber = c.number;
  record.start = c.start;
  record.conversationTime = c.seconds;
  record.pulses = c.pulses;
  record.cost = 12345;  // whatever was there is replaced
  // The owner lookup is passed as a function here, while the integration test passes a CExtInfo.
  // Any owner other than kRoomOwner gets no number, so an incoming call of theirs has nothing to
  // be priced by.
  data.ComputeCost(record, [](uint16_t owner) -> std::optional<std::string> {
    if (owner == kRoomOwner) return "201";
    return std::nullopt;
  });
  EXPECT_EQ(record.cost, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Records, CostTest, ::testing::ValuesIn(kCostCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both ComputeCost overloads must give kCostNoTariff when the owner has no number: the function
// form that returns nullopt, and a container with nothing loaded.
TEST_F(ChargeDataTest, IncomingOfAnUnknownOwnerHasNoTariff) {
  TableSettings();
  ASSERT_TRUE(SetUpCharging(data, store).ok());
  CChargeEntry record;
  record.callFlags = kCallFlagIncoming;
  record.ownerId = 0x0099;
  record.start = At(2026, 12, 14, 12, 0);
  record.conversationTime = 60;
  data.ComputeCost(record, [](uint16_t) { return std::optional<std::string>(); });
  EXPECT_EQ(record.cost, kCostNoTariff);
  // The extensions container knows nobody yet.
  CExtInfo extensions;
  // The cost is cleared so the second check sees a newly written marker rather than the value left
  // by the first call.
  record.cost = 0;
  data.ComputeCost(record, extensions);
  EXPECT_EQ(record.cost, kCostNoTariff);
}

// Before any set-up, even a record with pulses gets kCostNotComputed, here with an empty
// OwnerNumberFn.
TEST_F(ChargeDataTest, NotLoadedComputesNothing) {
  EXPECT_FALSE(data.Loaded());
  CChargeEntry record;
  record.pulses = 5;
  record.cost = 0;
  data.ComputeCost(record, OwnerNumberFn{});
  EXPECT_EQ(record.cost, kCostNotComputed);
}

// One SetUpCharging case: the stored settings, whether the set-up succeeds, and the settings it
// must hold afterwards.
struct SetUpCase {
  const char* name;
  std::vector<std::pair<std::string_view, std::string>> settings;
  bool ok;
  ChargeSettings expected;  // on success (tableFile: "TABLE" stands for the good table)
};

// The settings expected from pulse charging alone; every other field keeps its default.
ChargeSettings Pulses(int32_t price) {
  ChargeSettings s;
  s.pulseCharging = true;
  s.unitPrice = price;
  return s;
}
// The settings expected from table charging; ReadsTheSettings swaps "TABLE" for the fixture's
// table path.
ChargeSettings Table(bool out, bool in, int32_t percent) {
  ChargeSettings s;
  s.tableCharging = true;
  s.outgoingByTable = out;
  s.incomingByTable = in;
  s.percent = percent;
  s.tableFile = "TABLE";
  return s;
}

// When CheckCharge is "1", ChargeValue must be a decimal integer from 0 to 2147483647: "01200"
// reads as 1200, while "0,12", "-5" and 2^31 fail. When CheckTime is "1", CheckOut, CheckIn,
// ExtPercent and a readable TableFile are all required. A switch set to "0" makes its other
// settings irrelevant, even "x".
const SetUpCase kSetUpCases[] = {
    {"NothingStored", {}, true, {}},
    {"PulsesOff", {{kSettingCheckCharge, "0"}, {kSettingChargeValue, "x"}}, true, {}},
    {"PulsesOn", {{kSettingCheckCharge, "1"}, {kSettingChargeValue, "01200"}}, true, Pulses(1200)},
    {"PulsesWithoutChargeValue", {{kSettingCheckCharge, "1"}}, false, {}},
    {"ChargeValueNotANumber",
     {{kSettingCheckCharge, "1"}, {kSettingChargeValue, "0,12"}},
     false,
     {}},
    {"ChargeValueNegative", {{kSettingCheckCharge, "1"}, {kSettingChargeValue, "-5"}}, false, {}},
    {"ChargeValueTooLarge",
     {{kSettingCheckCharge, "1"}, {kSettingChargeValue, "2147483648"}},
     false,
     {}},
    {"TableOff",
     {{kSettingCheckTime, "0"}, {kSettingCheckOut, "1"}, {kSettingExtPercent, "10"}},
     true,
     {}},
    {"TableOn",
     {{kSettingCheckTime, "1"},
      {kSettingCheckOut, "1"},
      {kSettingCheckIn, "0"},
      {kSettingExtPercent, "10"},
      {kSettingTableFile, "TABLE"}},
     true,
     Table(true, false, 10)},
    {"TableWithoutCheckOut",
     {{kSettingCheckTime, "1"},
      {kSettingCheckIn, "0"},
      {kSettingExtPercent, "10"},
      {kSettingTableFile, "TABLE"}},
     false,
     {}},
    {"TableWithoutCheckIn",
     {{kSettingCheckTime, "1"},
      {kSettingCheckOut, "0"},
      {kSettingExtPercent, "10"},
      {kSettingTableFile, "TABLE"}},
     false,
     {}},
    {"TableWithoutExtPercent",
     {{kSettingCheckTime, "1"},
      {kSettingCheckOut, "1"},
      {kSettingCheckIn, "0"},
      {kSettingTableFile, "TABLE"}},
     false,
     {}},
    {"TableWithoutTableFile",
     {{kSettingCheckTime, "1"},
      {kSettingCheckOut, "1"},
      {kSettingCheckIn, "0"},
      {kSettingExtPercent, "10"}},
     false,
     {}},
    {"ExtPercentNotANumber",
     {{kSettingCheckTime, "1"},
      {kSettingCheckOut, "1"},
      {kSettingCheckIn, "1"},
      {kSettingExtPercent, "10%"},
      {kSettingTableFile, "TABLE"}},
     false,
     {}},
    {"TableFileMissing",
     {{kSettingCheckTime, "1"},
      {kSettingCheckOut, "1"},
      {kSettingCheckIn, "1"},
      {kSettingExtPercent, "0"},
      {kSettingTableFile, "/nonexistent/zy/table.csv"}},
     false,
     {}},
};

class SetUpTest : public ChargeDataTest, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(SetUpTest, ReadsTheSettings) {
  const SetUpCase& c = GetParam();
  // "TABLE" in a case stands for the path of the good table written in SetUp.
  for (const auto& [name, value] : c.settings) Set(name, value == "TABLE" ? table : value);
  const ChargingCheck check = SetUpCharging(data, store);
  // Loaded() follows the result: a failed set-up on a fresh object leaves it not loaded, and then
  // there is nothing more to compare.
  ASSERT_EQ(check.ok(), c.ok);
  EXPECT_EQ(data.Loaded(), c.ok);
  if (!c.ok) return;
  ChargeSettings expected = c.expected;
  if (expected.tableFile == "TABLE") expected.tableFile = table;
  EXPECT_EQ(data.State()->Settings(), expected);
}

INSTANTIATE_TEST_SUITE_P(Settings, SetUpTest, ::testing::ValuesIn(kSetUpCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChargeDataTest, ABadTableFailsWithItsMessageAndKeepsTheLiveState) {
  TableSettings();
  ASSERT_TRUE(SetUpCharging(data, store).ok());
  // This is the state pointer installed by the good set-up; every later failure must leave this
  // same pointer in place.
  const auto live = data.State();

  // A table with errors on lines 3 and 4.
  Set(kSettingTableFile, Write("bad.csv", "H\n0;A;1\n0;B;x\n9;C;1\n"));
  const ChargingCheck check = SetUpCharging(data, store);
  EXPECT_FALSE(check.ok());
  EXPECT_EQ(check.LoaderMessage(Language::Italian),
            "Sono stati riscontrati degli errori alla/e linea/e: 3,4");
  EXPECT_EQ(data.State(), live) << "the live table stays";

  // Missing and unreadable files give 397 and 399.
  Set(kSettingTableFile, (dir / "none.csv").string());
  EXPECT_EQ(SetUpCharging(data, store).LoaderMessage(Language::English),
            "Unable to open the selected charge table");
  // A directory given as the table file produces the read-error message, not the open-error
  // message.
  Set(kSettingTableFile, dir.string());
  EXPECT_EQ(SetUpCharging(data, store).LoaderMessage(Language::Italian),
            "Errore durante la lettura della tabella addebiti selezionata");
  // Settings that are wrong on their own have no loader message.
  Set(kSettingExtPercent, "ten");
  // "ten" is rejected as a setting rather than by the table loader, so the loader message is empty
  // and the live state again stays.
  const ChargingCheck bad = SetUpCharging(data, store);
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.LoaderMessage(Language::Italian), "");
  EXPECT_EQ(data.State(), live);
}

// CheckCharging builds a state from the settings alone. Apply installs that very shared state,
// which is compared by pointer, and Reset leaves data not loaded.
TEST_F(ChargeDataTest, CheckThenApply) {
  ChargeSettings settings = Table(true, true, 0);
  settings.tableFile = table;
  const ChargingCheck check = CheckCharging(settings);
  ASSERT_TRUE(check.ok());
  EXPECT_FALSE(data.Loaded()) << "a check touches no live state";
  data.Apply(check.state);
  EXPECT_EQ(data.State(), check.state);
  data.Reset();
  EXPECT_FALSE(data.Loaded());
}

struct MaskSettingsCase {
  const char* name;
  std::vector<std::pair<std::string_view, std::string>> settings;
  int expected;
};

// -1 means numbers are shown unmasked. Only CheckDmd "0" together with a plain number such as 4 or
// 20 gives a length; a minus sign, letters, trailing text or an empty value fall back to -1.
const MaskSettingsCase kMaskSettingsCases[] = {
    {"NothingStored", {}, -1},
    {"ShownAsReceived", {{kSettingCheckDmd, "1"}, {kSettingMaskDigits, "4"}}, -1},
    {"MaskDigitsWithoutCheckDmd", {{kSettingMaskDigits, "4"}}, -1},
    {"Masked", {{kSettingCheckDmd, "0"}, {kSettingMaskDigits, "4"}}, 4},
    {"MaskDigitsMissing", {{kSettingCheckDmd, "0"}}, -1},
    {"NegativeIsOff", {{kSettingCheckDmd, "0"}, {kSettingMaskDigits, "-3"}}, -1},
    {"MinusFiveIsOff", {{kSettingCheckDmd, "0"}, {kSettingMaskDigits, "-5"}}, -1},
    {"MinusOneIsOff", {{kSettingCheckDmd, "0"}, {kSettingMaskDigits, "-1"}}, -1},
    {"NotANumberIsOff", {{kSettingCheckDmd, "0"}, {kSettingMaskDigits, "abc"}}, -1},
    {"TrailingTextIsOff", {{kSettingCheckDmd, "0"}, {kSettingMaskDigits, "4x"}}, -1},
    {"EmptyIsOff", {{kSettingCheckDmd, "0"}, {kSettingMaskDigits, ""}}, -1},
    {"Twenty", {{kSettingCheckDmd, "0"}, {kSettingMaskDigits, "20"}}, 20},
};

class MaskSettingsTest : public ChargeDataTest,
                         public ::testing::WithParamInterface<MaskSettingsCase> {};

// The settings read on their own and a completed set-up must agree on the mask length.
TEST_P(MaskSettingsTest, GivesTheMaskLength) {
  for (const auto& [name, value] : GetParam().settings) Set(name, value);
  EXPECT_EQ(ReadMaskLength(store), GetParam().expected);
  ASSERT_TRUE(SetUpCharging(data, store).ok());
  EXPECT_EQ(data.MaskLength(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Settings, MaskSettingsTest, ::testing::ValuesIn(kMaskSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Masking replaces trailing digits with '*': a length of 4 hides the last four digits of
// "0212345678", and 20 hides all ten. A leading '<' is kept. Text without digits, an empty string
// and lengths of 0 or less leave the number unchanged. The single-digit and mixed-text cases fix
// the edges.
TEST(MaskNumber, Rule) {
  const struct {
    const char* number;
    int length;
    const char* shown;
  } cases[] = {
      {"0212345678", 4, "021234****"},
      {"0212345678", 20, "**********"},
      {"<1234", 20, "<****"},
      {"<1234", 2, "<12**"},
      {"0212345678", -1, "0212345678"},
      {"0212345678", 0, "0212345678"},
      {"Reception", 4, "Reception"},
      {"A123", 2, "A1**"},
      {"7", 4, "7"},
      {"", 4, ""},
      {"12", 1, "1*"},
      {"AB12", 20, "AB12"},
      {"0212345678", -5, "0212345678"},
      {"7", 20, "7"},
      {"<7", 20, "<*"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaskNumber(c.number, c.length), c.shown) << c.number << " " << c.length;
  }
}

TEST(ChargeDate, WeekdayAndValidity) {
  // WeekdayOf counts 0 as Sunday. 1900 is rejected as a leap year because a century year is one
  // only when divisible by 400, as 2000 is; 1872 and 2127 are the extreme years checked.
  EXPECT_EQ(WeekdayOf(At(2026, 12, 13, 0, 0)), 0);  // Sunday
  EXPECT_EQ(WeekdayOf(At(2026, 12, 25, 0, 0)), 5);
  EXPECT_EQ(WeekdayOf(At(2000, 2, 29, 0, 0)), 2);
  EXPECT_EQ(WeekdayOf(At(1872, 1, 1, 0, 0)), 1);
  EXPECT_EQ(WeekdayOf(At(2127, 12, 31, 0, 0)), 3);
  EXPECT_TRUE(IsValidChargeDateTime(At(2000, 2, 29, 23, 59)));
  EXPECT_FALSE(IsValidChargeDateTime(At(1900, 2, 29, 12, 0)));
  EXPECT_FALSE(IsValidChargeDateTime(At(2026, 4, 31, 12, 0)));
  EXPECT_FALSE(IsValidChargeDateTime(At(2026, 0, 1, 12, 0)));
  EXPECT_FALSE(IsValidChargeDateTime(At(2026, 13, 1, 12, 0)));
  EXPECT_FALSE(IsValidChargeDateTime(At(2026, 1, 0, 12, 0)));
  EXPECT_FALSE(IsValidChargeDateTime(At(2026, 1, 1, 12, 60)));
}

// The receive thread costs records while the owner replaces the state: every
// cost is the one of the old state or of the new one, never a mixture.
TEST_F(ChargeDataTest, CostsWhileTheStateIsReplaced) {
  TableSettings();
  ASSERT_TRUE(SetUpCharging(data, store).ok());
  // The two states alternated below: the table state prices "0039" for 60 s at Monday noon at 700,
  // and the pulse state, with no pulses and no table, prices it at 0.
  const auto withTable = data.State();
  ChargeSettings pulses = Pulses(7);
  const ChargingCheck other = CheckCharging(pulses);
  ASSERT_TRUE(other.ok());
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  // Only this thread touches record; data is what the threads share, and any cost other than the
  // two valid ones counts as a mixture.
  std::thread costing([&] {
    CChargeEntry record;
    record.externalNumber = "0039";
    record.start = At(2026, 12, 14, 12, 0);
    record.conversationTime = 60;
    record.pulses = 0;
    while (!stop) {
      data.ComputeCost(record, OwnerNumberFn{});
      if (record.cost != 700 && record.cost != 0) ++wrong;
    }
  });
  // Odd iterations install the table state and even ones the pulse state, 2000 swaps in all while
  // the costing thread runs.
  for (int i = 0; i < 2000; ++i) data.Apply(i % 2 ? withTable : other.state);
  // Stopping and joining before wrong is read makes sure every increment has been counted.
  stop = true;
  costing.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace zy
