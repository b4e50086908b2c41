// The charge panel without pixels: the filter, the order, the totals, the
// export file and the printed rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "accounting/ChargeView.h"

namespace zy {
namespace {

// Only the call fields are set; amount keeps its default. The default start is the shared test
// day. Account 0 behaves as no code when sorting, since record c sorts first by account.
CChargeEntry Call(uint16_t code, std::string number, uint32_t pulses, int32_t cost,
                  ChargeDateTime start = {2026, 12, 14, 10, 0, 0}, uint16_t account = 0) {
  CChargeEntry r;
  r.recordCode = code;
  r.externalNumber = std::move(number);
  r.pulses = pulses;
  r.cost = cost;
  r.start = start;
  r.accountCode = account;
  return r;
}

// A charge or credit is built with an amount in place of number, pulses and cost.
CChargeEntry Aux(uint16_t code, int64_t amount, ChargeDateTime start = {2026, 12, 14, 10, 0, 0},
                 uint16_t account = 0) {
  CChargeEntry r;
  r.recordCode = code;
  r.amount = amount;
  r.start = start;
  r.accountCode = account;
  return r;
}

// Exactly one condition flag is set, along with that condition's choice. Threshold, prefixes,
// numbers, dates and codes are left for the caller to fill in.
ChargeFilter With(uint8_t flag, int choice, uint32_t value) {
  ChargeFilter f;
  f.flags = flag;
  f.choices[static_cast<size_t>(choice)] = value;
  return f;
}

TEST(ChargeViewTest, FilterConditionsBothWays) {
  const CChargeEntry out10 = Call(kChargeExternalCall, "0039021234", 10, 100);
  const CChargeEntry out11 = Call(kChargeExternalCall, "390212", 11, 100);
  const CChargeEntry in = Call(kChargeExternalCall, "<0211234", 20, 100);
  const CChargeEntry longer = Call(kChargeExternalCall, "1234567", 0, 100);
  const CChargeEntry noDigits = Call(kChargeExternalCall, "ANON", 0, 100);
  const CChargeEntry internal = Call(kChargeInternalCall, "", 0, 0);
  const CChargeEntry charge = Aux(kChargeCharge, 500);

  // Only records with strictly more than the threshold pass: 11 pulses pass and 10 do not. A
  // charge, having no pulses, passes.
  ChargeFilter pulsesOnly = With(kFilterPulses, kChoicePulses, kChoiceOnly);
  pulsesOnly.threshold = 10;
  ChargeFilter pulsesExcl = pulsesOnly;
  pulsesExcl.choices[kChoicePulses] = kChoiceExcluding;
  ChargeFilter prefixes = With(kFilterPrefixes, kChoicePrefixes, kChoiceOnly);
  // Prefixes are separated by ';'. A leading '<' is skipped, so "<0211234" is checked as 0211234
  // and matches neither 00 nor 39.
  prefixes.prefixes = "00;39";
  ChargeFilter prefixesExcl = prefixes;
  prefixesExcl.choices[kChoicePrefixes] = kChoiceExcluding;
  ChargeFilter emptyPrefix = With(kFilterPrefixes, kChoicePrefixes, kChoiceOnly);
  // The text ";" gives an empty prefix. It matches any number holding digits, but not "ANON" or an
  // internal call.
  emptyPrefix.prefixes = ";";
  ChargeFilter numbers = With(kFilterNumbers, kChoiceNumbers, kChoiceOnly);
  // Numbers match at the tail: 1234 matches 0211234 but not 1234567.
  numbers.numbers = "1234";
  ChargeFilter numbersExcl = numbers;
  numbersExcl.choices[kChoiceNumbers] = kChoiceExcluding;
  // Direction choice 0 keeps outgoing calls and 1 keeps incoming ones, and an internal call counts
  // as outgoing.
  const ChargeFilter outgoingOnly = With(kFilterDirection, kChoiceDirection, 0);
  const ChargeFilter incomingOnly = With(kFilterDirection, kChoiceDirection, 1);
  const ChargeFilter auxOnly = With(kFilterAuxiliary, kChoiceAuxiliary, kChoiceOnly);
  const ChargeFilter auxExcl = With(kFilterAuxiliary, kChoiceAuxiliary, kChoiceExcluding);

  const struct {
    const char* what;
    const ChargeFilter& filter;
    const CChargeEntry& record;
    bool passes;
  } cases[] = {
      {"threshold 10 only: 10 pulses", pulsesOnly, out10, false},
      {"threshold 10 only: 11 pulses", pulsesOnly, out11, true},
      {"threshold 10 only: a charge passes", pulsesOnly, charge, true},
      {"threshold 10 excluding: 10 pulses", pulsesExcl, out10, true},
      {"threshold 10 excluding: 11 pulses", pulsesExcl, out11, false},
      {"prefixes 00;39: 0039021234", prefixes, out10, true},
      {"prefixes 00;39: 390212", prefixes, out11, true},
      {"prefixes 00;39: '<' skipped, 0211234", prefixes, in, false},
      {"prefixes 00;39: an internal call has no number", prefixes, internal, false},
      {"prefixes excluding: internal call passes", prefixesExcl, internal, true},
      {"prefixes excluding: 0039021234", prefixesExcl, out10, false},
      {"empty prefix matches a number with digits", emptyPrefix, out11, true},
      {"empty prefix matches no number without digits", emptyPrefix, noDigits, false},
      {"numbers 1234: 0211234", numbers, in, true},
      {"numbers 1234: 1234567", numbers, longer, false},
      {"numbers 1234: charges pass", numbers, charge, true},
      {"numbers excluding: 1234567", numbersExcl, longer, true},
      {"outgoing only: outgoing", outgoingOnly, out10, true},
      {"outgoing only: '<'", outgoingOnly, in, false},
      {"outgoing only: internal counts as outgoing", outgoingOnly, internal, true},
      {"incoming only: '<'", incomingOnly, in, true},
      {"incoming only: internal", incomingOnly, internal, false},
      {"auxiliary only: a charge", auxOnly, charge, true},
      {"auxiliary only: a call", auxOnly, out10, false},
      {"auxiliary excluding: a charge", auxExcl, charge, false},
      {"auxiliary excluding: a call", auxExcl, out10, true},
      {"no condition", ChargeFilter{}, noDigits, true},
  };
  // Each failure names its case through the what text.
  for (const auto& c : cases) EXPECT_EQ(ChargePasses(c.record, c.filter), c.passes) << c.what;
}

TEST(ChargeViewTest, DateTimeAndCodeConditions) {
  // The range runs from 10 to 14 December inclusive: 10 Dec 00:00:00 and 14 Dec 23:59:59 pass, and
  // the 9th and 15th do not. Charges are tested by their start date too.
  ChargeFilter date = With(kFilterDate, kChoiceDate, kChoiceOnly);
  date.from = ChargeDateTime{2026, 12, 10, 15, 30, 0};  // the time of day does not count
  date.to = ChargeDateTime{2026, 12, 14, 8, 0, 0};
  ChargeFilter dateExcl = date;
  dateExcl.choices[kChoiceDate] = kChoiceExcluding;
  ChargeFilter time = With(kFilterTime, kChoiceTime, kChoiceOnly);
  // Only the time of day is compared, to the minute, so 12:00:59 passes and 12:01:00 fails. The
  // cases sit on a December day while the bounds are dated January.
  time.from = ChargeDateTime{2026, 1, 1, 8, 30, 0};
  time.to = ChargeDateTime{2026, 1, 1, 12, 0, 0};
  ChargeFilter night = time;  // from after to: across midnight
  night.from = ChargeDateTime{2026, 1, 1, 22, 0, 0};
  night.to = ChargeDateTime{2026, 1, 1, 2, 0, 0};
  ChargeFilter nightExcl = night;
  nightExcl.choices[kChoiceTime] = kChoiceExcluding;
  ChargeFilter codes = With(kFilterCodes, kChoiceCodes, kChoiceOnly);
  // "0123" is read as the number 123, so a credit on account 123 passes.
  codes.codes = "7;0123";
  ChargeFilter codesExcl = codes;
  codesExcl.choices[kChoiceCodes] = kChoiceExcluding;

  // The helper builds an external call at the given December 2026 day and time.
  auto at = [](int day, int h, int m, int s) {
    return Call(kChargeExternalCall, "02", 0, 0,
                ChargeDateTime{2026, 12, static_cast<uint8_t>(day), static_cast<uint8_t>(h),
                               static_cast<uint8_t>(m), static_cast<uint8_t>(s)});
  };
  const struct {
    const char* what;
    const ChargeFilter& filter;
    CChargeEntry record;
    bool passes;
  } cases[] = {
      {"first day at 00:00:00", date, at(10, 0, 0, 0), true},
      {"last day at 23:59:59", date, at(14, 23, 59, 59), true},
      {"the day before", date, at(9, 23, 59, 59), false},
      {"the day after", date, at(15, 0, 0, 0), false},
      {"excluding: the day after", dateExcl, at(15, 0, 0, 0), true},
      {"excluding: inside", dateExcl, at(12, 12, 0, 0), false},
      {"charge inside the dates", date, Aux(kChargeCharge, 1, {2026, 12, 11, 0, 0, 0}), true},
      {"charge outside the dates", date, Aux(kChargeCharge, 1, {2026, 11, 11, 0, 0, 0}), false},
      {"time 08:30 inclusive", time, at(1, 8, 30, 59), true},
      {"time 12:00 inclusive", time, at(1, 12, 0, 59), true},
      {"time 12:01", time, at(1, 12, 1, 0), false},
      {"across midnight: 23:30", night, at(1, 23, 30, 0), true},
      {"across midnight: 01:00", night, at(1, 1, 0, 0), true},
      {"across midnight: 12:00", night, at(1, 12, 0, 0), false},
      {"across midnight excluding: 12:00", nightExcl, at(1, 12, 0, 0), true},
      {"codes 7;0123: 123", codes, Aux(kChargeCredit, 1, {}, 123), true},
      {"codes 7;0123: 7", codes, Call(kChargeExternalCall, "1", 0, 0, {}, 7), true},
      {"codes 7;0123: 8", codes, Call(kChargeExternalCall, "1", 0, 0, {}, 8), false},
      {"codes excluding: 8", codesExcl, Call(kChargeExternalCall, "1", 0, 0, {}, 8), true},
  };
  for (const auto& c : cases) EXPECT_EQ(ChargePasses(c.record, c.filter), c.passes) << c.what;
}

TEST(ChargeViewTest, FilterInputChecks) {
  const struct {
    const char* text;
    std::optional<uint8_t> value;
  } thresholds[] = {{"0", 0},
                    {"255", 255},
                    {" 10 ", 10},
                    {"256", std::nullopt},
                    {"-1", std::nullopt},
                    {"1x", std::nullopt},
                    {"", std::nullopt},
                    {"99999999999", std::nullopt}};
  // A threshold may have surrounding spaces but must be all digits within 0..255. Empty, negative
  // and overflowing texts give nullopt.
  for (const auto& t : thresholds) EXPECT_EQ(ParseChargeThreshold(t.text), t.value) << t.text;
  const struct {
    std::string text;
    bool valid;
  } lists[] = {{"1;22;65535", true},
               {"", true},
               {"65536", false},
               {"70000", false},
               {"1;a", false},
               {"-1", false},
               {std::string(51, '0'), true},
               {std::string(52, '0'), false}};
  // Each code must be a number in 0..65535, and an empty list is accepted. The whole text may hold
  // at most 51 characters: 51 zeros pass, 52 fail.
  for (const auto& l : lists) EXPECT_EQ(IsValidChargeCodeList(l.text), l.valid) << l.text;
}

// Records with distinct texts in every column, the texts set as the panel
// sets them.
std::vector<CChargeEntry> SortRecords() {
  std::vector<CChargeEntry> v;
  // Each record's owner and cost texts are its letter, so Order spells the shown order and sorting
  // by owner is alphabetical.
  auto add = [&](CChargeEntry r, std::string label) {
    r.columnTexts[kColOwner] = label;
    r.columnTexts[kColCost] = label;
    v.push_back(std::move(r));
  };
  CChargeEntry a = Call(kChargeExternalCall, "0201", 5, 300, {2026, 12, 14, 9, 0, 0}, 10);
  a.trunkLine = 2;
  add(a, "a");
  CChargeEntry b =
      Call(kChargeExternalCall, "<0202", 50, kCostNoTariff, {2026, 12, 13, 9, 0, 0}, 20);
  b.trunkLine = 1;
  add(b, "b");
  add(Call(kChargeInternalCall, "", 0, 40, {2026, 12, 15, 9, 0, 0}), "c");
  add(Aux(kChargeCharge, 2, {2026, 12, 12, 9, 0, 0}, 5), "d");
  add(Aux(kChargeCredit, -1, {2026, 12, 16, 9, 0, 0}, 30), "e");
  CChargeEntry f = Call(kChargeExternalCall, "0203", 1, 100, {2026, 12, 11, 9, 0, 0}, 10);
  f.trunkLine = 2;
  add(f, "f");
  return v;
}

// The owner text of every shown row is concatenated in display order.
std::string Order(const ChargeView& view) {
  std::string s;
  for (size_t i = 0; i < view.RowCount(); ++i) s += view.Text(i, kColOwner);
  return s;
}

TEST(ChargeViewTest, SortPerColumnAndFlag) {
  ChargeView view(SortRecords());
  EXPECT_EQ(view.SortColumn(), kColStart);
  // Starts run e 16th, c 15th, a 14th, b 13th, d 12th, f 11th, so newest first gives ecabdf.
  EXPECT_EQ(Order(view), "ecabdf") << "newest first at opening";
  const struct {
    int column;
    const char* ascending;  // flag 1
    const char* descending;
  } cases[] = {
      // Non-trunk records first (container order, stable), then by trunk line.
      {kColTrunk, "cdebaf", "afbcde"},
      // Records without a code first, then the highest code first.
      {kColAccount, "cebafd", "dafbec"},
      {kColStart, "fdbace", "ecabdf"},
      // Others first, then '<', then by pulses.
      {kColPulses, "cdebfa", "afbcde"},
      // Value: amount x 100 for charges and credits, the cost (markers too).
      {kColCost, "becfda", "adfceb"},
      {kColOwner, "abcdef", "fedcba"},
  };
  // For cost, d counts as 2 × 100 = 200 and e as -1 × 100 = -100. b's no-tariff marker sorts below
  // both, which gives b e c f d a ascending.
  for (const auto& c : cases) {
    view.ClickColumn(c.column);  // another column: its flag (0) stays
    if (c.column != kColStart) {
      EXPECT_EQ(Order(view), c.descending) << "column " << c.column << " flag 0";
      view.ClickColumn(c.column);
    } else {
      view.ClickColumn(c.column);
    }
    // A click on the column already sorted toggles its flag: 1 is ascending, and the next click
    // goes back to 0.
    EXPECT_TRUE(view.Ascending(c.column));
    EXPECT_EQ(Order(view), c.ascending) << "column " << c.column << " flag 1";
    view.ClickColumn(c.column);
    EXPECT_EQ(Order(view), c.descending) << "column " << c.column << " flag 0 again";
  }
}

TEST(ChargeViewTest, TotalsOverTheShownRows) {
  std::vector<CChargeEntry> records = {
      Call(kChargeExternalCall, "<0612", 7, 1000),          // pulses count though not shown
      Call(kChargeExternalCall, "0612", 3, kCostNoTariff),  // nothing added for "???"
      Call(kChargeInternalCall, "", 0, 2500),               // counts though its column is empty
      Aux(kChargeCredit, -1250),
      Aux(kChargeCharge, 5),
      Call(kChargeExternalCall, "0612", 4, kCostNotComputed),
  };
  ChargeView view(records);
  // All shown rows add their pulses, including the incoming call: 7 + 3 + 4 = 14.
  EXPECT_EQ(view.TotalPulses(), 14u);
  // Costs 1000 and 2500 count, the credit counts as -1250 × 100 and the charge as 5 × 100. The
  // markers add nothing, leaving -121000, shown as -12.10 in units of 1/10000.
  EXPECT_EQ(view.TotalCost(), 1000 + 2500 - 125000 + 500);
  EXPECT_EQ(view.TotalPulsesText(), "14");
  EXPECT_EQ(view.TotalCostText(), "-12.10");
  // Excluding charges and credits leaves the four calls, and the cost total falls to 1000 + 2500 =
  // 3500.
  view.SetFilter(With(kFilterAuxiliary, kChoiceAuxiliary, kChoiceExcluding));
  EXPECT_EQ(view.RowCount(), 4u);
  EXPECT_EQ(view.TotalCost(), 3500);
  // 3500 is shown as 0.35, padded on the left to six characters.
  EXPECT_EQ(view.TotalCostText(), "  0.35");

  // Large sums do not wrap.
  std::vector<CChargeEntry> big(3, Call(kChargeExternalCall, "0", 4000000000u, 2147483647));
  // Three rows of 4000000000 pulses and a cost of 2147483647 sum past 32 bits. The totals must
  // come out as 12000000000 and 6442450941.
  ChargeView bigView(big);
  EXPECT_EQ(bigView.TotalPulses(), 12000000000u);
  EXPECT_EQ(bigView.TotalCost(), 3 * 2147483647LL);
}

class ChargeExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps separate test processes apart.
    dir =
        std::filesystem::temp_directory_path() / ("zy-charge-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir;
};

TEST_F(ChargeExportTest, HeaderChoicesCellsAndFailures) {
  CChargeEntry r = Call(kChargeExternalCall, "02", 1, 8400);
  // Ten column texts in column order are written to the file joined by ';'.
  r.columnTexts = {"201-Bar",           "1-L",      "02",       "",  "0",
                   "14/12/26 10:00:00", "00:00:00", "00:00:00", "1", "0.8400"};
  CChargeEntry longCell = r;
  // A 300-character number is cut to 255 characters in the exported row.
  longCell.columnTexts[kColNumber] = std::string(300, '9');
  ChargeView view({r, longCell});
  const std::string row = "201-Bar;1-L;02;;0;14/12/26 10:00:00;00:00:00;00:00:00;1;0.8400\n";
  const std::string rowCut =
      "201-Bar;1-L;" + std::string(255, '9') + ";;0;14/12/26 10:00:00;00:00:00;00:00:00;1;0.8400\n";
  const std::string header =
      "Interno;Urbana;Numero di telefono;Trasferita a;Codice conto;Inizio;Attesa risposta;"
      "Durata;Scatti;Costo\n";
  // Cancel still creates the file but leaves it empty, and the result is kCancelled.
  const struct {
    const char* what;
    ExportHeaderChoice choice;
    ChargeExportResult result;
    std::string content;
  } cases[] = {
      {"Yes", ExportHeaderChoice::kYes, ChargeExportResult::kOk, header + row + rowCut},
      {"No", ExportHeaderChoice::kNo, ChargeExportResult::kOk, row + rowCut},
      {"Cancel leaves an empty file", ExportHeaderChoice::kCancel, ChargeExportResult::kCancelled,
       ""},
  };
  for (const auto& c : cases) {
    const auto path = dir / "out.csv";
    EXPECT_EQ(view.Export(path, Language::Italian, [&] { return c.choice; }), c.result) << c.what;
    EXPECT_TRUE(std::filesystem::exists(path)) << c.what;
    EXPECT_EQ(Read(path), c.content) << c.what;
  }
  bool asked = false;
  // A missing directory gives kCannotOpen before the header callback is ever called.
  EXPECT_EQ(view.Export((dir / "no" / "such.csv").string(), Language::Italian,
                        [&] {
                          asked = true;
                          return ExportHeaderChoice::kYes;
                        }),
            ChargeExportResult::kCannotOpen);
  EXPECT_FALSE(asked) << "the question comes after the file is open";
  for (auto choice : {ExportHeaderChoice::kYes, ExportHeaderChoice::kNo}) {
    // /dev/full opens but every write fails for lack of space, so Export reports kWriteFailed
    // whether or not a header is written.
    EXPECT_EQ(view.Export("/dev/full", Language::Italian, [&] { return choice; }),
              ChargeExportResult::kWriteFailed);
  }
}

TEST(ChargeViewTest, PrintRowsEndWithTheTwoSummaryRows) {
  CChargeEntry r = Call(kChargeExternalCall, "02", 3, 8400);
  r.columnTexts[kColOwner] = "201-Bar";
  // Two identical rows, each with 3 pulses and a cost of 8400.
  ChargeView view({r, r});
  // Two summary rows follow the shown rows. Row 2 carries string 298 and the pulse total 6; row 3
  // carries string 404 and the cost total 16800, shown as 1.68 padded.
  const auto rows = view.PrintRows(Language::English);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][kColOwner], "201-Bar");
  EXPECT_EQ(rows[2][kColPulses], LoadString(298, Language::English));
  EXPECT_EQ(rows[2][kColCost], "6");
  EXPECT_EQ(rows[3][kColPulses], LoadString(404, Language::English));
  EXPECT_EQ(rows[3][kColCost], "  1.68");
  // The summary rows leave the owner column empty.
  EXPECT_EQ(rows[3][kColOwner], "");
}

}  // namespace
}  // namespace zy
