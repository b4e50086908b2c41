// The programmable keys against the simulated PBX: the one range read of
// the login (none on a reconnection), the own keys only, lamps through the
// display stream, labels through the dispatcher with the directory's names,
// presses and the hotel-view frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "directory/DirectoryCopy.h"
#include "link/Codes.h"
#include "link/FrameBuilders.h"
#include "model/ExtInfo.h"
#include "operator/KeyInfo.h"
#include "operator/KeyLabels.h"
#include "operator/ProgKey.h"
#include "phone/PhoneStream.h"
#include "phone/Session.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

class KeysTest : public SimLinkTest {
 protected:
  // Operator 200 (0x8010) with keys to 201, room 101, a trunk, a stored
  // number, a numbered function and one value that is no key; 201 has keys
  // of its own that are not the operator's.
  pbxsim::Scenario MakeScenario() {
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x8010, "200");
    op.password = "1";
    op.name = "Centralino";
    op.grants.operatorFlag = true;
    op.grants.edition = pbxsim::edition::kHotel;
    op.keys = {"18011", "18030", "", "14002", "12001", "10305", "FFFF", "not a key"};
    auto& desk = s.AddExtension(0x8011, "201");
    desk.password = "1";
    desk.name = "Rossi";
    for (int i = 0; i < 40; ++i) desk.keys.push_back("18010");
    auto& room = s.AddExtension(0x8030, "101");
    room.name = "Camera 101";
    room.flags = "10";
    s.SetRecord(0x2001, 9217, "0612345678");
    s.SetSystemOptions(0x8);
    pbxsim::DirectorySection dir;
    dir.entries = {{5, "Farmacia", "0698765432", 1, 0x7FFF}};
    s.SetDirectory(dir);
    return s;
  }

  void Start() {
    ASSERT_TRUE(RegisterKeyHandlers(link, route, events));
    AttachDirectories(model, directories);
    AttachKeys(model, keys);
    StartWith(MakeScenario(), 500ms);
    LogIn(true);
  }

  void LogIn(bool first) {
    LoginParams p;
    p.extension = "200";
    p.password = "1";
    ASSERT_TRUE(Login(link, p, flags).ok);
    ASSERT_TRUE(LoadModel(link, model, first));
  }

  size_t KeyRangeReads() const {
    size_t n = 0;
    for (const auto& f : sim->Received()) {
      n += f.code == code::kRangeRead && f.param1 == kKeyRangeMask && f.param2 == kKeyRangeValue;
    }
    return n;
  }

  SessionFlags flags;
  PbxModel model;
  Directories directories;
  CKeyInfo keys;
  CProgKeyList list;
  KeyLabelRoute route{list, &directories.system};
};

TEST_F(KeysTest, OneRangeReadAtLoginNoneAtReconnection) {
  Start();
  EXPECT_EQ(KeyRangeReads(), 1u);
  EXPECT_EQ(keys.Snapshot(),
            (std::vector<CKeyEntry>{
                {0, 0x18011}, {1, 0x18030}, {3, 0x14002}, {4, 0x12001}, {5, 0x10305}}));
  // The link is lost and comes back: the keys are loaded, nothing is read.
  link.Close();
  ASSERT_TRUE(link.OpenLink());
  ASSERT_TRUE(sim->WaitForConnection(2, 5s));
  LogIn(false);
  EXPECT_EQ(KeyRangeReads(), 1u);
  EXPECT_EQ(keys.Size(), 5u);
  // A first login reads them again.
  LogIn(true);
  EXPECT_EQ(KeyRangeReads(), 2u);
}

TEST_F(KeysTest, ASilentPbxFailsTheLoadAndLeavesNothingLoaded) {
  Start();
  keys.Clear();
  sim->SetSilent(true);
  EXPECT_FALSE(keys.Load(link));
  EXPECT_FALSE(keys.IsLoaded());
}

TEST_F(KeysTest, TheListReadsStoredTextsAndShowsExtensionsAndRooms) {
  Start();
  list.Build(keys, model.extensions, LinkStoredNumberReader(link));
  EXPECT_EQ(list.Rows(), (std::vector<KeyRow>{{0, 0, "P1 201-Rossi"},
                                              {1, 24, "P2 101-Camera 101"},
                                              {3, 12, "P4 Urbana:  2"},
                                              {4, 6, "P5 0612345678"},
                                              {5, 18, "P6 5"}}));
}

