// Incoming calls are priced by the number of the extension they belong to,
// as the extensions container read from the PBX holds it.
#include <gtest/gtest.h>

#include "accounting/ChargeData.h"
#include "model/ExtInfo.h"
#include "phone/Session.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

class ChargeOwnerTest : public SimLinkTest {};

TEST_F(ChargeOwnerTest, IncomingCallsArePricedByTheOwnersNumber) {
  pbxsim::Scenario s;
  auto& desk = s.AddExtension(0x0012, "201");
  desk.password = "42";
  s.AddExtension(0x0013, "305");
  StartWith(std::move(s));
  SessionFlags flags;
  LoginParams p;
  p.extension = "201";
  p.password = "42";
  ASSERT_TRUE(Login(link, p, flags).ok);
  CExtInfo extensions;
  ASSERT_TRUE(extensions.Load(link));

  TariffLoadResult load = ParseTariffTable(
      "H\n1;Rooms;2\n1;Suites;3\n"
      "2;Rooms;-;00.00;23.59;LU MA ME GI VE SA DO FE;0;60\n"
      "2;Suites;-;00.00;23.59;LU MA ME GI VE SA DO FE;100;120\n",
      false, true);
  ASSERT_TRUE(load.ok());
  ChargeSettings settings;
  settings.tableCharging = settings.incomingByTable = true;
  CChargeData data;
  data.Apply(std::make_shared<const ChargeState>(settings, std::move(load.table)));

  const struct {
    uint16_t owner;
    int32_t cost;
  } cases[] = {{0x0012, 120}, {0x0013, 340}, {0x0099, kCostNoTariff}};
  for (const auto& c : cases) {
    CChargeEntry record;
    record.recordCode = kChargeExternalCall;
    record.callFlags = kCallFlagIncoming;
    record.ownerId = c.owner;
    record.externalNumber = "<0212345";  // the caller's number is not what is priced
    record.start = ChargeDateTime{2026, 12, 14, 10, 0, 0};
    record.conversationTime = 120;
    data.ComputeCost(record, extensions);
    EXPECT_EQ(record.cost, c.cost) << std::hex << c.owner;
  }
}

}  // namespace
}  // namespace zy::test
