// The auxiliary charge table read from the simulated PBX, and charges sent
// to it: what the PBX receives, and what its charge query gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounting/AuxchInfo.h"
#include "accounting/AuxchSheet.h"
#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "model/ExtInfo.h"
#include "phone/Session.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

using namespace std::string_literals;

// Start adds operator extension 200 (password "1") and room 101 to the scenario, then registers
// the charge handlers, starts the simulator, logs in as 200 and loads the extensions. Each test
// calls it before touching the table.
class AuxchTest : public SimLinkTest {
 protected:
  void Start(pbxsim::Scenario s) {
    auto& op = s.AddExtension(0x8010, "200");
    op.password = "1";
    op.name = "Reception";
    op.grants.operatorFlag = true;
    auto& room = s.AddExtension(0x8030, "101");
    room.name = "Camera 101";
    room.flags = "10";
    // Handlers can be registered only while the handler set is not sealed.
    if (!link.Handlers().Sealed()) {
      ASSERT_TRUE(RegisterChargeHandlers(link, charges, charging, extensions));
    }
    StartWith(std::move(s), 300ms);
    SessionFlags flags;
    LoginParams p;
    p.extension = "200";
    p.password = "1";
    ASSERT_TRUE(Login(link, p, flags).ok);
    ASSERT_TRUE(extensions.Load(link));
  }

  // Each charge is given as a code, a price in cents and a description.
  static pbxsim::Scenario Demo() {
    pbxsim::Scenario s;
    s.AddAuxCharge(1, 250, "Minibar");
    s.AddAuxCharge(2, 0, "Lavanderia");
    s.AddAuxCharge(3, 1200, "Colazione");
    return s;
  }

  // Only the frames with code 0xFE28 that the simulator received count here: these are the charge
  // assignments.
  std::vector<pbxsim::Frame> Assignments() const {
    std::vector<pbxsim::Frame> out;
    for (const auto& f : sim->Received()) {
      if (f.code == 0xFE28) out.push_back(f);
    }
    return out;
  }

  CAuxchInfo table;
  CChargeInfo charges;
  CChargeData charging;
  CExtInfo extensions;
};

TEST_F(AuxchTest, LoadTakesEveryRecordInCacheOrderAndSkipsBadPrices) {
  pbxsim::Scenario s = Demo();
  // The price "10000" is over 0xFFFF and "abc!" is not hex, so two records are skipped; owner
  // 0x0006 lacks the 0x0100 bit but is still taken, as code 6.
  s.SetRecordTexts(0x0104, 0x2E01, {"10000", "Over 0xFFFF"});
  s.SetRecordTexts(0x0105, 0x2E01, {"abc!", "Not hex"});
  s.SetRecordTexts(0x0006, 0x2E01, {"64", "Owner without bit 8"});
  ASSERT_NO_FATAL_FAILURE(Start(std::move(s)));
  ASSERT_TRUE(table.Load(link));
  EXPECT_TRUE(table.IsLoaded());
  // The hex price "64" of the third record gives 100 cents.
  const std::vector<CAuxchEntry> expected = {{6, 100, "Owner without bit 8", 0, 0},
                                             {1, 250, "Minibar", 0, 0},
                                             {2, 0, "Lavanderia", 0, 0},
                                             {3, 1200, "Colazione", 0, 0}};
  EXPECT_EQ(table.Snapshot(), expected);
  EXPECT_EQ(table.Skipped(), 2u);
  EXPECT_EQ(table.FindByCode(3)->description, "Colazione");
  EXPECT_FALSE(table.FindByCode(4));
}

TEST_F(AuxchTest, ReloadForgetsWhatThePbxDeleted) {
  ASSERT_NO_FATAL_FAILURE(Start(Demo()));
  ASSERT_TRUE(table.Load(link));
  ASSERT_EQ(table.Size(), 3u);
  // Code 1 disappears and code 3's value becomes hex "5DC", 1500 cents, with no description text.
  sim->EraseRecord(0x0101, 0x2E01);
  sim->SetRecord(0x0103, 0x2E01, "5DC");  // 15,00, without a description now
  ASSERT_TRUE(table.Load(link));
  const std::vector<CAuxchEntry> expected = {{2, 0, "Lavanderia", 0, 0}, {3, 1500, "", 0, 0}};
  EXPECT_EQ(table.Snapshot(), expected);
}