TEST_F(KeysTest, LampsArriveInTheDisplayStream) {
  Start();
  list.Build(keys, model.extensions, LinkStoredNumberReader(link));
  PhoneStream stream(LayoutForEdition(link.State().edition), true);
  ASSERT_TRUE(sim->SendKeyLamp(1, 3));
  ASSERT_TRUE(sim->SendKeyLamp(0, 5));
  // The login's own screens come first: only the lamp streams are taken.
  auto isLamp = [](const std::vector<uint8_t>& p) {
    return !p.empty() && p[0] >= 0xA0 && p[0] <= 0xBF;
  };
  ASSERT_TRUE(events.WaitFor(
      [&] { return std::count_if(events.displays.begin(), events.displays.end(), isLamp) >= 2; }));
  std::vector<KeyLampAction> lamps;
  std::lock_guard lock(events.mutex);
  for (const auto& payload : events.displays) {
    if (!isLamp(payload)) continue;
    for (const PhoneAction& a : stream.Display(payload)) {
      if (const auto* lamp = std::get_if<KeyLampAction>(&a)) lamps.push_back(*lamp);
    }
  }
  ASSERT_EQ(lamps, (std::vector<KeyLampAction>{{1, 3}, {0, 5}}));
  for (const auto& l : lamps) {
    EXPECT_TRUE(list.SetLamp(static_cast<uint16_t>(l.key), static_cast<uint8_t>(l.state)));
  }
  EXPECT_EQ(list.Find(1)->Icon(), 24 + 1);
  list.SetHotelView(true);
  EXPECT_EQ(list.Rows(), (std::vector<KeyRow>{{1, 29, "P2 101-Camera 101"}}));
}

TEST_F(KeysTest, LabelsTakeTheDirectorysNameAndOnlyWhileThePanelIsVisible) {
  Start();
  list.Build(keys, model.extensions, LinkStoredNumberReader(link));
  ASSERT_TRUE(sim->SendKeyLabel(0x8011, "0611111111"));  // hidden: dropped
  // Frames arrive in order: once a read is answered the label was handled.
  (void)link.ReadParameter(0x8010, kParamName);
  route.SetPanelVisible(true);
  ASSERT_TRUE(sim->SendKeyLabel(0x8030, "0698765432"));
  ASSERT_TRUE(sim->SendKeyLabel(0x2001, "0612"));
  ASSERT_TRUE(sim->SendKeyLabel(0x2001, std::nullopt));
  ASSERT_TRUE(sim->SendKeyLabel(0x1234, "0612"));  // no such key
  ASSERT_TRUE(sim->SendKeyLabel(0x8011, "0622"));
  ASSERT_TRUE(events.WaitFor([&] { return events.labels.size() >= 4; }));
  std::lock_guard lock(events.mutex);
  ASSERT_EQ(events.labels.size(), 4u);
  EXPECT_EQ(events.labels[0].keyIndex, 1);
  EXPECT_EQ(events.labels[0].label, "P2 Farmacia");
  EXPECT_EQ(events.labels[1].keyIndex, 4);
  EXPECT_EQ(events.labels[1].label, "P5 0612");
  EXPECT_EQ(events.labels[2].keyIndex, 4);
  EXPECT_EQ(events.labels[2].label, std::nullopt);
  EXPECT_EQ(events.labels[3].keyIndex, 0);
  EXPECT_EQ(events.labels[3].label, "P1 0622");
}

TEST_F(KeysTest, PressesReachThePbxAndAct) {
  Start();
  struct Case {
    uint16_t index;
    const char* number;  // what the PBX dials
  };
  const Case cases[] = {{0, "201"}, {4, "0612345678"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SendKey(link, static_cast<uint16_t>(0x8000 | c.index)));
    EXPECT_TRUE(sim->WaitForCall(
        [&](const pbxsim::CallInfo& call) {
          return call.digits == c.number || call.number == c.number;
        },
        5s))
        << c.number;
    ASSERT_TRUE(SendKey(link, '$'));
    ASSERT_TRUE(sim->WaitForCall(
        [](const pbxsim::CallInfo& call) { return call.state == pbxsim::CallState::kIdle; }, 5s));
  }
  const auto press = sim->WaitForFrame(
      [](const pbxsim::Frame& f) { return f.code == code::kKey && f.subject == 0x8004; }, 1s);
  ASSERT_TRUE(press);
  EXPECT_EQ(press->param1, 0);
  EXPECT_EQ(press->param2, 0);
}

TEST_F(KeysTest, TheHotelViewFrameIsKeptInParameter274) {
  Start();
  sim->SetRecord(0x8010, kParamOwnFlags2, "2");
  for (const auto& [on, text] : {std::pair{true, "102"}, std::pair{false, "2"}}) {
    ASSERT_TRUE(SendHotelView(link, on));
    const auto frame = sim->WaitForFrame(
        [&](const pbxsim::Frame& f) { return f.code == code::kHotelView && f.param1 == on; }, 2s);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->subject, 0x8010);
    // A read after the frame sees what it left.
    EXPECT_EQ(link.ReadParameter(0x8010, kParamOwnFlags2).value_or(""), std::string(text) + '\0');
  }
}

}  // namespace
}  // namespace zy::test
