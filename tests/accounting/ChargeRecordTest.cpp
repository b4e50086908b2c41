// Charge record payloads as the PBX sends them, and the texts the panel and
// the documentation file make of them.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "accounting/ChargeInfo.h"
#include "accounting/ChargeText.h"
#include "model/ExtInfo.h"

namespace zy {
namespace {

// A container that already holds three extensions: 0x0010 "200" Reception, 0x0011 "201" Bar and
// 0x0020 "101" Camera 101. Texts show them as number-name, e.g. "201-Bar".
struct Extensions : CExtInfo {
  Extensions() {
    Publish({{false, 0x0010, "Reception", "200"},
             {false, 0x0011, "Bar", "201"},
             {true, 0x0020, "Camera 101", "101"}});
  }
};

// 7 fixed bytes, then each text with its NUL.
std::vector<uint8_t> Payload(std::vector<uint8_t> head, const std::vector<std::string>& texts) {
  // head is taken by value, so the caller's vector, such as kStart, is left as it was.
  for (const auto& t : texts) {
    head.insert(head.end(), t.begin(), t.end());
    head.push_back(0);
  }
  return head;
}

// Year byte 26 stands for 2026. The first byte, 0 here and 1 in kIncomingStart, separates the
// outgoing records from the incoming one.
const std::vector<uint8_t> kStart = {0, 26, 12, 14, 9, 5, 7};  // 14/12/2026 09:05:07
const std::vector<uint8_t> kIncomingStart = {1, 26, 12, 14, 9, 5, 7};

std::vector<uint8_t> External(std::vector<std::string> fields) { return Payload(kStart, fields); }

TEST(ChargeRecordTest, PayloadsOfEveryCodeAndTheirFaults) {
  // 0xFE08: text A; ign32; ign16; trunk; ign text; conv; total; pulses;
  // code; number; trunk name; ign text.
  const std::vector<std::string> ext08 = {"",   "0", "0",  "3",          "x",       "3C",
                                          "46", "A", "7B", "0039021234", "Linea 3", "end"};
  // Keeps only the first n texts, so a record can end early.
  auto cut = [](std::vector<std::string> v, size_t n) {
    v.resize(n);
    return v;
  };
  // Replaces one text so that a single field can be made wrong.
  auto with = [](std::vector<std::string> v, size_t i, std::string s) {
    v[i] = std::move(s);
    return v;
  };
  // A missing NUL up to the trunk name is a fault, but the final ignored text may be cut short or
  // left out altogether.
  std::vector<uint8_t> unterminated = Payload(kStart, cut(ext08, 10));
  unterminated.insert(unterminated.end(), {'L', 'i'});  // trunk name without NUL
  std::vector<uint8_t> lastCut = Payload(kStart, cut(ext08, 11));
  lastCut.insert(lastCut.end(), {'e', 'n'});  // the ignored last text cut short

  const struct {
    const char* what;
    uint16_t code;
    std::vector<uint8_t> payload;
    ChargeParseFault fault;
  } cases[] = {
      {"external call", 0xFE08, External(ext08), ChargeParseFault::kNone},
      {"external call without its last ignored text", 0xFE08, Payload(kStart, cut(ext08, 11)),
       ChargeParseFault::kNone},
      {"external call with its last ignored text cut", 0xFE08, lastCut, ChargeParseFault::kNone},
      {"external call without the trunk name", 0xFE08, Payload(kStart, cut(ext08, 10)),
       ChargeParseFault::kMissingField},
      {"external call, trunk name unterminated", 0xFE08, unterminated,
       ChargeParseFault::kUnterminated},
      {"trunk line over 16 bits", 0xFE08, External(with(ext08, 3, "10000")),
       ChargeParseFault::kOverflow},
      {"pulses over 32 bits", 0xFE08, External(with(ext08, 7, "100000000")),
       ChargeParseFault::kOverflow},
      {"pulses not hexadecimal", 0xFE08, External(with(ext08, 7, "1G")),
       ChargeParseFault::kBadNumber},
      {"empty account code", 0xFE08, External(with(ext08, 8, "")), ChargeParseFault::kBadNumber},
      {"internal call", 0xFE07, Payload(kStart, {"", "201", "0", "x", "1E", "28"}),
       ChargeParseFault::kNone},
      {"internal call without total time", 0xFE07, Payload(kStart, {"", "201", "0", "x", "1E"}),
       ChargeParseFault::kMissingField},
      {"charge", 0xFE34, Payload(kStart, {"201", "4E2", "5"}), ChargeParseFault::kNone},
      {"credit", 0xFE35, Payload(kStart, {"201", "4E2", "5"}), ChargeParseFault::kNone},
      {"charge amount over 32 bits", 0xFE34, Payload(kStart, {"201", "100000000", "5"}),
       ChargeParseFault::kOverflow},
      {"charge amount below -2^31", 0xFE34, Payload(kStart, {"201", "-80000001", "5"}),
       ChargeParseFault::kOverflow},
      {"charge without code", 0xFE34, Payload(kStart, {"201", "5"}),
       ChargeParseFault::kMissingField},
      {"six bytes", 0xFE34, {0, 26, 12, 14, 9, 5}, ChargeParseFault::kShort},
      {"nothing but the start", 0xFE34, kStart, ChargeParseFault::kMissingField},
      {"month 13", 0xFE34, Payload({0, 26, 13, 1, 0, 0, 0}, {"201", "1", "1"}),
       ChargeParseFault::kBadDate},
      {"31 April", 0xFE34, Payload({0, 26, 4, 31, 0, 0, 0}, {"201", "1", "1"}),
       ChargeParseFault::kBadDate},
      {"29 February 2027", 0xFE34, Payload({0, 27, 2, 29, 0, 0, 0}, {"201", "1", "1"}),
       ChargeParseFault::kBadDate},
      {"hour 24", 0xFE34, Payload({0, 26, 1, 1, 24, 0, 0}, {"201", "1", "1"}),
       ChargeParseFault::kBadDate},
      {"year byte 0xFF is 1999", 0xFE34, Payload({0, 0xFF, 12, 31, 23, 59, 59}, {"201", "1", "1"}),
       ChargeParseFault::kNone},
      {"a call record is no charge record", 0xFE36, External(ext08),
       ChargeParseFault::kUnknownCode},
  };
  // The owner 0x0011 is passed separately from the payload; a record comes back only when the
  // fault is kNone.
  for (const auto& c : cases) {
    const ChargeParse p = ParseChargeRecord(c.code, 0x0011, c.payload.data(), c.payload.size());
    EXPECT_EQ(p.fault, c.fault) << c.what << ": " << ChargeParseFaultText(p.fault);
    EXPECT_EQ(p.record.has_value(), c.fault == ChargeParseFault::kNone) << c.what;
  }

  // The numbers are hexadecimal: "3C" is 60 s of conversation, "46" is 70 s in total, "A" is 10
  // pulses and "7B" is account code 123.
  const auto e = ParseChargeRecord(0xFE08, 0x0011, External(ext08).data(), External(ext08).size());
  ASSERT_TRUE(e.record);
  EXPECT_EQ(e.record->trunkLine, 3);
  EXPECT_EQ(e.record->conversationTime, 60u);
  EXPECT_EQ(e.record->totalTime, 70u);
  EXPECT_EQ(e.record->pulses, 10u);
  EXPECT_EQ(e.record->accountCode, 123);
  EXPECT_EQ(e.record->externalNumber, "0039021234");
  EXPECT_EQ(e.record->trunkName, "Linea 3");
  EXPECT_EQ(e.record->transferTarget, kNoTransferTarget);
  // Parsing sets no cost; the marker stays until a cost is computed.
  EXPECT_EQ(e.record->cost, kCostNotComputed);
  EXPECT_EQ(e.record->start, (ChargeDateTime{2026, 12, 14, 9, 5, 7}));
  const auto old = Payload({0, 0xFF, 12, 31, 23, 59, 59}, {"201", "1", "1"});
  // Year byte 0xFF maps back to 1999, not to a year after 2000.
  EXPECT_EQ(ParseChargeRecord(0xFE34, 1, old.data(), old.size()).record->start.year, 1999);
}

// Amount texts are read as 32-bit hexadecimal, either in two's complement ("FFFFFFFB" is -5) or
// with a leading '-'. 0xFE35 credits are negated, and the 64-bit result lets -(-2^31) become
// 2147483648.
TEST(ChargeRecordTest, SignedAmountsAndCreditsNegated) {
  const struct {
    const char* text;
    uint16_t code;
    int64_t amount;
  } cases[] = {
      {"5", 0xFE34, 5},
      {"FFFFFFFB", 0xFE34, -5},
      {"-5", 0xFE34, -5},
      {"4E2", 0xFE35, -1250},
      {"-4E2", 0xFE35, 1250},
      {"80000000", 0xFE34, -2147483648LL},
      {"-80000000", 0xFE35, 2147483648LL},  // negated without overflow
      {"7fffffff", 0xFE34, 2147483647},
  };
  for (const auto& c : cases) {
    const auto p = Payload(kStart, {"201", c.text, "0"});
    const ChargeParse r = ParseChargeRecord(c.code, 1, p.data(), p.size());
    ASSERT_TRUE(r.record) << c.text;
    EXPECT_EQ(r.record->amount, c.amount) << c.text;
  }
}

// On a parse failure the test is marked failed and a default entry is returned, so the caller can
// go on.
CChargeEntry Parsed(uint16_t code, uint16_t owner, const std::vector<uint8_t>& payload) {
  ChargeParse p = ParseChargeRecord(code, owner, payload.data(), payload.size());
  EXPECT_TRUE(p.record) << ChargeParseFaultText(p.fault);
  return p.record.value_or(CChargeEntry{});
}

// Columns give durations as total minus conversation and then conversation, so 70 s and 60 s
// become 00:00:10 and 00:01:00. The line gives the same first value and then the total, 00:01:10.
// Columns name extensions as number-name, while the line keeps only the trunk number after an
// empty field and the raw number of charge records.
TEST(ChargeRecordTest, ColumnTextsAndDocumentationLines) {
  Extensions ext;
  CChargeEntry outgoing =
      Parsed(0xFE08, 0x0011,
             External({"", "0", "0", "3", "x", "3C", "46", "A", "7B", "0039021234", "Linea 3"}));
  outgoing.cost = 8400;
  CChargeEntry incoming = Parsed(
      0xFE08, 0x0011,
      Payload(kIncomingStart, {"", "0", "0", "1", "x", "E10", "E1A", "5", "0", "<0612345", "L1"}));
  incoming.cost = kCostNoTariff;
  // An owner id that ext does not hold gives an empty owner text, and kCostNotComputed gives an
  // empty cost.
  CChargeEntry unknownOwner = outgoing;
  unknownOwner.ownerId = 0x0099;
  unknownOwner.cost = kCostNotComputed;
  const CChargeEntry internal =
      Parsed(0xFE07, 0x0010, Payload(kStart, {"", "201", "0", "x", "1E", "28"}));
  const CChargeEntry internalUnknown =
      Parsed(0xFE07, 0x0010, Payload(kStart, {"", "999", "0", "x", "0", "14"}));
  // FFFFFFFB is a charge of -5, shown as -0,05; the credit 4E2 is 1250, negated to -12,50.
  const CChargeEntry charge = Parsed(0xFE34, 0x0020, Payload(kStart, {"101", "FFFFFFFB", "7"}));
  const CChargeEntry credit = Parsed(0xFE35, 0x0020, Payload(kStart, {"101", "4E2", "8"}));
  const CChargeEntry creditUnknown = Parsed(0xFE35, 0x0020, Payload(kStart, {"77", "5", "8"}));
  CChargeEntry transferred = internal;
  transferred.transferTarget = 0x0011;
  CChargeEntry transferredGone = outgoing;
  transferredGone.transferTarget = 0x0055;

  using Row = std::array<std::string, kChargeColumns>;
  const struct {
    const char* what;
    const CChargeEntry& record;
    int mask;
    Row columns;
    std::string line;
  } cases[] = {
      {"outgoing external",
       outgoing,
       -1,
       {"201-Bar", "3-Linea 3", "0039021234", "", "123", "14/12/26 09:05:07", "00:00:10",
        "00:01:00", "10", "0.8400"},
       "201-Bar;;3;0039021234;;123;14/12/26 09:05:07;00:00:10;00:01:10;10;0.8400\n"},
      {"masked",
       outgoing,
       3,
       {"201-Bar", "3-Linea 3", "0039021***", "", "123", "14/12/26 09:05:07", "00:00:10",
        "00:01:00", "10", "0.8400"},
       "201-Bar;;3;0039021***;;123;14/12/26 09:05:07;00:00:10;00:01:10;10;0.8400\n"},
      {"incoming: no pulses shown, no tariff",
       incoming,
       -1,
       {"201-Bar", "1-L1", "<0612345", "", "0", "14/12/26 09:05:07", "00:00:10", "01:00:00", "",
        "???"},
       "201-Bar;;1;<0612345;;0;14/12/26 09:05:07;00:00:10;01:00:10;;???\n"},
      {"unknown owner, cost not computed",
       unknownOwner,
       -1,
       {"", "3-Linea 3", "0039021234", "", "123", "14/12/26 09:05:07", "00:00:10", "00:01:00", "10",
        ""},
       ";;3;0039021234;;123;14/12/26 09:05:07;00:00:10;00:01:10;10;\n"},
      {"internal",
       internal,
       -1,
       {"200-Reception", "", "201-Bar", "", "", "14/12/26 09:05:07", "00:00:10", "00:00:30", "",
        ""},
       "200-Reception;;;201-Bar;;;14/12/26 09:05:07;00:00:10;00:00:40;;\n"},
      {"internal to an unknown number",
       internalUnknown,
       -1,
       {"200-Reception", "", "", "", "", "14/12/26 09:05:07", "00:00:20", "00:00:00", "", ""},
       "200-Reception;;;;;;14/12/26 09:05:07;00:00:20;00:00:20;;\n"},
      {"charge of -5 keeps its sign",
       charge,
       -1,
       {"101-Camera 101", "", "101-Camera 101", "", "7", "14/12/26 09:05:07", "", "", "", "-0,05"},
       "101-Camera 101;;;101;;7;14/12/26 09:05:07;;;;-0,05\n"},
      {"credit of 1250",
       credit,
       -1,
       {"101-Camera 101", "", "101-Camera 101", "", "8", "14/12/26 09:05:07", "", "", "", "-12,50"},
       "101-Camera 101;;;101;;8;14/12/26 09:05:07;;;;-12,50\n"},
      {"credit for an unknown extension text",
       creditUnknown,
       -1,
       {"101-Camera 101", "", "", "", "8", "14/12/26 09:05:07", "", "", "", "-0,05"},
       "101-Camera 101;;;77;;8;14/12/26 09:05:07;;;;-0,05\n"},
      {"transferred internal call",
       transferred,
       -1,
       {"200-Reception", "", "201-Bar", "201-Bar", "", "14/12/26 09:05:07", "00:00:10", "00:00:30",
        "", ""},
       "200-Reception;;;201-Bar;201-Bar;;14/12/26 09:05:07;00:00:10;00:00:40;;\n"},
      {"external call transferred to an unknown id",
       transferredGone,
       -1,
       {"201-Bar", "3-Linea 3", "0039021234", "???", "123", "14/12/26 09:05:07", "00:00:10",
        "00:01:00", "10", "0.8400"},
       "201-Bar;;3;0039021234;???;123;14/12/26 09:05:07;00:00:10;00:01:10;10;0.8400\n"},
  };
  // Both texts are built from the same record, ext and mask; a mask of 3 hides the last three
  // digits in both.
  for (const auto& c : cases) {
    EXPECT_EQ(ChargeColumnTexts(c.record, ext, c.mask), c.columns) << c.what;
    EXPECT_EQ(ChargeDocumentationLine(c.record, ext, c.mask), c.line) << c.what;
  }
}

// Costs have four decimals and a dot, totals two decimals padded to six characters, and charge
// amounts two decimals with a comma. Durations use h:mm:ss with hours unbounded, so 4294967295 s
// is 1193046 h 28 min 15 s.
TEST(ChargeRecordTest, NumberFormatsIgnoreTheProcessLocale) {
  // A locale with a decimal comma, when the machine has one.
  const char* const locales[] = {"it_IT.UTF-8", "de_DE.UTF-8", "C"};
  for (const char* l : locales) {
    // A locale the machine lacks is skipped rather than failed.
    if (std::setlocale(LC_ALL, l) == nullptr) continue;
    EXPECT_EQ(FormatChargeCost(8400), "0.8400") << l;
    EXPECT_EQ(FormatChargeCost(-125000), "-12.5000") << l;
    EXPECT_EQ(FormatChargeCost(0), "0.0000") << l;
    EXPECT_EQ(FormatChargeCost(2147483647), "214748.3647") << l;
    EXPECT_EQ(FormatChargeCost(kCostNotComputed), "") << l;
    EXPECT_EQ(FormatChargeCost(kCostNoTariff), "???") << l;
    EXPECT_EQ(FormatChargeTotal(0), "  0.00") << l;
    EXPECT_EQ(FormatChargeTotal(-125000), "-12.50") << l;
    EXPECT_EQ(FormatChargeTotal(1234567890123LL), "123456789.01") << l;
    EXPECT_EQ(FormatChargeAmount(5), "0,05") << l;
    EXPECT_EQ(FormatChargeAmount(-5), "-0,05") << l;
    EXPECT_EQ(FormatChargeAmount(2147483648LL), "21474836,48") << l;
    EXPECT_EQ(FormatChargeDuration(4294967295u), "1193046:28:15") << l;
  }
  // Restores the C locale so later tests in the process run with it.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace zy