TEST_F(AuxchTest, AnUnansweredRangeReadLeavesTheTableEmpty) {
  ASSERT_NO_FATAL_FAILURE(Start(Demo()));
  ASSERT_TRUE(table.Load(link));
  // A failed reload also empties the table that the earlier load had filled.
  sim->SetUnanswered(0xFE10, true);
  EXPECT_FALSE(table.Load(link));
  EXPECT_FALSE(table.IsLoaded());
  EXPECT_EQ(table.Size(), 0u);
}

TEST_F(AuxchTest, SentChargesReachThePbxAndComeBackInTheChargeQuery) {
  ASSERT_NO_FATAL_FAILURE(Start(Demo()));
  ASSERT_TRUE(table.Load(link));
  AuxchSheet sheet(table.Snapshot());
  // Row 0 ends at quantity 2; row 1's free 656,00 (65600 cents) needs two frames, 65535 and 65;
  // row 2 becomes a credit of one: four frames in all.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sheet.Increase(0));
  ASSERT_TRUE(sheet.Decrease(0));
  ASSERT_TRUE(sheet.Increase(1, "656,00"));
  ASSERT_TRUE(sheet.Decrease(2));
  size_t sent = 0;
  ASSERT_TRUE(SendAuxCharges(link, 0x8030, sheet, &sent));
  EXPECT_EQ(sent, 4u);
  EXPECT_TRUE(sheet.Frames().empty());
  // The frames are sent without an answer: the charge query that follows
  // is answered after them.
  std::vector<CChargeEntry> records;
  const uint16_t room = 0x8030;
  ASSERT_TRUE(RequestChargeRecords(link, charges, ChargeMode::kPerExtension,
                                   std::vector<uint16_t>{room}, false, records)
                  .ok);
  struct Sent {
    uint16_t subject, code, price;
    std::vector<uint8_t> payload;
  };
  // Each payload pairs the quantity with 1 for a charge or 0 for a credit, as these expected
  // frames show.
  const std::vector<Sent> frames = {{0x8030, 1, 250, {2, 1}},
                                    {0x8030, 2, 65535, {1, 1}},
                                    {0x8030, 2, 65, {1, 1}},
                                    {0x8030, 3, 1200, {1, 0}}};
  const auto got = Assignments();
  ASSERT_EQ(got.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(got[i].subject, frames[i].subject) << i;
    EXPECT_EQ(got[i].param1, frames[i].code) << i;
    EXPECT_EQ(got[i].param2, frames[i].price) << i;
    EXPECT_EQ(got[i].payload, frames[i].payload) << i;
  }
  struct Record {
    uint16_t code;
    int64_t amount;
    uint16_t account;
  };
  // Charges arrive as 0xFE34 with the amount times the quantity (2 x 250 = 500), and the credit as
  // 0xFE35 with a negative amount; the account is the charge code.
  const std::vector<Record> expected = {
      {0xFE34, 500, 1}, {0xFE34, 65535, 2}, {0xFE34, 65, 2}, {0xFE35, -1200, 3}};
  ASSERT_EQ(records.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(records[i].recordCode, expected[i].code) << i;
    EXPECT_EQ(records[i].amount, expected[i].amount) << i;
    EXPECT_EQ(records[i].accountCode, expected[i].account) << i;
    EXPECT_EQ(records[i].ownerId, 0x8030) << i;
    EXPECT_EQ(records[i].extensionText, "101") << i;
  }
}

TEST_F(AuxchTest, ADeadLinkIsReportedAndKeepsTheRows) {
  ASSERT_NO_FATAL_FAILURE(Start(Demo()));
  ASSERT_TRUE(table.Load(link));
  AuxchSheet sheet(table.Snapshot());
  ASSERT_TRUE(sheet.Increase(0));
  ASSERT_TRUE(sheet.Increase(2));
  link.Close();
  // sent starts at 99 to show that the call itself resets it to 0.
  size_t sent = 99;
  EXPECT_FALSE(SendAuxCharges(link, 0x8030, sheet, &sent));
  EXPECT_EQ(sent, 0u);
  // The link is closed before anything goes out, so both pending frames stay in the sheet for a
  // later send.
  EXPECT_EQ(sheet.Frames(), (std::vector<AuxchFrame>{{1, 250, 1, true}, {3, 1200, 1, true}}));
  EXPECT_TRUE(Assignments().empty());
}

}  // namespace
}  // namespace zy::test
