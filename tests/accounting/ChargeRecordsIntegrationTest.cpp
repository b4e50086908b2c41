// Charge queries against the simulated PBX: the records reach the
// container through the dispatcher, are costed, cleared on the PBX when
// asked, survive a failed request, and are written to the documentation
// file only when its place can be written.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "accounting/ChargeData.h"
#include "accounting/ChargeDocumentation.h"
#include "accounting/ChargeInfo.h"
#include "base/DebugTrace.h"
#include "link/FrameBuilders.h"
#include "model/ExtInfo.h"
#include "phone/Session.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

// The single day that every seeded record carries; the documentation file prints it as 14/12/26
// 10:00:00.
const pbxsim::ChargeTime kDay{2026, 12, 14, 10, 0, 0};

class ChargeRecordsTest : public SimLinkTest {
 protected:
  // Extensions 200 (operator, 0x10), 201 (0x11), 202 (0x12); `grants` for
  // the login of 201.
  void Start(bool operatorLogin, bool privileged = false) {
    // Four records are seeded. Owner 0x0011 gets an external call (low code byte 8) and an
    // internal call (7). Owner 0x0012 gets a credit on account code 7 (53) and an incoming '<'
    // call on code 9 (8). The expected owner strings depend on each owner's records coming back in
    // this seeding order.
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.name = "Reception";
    op.grants.operatorFlag = true;
    auto& desk = s.AddExtension(0x0011, "201");
    desk.password = "1";
    desk.name = "Bar";
    desk.grants.operatorFlag = operatorLogin;
    desk.grants.privileged = privileged;
    auto& other = s.AddExtension(0x0012, "202");
    other.password = "1";
    other.name = "Spa";
    s.AddCharge(pbxsim::ExternalCharge(0x0011, kDay, "0212345", 60, 70, 2, 7));
    s.AddCharge(pbxsim::InternalCharge(0x0011, kDay, "202", 30, 40));
    s.AddCharge(pbxsim::ChargeOrCredit(0x0012, kDay, true, "202", 1250, 7));
    s.AddCharge(pbxsim::ExternalCharge(0x0012, kDay, "<0612", 10, 15, 0, 9));
    // Registration runs only while the handler set is not sealed. The per-case loop calls Start
    // again in the same test, and this guard skips registration on that repeat.
    if (!link.Handlers().Sealed()) {
      ASSERT_TRUE(RegisterChargeHandlers(link, info, charging, extensions));
    }
    StartWith(std::move(s), 300ms);
    SessionFlags flags;
    LoginParams p;
    p.extension = "201";
    p.password = "1";
    // The session logs in as 201, so the operator and privileged grants passed to Start are those
    // of the session's own extension.
    ASSERT_TRUE(Login(link, p, flags).ok);
    ASSERT_TRUE(extensions.Load(link));
    ChargeSettings settings;
    // Pulse charging at unit price 1000 means an external call of 2 pulses costs 2 × 1000 = 2000.
    // The file shows that as 0.2000.
    settings.pulseCharging = true;
    settings.unitPrice = 1000;
    // The costing state is installed after login and the extension load but before any query.
    // Records arriving in later queries therefore find it in place.
    charging.Apply(std::make_shared<const ChargeState>(settings, TariffTable{}));
  }

  // The records gathered so far are returned even when the request fails. The success flag is
  // written only when a pointer is given.
  std::vector<CChargeEntry> Query(ChargeMode mode, std::vector<uint16_t> items, bool clear,
                                  bool* ok = nullptr) {
    std::vector<CChargeEntry> records;
    const bool done = RequestChargeRecords(link, info, mode, items, clear, records).ok;
    if (ok) *ok = done;
    return records;
  }

  // Each record becomes "owner:low code byte " in decimal, so a whole result compares as one
  // string. For example, owner 0x0012 with low byte 53 gives "18:53 ".
  static std::string Owners(const std::vector<CChargeEntry>& v) {
    std::string s;
    for (const auto& r : v)
      s += std::to_string(r.ownerId) + ":" + std::to_string(r.recordCode & 0xFF) + " ";
    return s;
  }

  // info is the container the requests fill, and its Mode, Size and Dropped are checked. charging
  // holds the costing state, and extensions supplies the names written to the documentation file.
  CChargeInfo info;
  CChargeData charging;
  CExtInfo extensions;
};

TEST_F(ChargeRecordsTest, PerExtensionAndPerCodeInArrivalOrder) {
  Start(true);
  bool ok = false;
  // Items are answered in the order asked, 0x0012 before 0x0011, and each owner's records keep the
  // PBX's order.
  auto v = Query(ChargeMode::kPerExtension, {0x0012, 0x0011}, false, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Owners(v), "18:53 18:8 17:8 17:7 ");
  EXPECT_EQ(v[0].amount, -1250);
  EXPECT_EQ(v[2].pulses, 2u);
  EXPECT_EQ(v[2].cost, 2000) << "costed on arrival from the pulses";
  EXPECT_EQ(v[3].cost, 0) << "an internal call is costed too";
  // The credit carries an amount rather than pulses, so its cost stays at the not-computed marker.
  EXPECT_EQ(v[0].cost, kCostNotComputed);
  // The next-to-last frame is the request for 0x0012 with param2 1 for a non-clearing query; the
  // clearing test sees 3.
  const auto frames = sim->Received();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[frames.size() - 2].code, 0xFE16);
  EXPECT_EQ(frames[frames.size() - 2].subject, 0x0012);
  EXPECT_EQ(frames[frames.size() - 2].param2, 1);

  // Account code 7 selects the external call of 0x0011 and the credit of 0x0012 across both
  // owners. The incoming call on code 9 and the internal call without a code are left out.
  v = Query(ChargeMode::kPerAccountCode, {7}, false, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Owners(v), "17:8 18:53 ");
  EXPECT_EQ(info.Mode(), ChargeMode::kPerAccountCode);
  EXPECT_EQ(sim->Received().back().code, 0xFE17);
  // Neither query asked for clearing, so all four records are still on the PBX.
  EXPECT_EQ(sim->Charges().size(), 4u) << "nothing cleared";
}

TEST_F(ChargeRecordsTest, PerCodeKeepsOnlyTheOwnRecordsOfAPlainExtension) {
  const struct {
    bool operatorLogin;
    bool privileged;
    const char* owners;
  } cases[] = {{false, false, "17:8 "}, {true, false, "17:8 18:53 "}, {false, true, "17:8 18:53 "}};
  // Only a login that is neither operator nor privileged loses 0x0012's credit from the per-code
  // query.
  for (const auto& c : cases) {
    Start(c.operatorLogin, c.privileged);
    EXPECT_EQ(Owners(Query(ChargeMode::kPerAccountCode, {7}, false)), c.owners)
        << c.operatorLogin << c.privileged;
    // Per extension the rule does not apply.
    EXPECT_EQ(Owners(Query(ChargeMode::kPerExtension, {0x0012}, false)), "18:53 18:8 ");
    // TearDown, Resume and Clear reset the link and the loaded extensions so the next case's Start
    // begins afresh. The test framework still calls TearDown once more after the body.
    TearDown();
    link.Resume();
    extensions.Clear();
  }
}

TEST_F(ChargeRecordsTest, ClearingRemovesWhatWasSentAndAFailedRequestKeepsIt) {
  Start(true);
  // The second request gets no answer: the first one's records, cleared on
  // the PBX, are still handed on.
  sim->SetChargeStallAfter(1);
  bool ok = true;
  // The simulator answers one charge request and leaves the next unanswered; the request for
  // 0x0011 clears, the one for 0x0012 stalls.
  const auto v = Query(ChargeMode::kPerExtension, {0x0011, 0x0012}, true, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Owners(v), "17:8 17:7 ");
  // The last frame the simulator received is the stalled second request, with param2 3 for a
  // clearing query.
  EXPECT_EQ(sim->Received().back().param2, 3);
  // Only 0x0012's two records remain on the PBX, because the stalled request cleared nothing.
  const auto left = sim->Charges();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].owner, 0x0012);
  // Once the stall is lifted, nothing of 0x0011 is left, and both records of 0x0012 are still
  // there.
  sim->SetChargeStallAfter(0);
  EXPECT_EQ(Owners(Query(ChargeMode::kPerExtension, {0x0011, 0x0012}, false)), "18:53 18:8 ");
}

TEST_F(ChargeRecordsTest, BadRecordsAreDroppedWithATraceAndTheirNeighboursKept) {
  Start(true);
  std::vector<std::string> traces;
  std::mutex m;
  auto old = SetDebugTraceSink([&](std::string_view l) {
    std::lock_guard lock(m);
    traces.emplace_back(l);
  });
  // Two bad records are placed before a valid charge: the short 0xFE34 record and a charge dated
  // 30 February. Each is dropped with one trace line, and the valid charge (code 52) still
  // arrives.
  pbxsim::ChargeRecord shortOne{0x0011, 0xFE34, {0, 26, 1, 1, 0, 0}};
  pbxsim::ChargeRecord badDate =
      pbxsim::ChargeOrCredit(0x0011, {2026, 2, 30, 0, 0, 0}, false, "201", 5, 0);
  sim->AddCharge(shortOne);
  sim->AddCharge(badDate);
  sim->AddCharge(pbxsim::ChargeOrCredit(0x0011, kDay, false, "201", 5, 0));
  // Dropped is a running count, so the test takes the difference instead of reading it absolutely.
  const auto before = info.Dropped();
  const auto v = Query(ChargeMode::kPerExtension, {0x0011}, false);
  // The previous sink is restored before checking, so later traces do not reach the captured
  // vector.
  SetDebugTraceSink(old);
  EXPECT_EQ(Owners(v), "17:8 17:7 17:52 ");
  EXPECT_EQ(info.Dropped() - before, 2u);
  // The sink may be called from another thread, so the vector is read under the same mutex.
  std::lock_guard lock(m);
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_NE(traces[0].find("FE34"), std::string::npos) << traces[0];
  EXPECT_NE(traces[1].find("date"), std::string::npos) << traces[1];
}

TEST_F(ChargeRecordsTest, OneQueryAtATime) {
  Start(true);
  // A second query waits for the first one's snapshot: each sees only its
  // own records.
  std::vector<CChargeEntry> a, b;
  // This thread asks for 0x0012 twenty times while the main thread asks for 0x0011. Any result
  // that differs from the owner's own records is kept in b or a, so both staying empty shows the
  // queries never mixed.
  std::thread other([&] {
    for (int i = 0; i < 20; ++i) {
      std::vector<CChargeEntry> r;
      (void)RequestChargeRecords(link, info, ChargeMode::kPerExtension,
                                 std::vector<uint16_t>{0x0012}, false, r);
      if (Owners(r) != "18:53 18:8 ") b = r;
    }
  });
  for (int i = 0; i < 20; ++i) {
    auto r = Query(ChargeMode::kPerExtension, {0x0011}, false);
    if (Owners(r) != "17:8 17:7 ") a = r;
  }
  other.join();
  EXPECT_TRUE(a.empty()) << Owners(a);
  EXPECT_TRUE(b.empty()) << Owners(b);
}

// In a child process: files may hold 1024 bytes; exits 0 when the write
// is reported as failed.
[[noreturn]] void WriteWithSmallFileLimit(const std::string& path,
                                          const std::vector<CChargeEntry>& records) {
  ::signal(SIGXFSZ, SIG_IGN);
  // The limit is 1024 bytes soft and hard. With SIGXFSZ ignored, a write past it fails with an
  // error instead of ending the process, so the result can be reported.
  const rlimit lim{1024, 1024};
  ::setrlimit(RLIMIT_FSIZE, &lim);
  CExtInfo none;
  // The exit code is 0 only for kWriteFailed, which the test then checks as the child's exit code.
  std::exit(
      WriteChargeDocumentation(path, records, none, -1) == ChargeFileResult::kWriteFailed ? 0 : 1);
}

class ChargeFileTest : public ChargeRecordsTest {
 protected:
  void SetUp() override {
    // The directory name carries the process id, so separate test processes do not share it.
    dir = std::filesystem::temp_directory_path() / ("zy-charge-doc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  // The base TearDown runs first, then the directory and everything in it is removed.
  void TearDown() override {
    ChargeRecordsTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir;
};

TEST_F(ChargeFileTest, DocumentationFileResults) {
  Start(true);
  const std::vector<uint16_t> both = {0x0011, 0x0012};
  const std::string good = (dir / "addebiti.txt").string();

  // A place that cannot be written: nothing is asked, nothing cleared.
  const size_t asked = CountReceived(0xFE16);
  EXPECT_EQ(SaveChargeDocumentation(link, info, ChargeMode::kPerExtension, both, true,
                                    (dir / "missing" / "x.txt").string(), extensions, -1),
            ChargeFileResult::kCannotOpen);
  // The request count is unchanged, which shows the unwritable path was found before any request
  // went out.
  EXPECT_EQ(CountReceived(0xFE16), asked);
  EXPECT_EQ(sim->Charges().size(), 4u);

  EXPECT_EQ(SaveChargeDocumentation(link, info, ChargeMode::kPerExtension, both, false, good,
                                    extensions, -1),
            ChargeFileResult::kOk);
  // The internal call's party appears with its name, 202-Spa, but the credit's party 202 does not.
  // The cost of 2000 appears as 0.2000, and the credit's amount of -1250 as -12,50.
  EXPECT_EQ(Read(good),
            "201-Bar;;1;0212345;;7;14/12/26 10:00:00;00:00:10;00:01:10;2;0.2000\n"
            "201-Bar;;;202-Spa;;;14/12/26 10:00:00;00:00:10;00:00:40;;\n"
            "202-Spa;;;202;;7;14/12/26 10:00:00;;;;-12,50\n"
            "202-Spa;;1;<0612;;9;14/12/26 10:00:00;00:00:05;00:00:15;;\n");
  // Saving also empties the container once the records are written.
  EXPECT_EQ(info.Size(), 0u) << "the container is emptied";
  // Any other file left in the directory would fail this check.
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    EXPECT_EQ(e.path().filename(), "addebiti.txt") << "no temporary left";
  }

  // A failed request after a clearing one: what was cleared is written, the
  // result says the request failed.
  sim->SetChargeStallAfter(1);
  // The first request clears 0x0011 and is answered, and the second stalls. The file is rewritten
  // with just those two cleared records, so they are not lost though gone from the PBX.
  EXPECT_EQ(SaveChargeDocumentation(link, info, ChargeMode::kPerExtension, both, true, good,
                                    extensions, -1),
            ChargeFileResult::kRequestFailed);
  EXPECT_EQ(Read(good),
            "201-Bar;;1;0212345;;7;14/12/26 10:00:00;00:00:10;00:01:10;2;0.2000\n"
            "201-Bar;;;202-Spa;;;14/12/26 10:00:00;00:00:10;00:00:40;;\n");
  // Without clearing a failed request leaves the old file alone.
  sim->SetChargeStallAfter(0);
  // The simulator now answers nothing, so even the first request fails.
  sim->SetSilent(true);
  EXPECT_EQ(SaveChargeDocumentation(link, info, ChargeMode::kPerExtension, both, false,
                                    (dir / "other.txt").string(), extensions, -1),
            ChargeFileResult::kRequestFailed);
  EXPECT_FALSE(std::filesystem::exists(dir / "other.txt"));
  // Nor does a clearing query whose first request fails: nothing was taken.
  const std::string before = Read(good);
  // The first request fails and nothing was cleared, so the earlier file content must stay byte
  // for byte.
  EXPECT_EQ(SaveChargeDocumentation(link, info, ChargeMode::kPerExtension, both, true, good,
                                    extensions, -1),
            ChargeFileResult::kRequestFailed);
  EXPECT_EQ(Read(good), before);
}

TEST_F(ChargeFileTest, AFullDiskLeavesTheOldFileWhole) {
  // The child process may write only a few bytes: the write fails, the
  // target keeps its old content and no temporary is left.
  const auto target = dir / "doc.txt";
  { std::ofstream(target) << "old\n"; }
  // Writing 2000 internal-call records produces well over the child's 1024-byte limit.
  std::vector<CChargeEntry> many(2000);
  for (auto& r : many) r.recordCode = kChargeInternalCall;
  // The writer runs in a child process, so the file-size limit and the ignored signal never affect
  // this test process.
  EXPECT_EXIT(WriteWithSmallFileLimit(target.string(), many), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Read(target), "old\n");
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
  // A count of 1 means only the target exists and no temporary was left behind.
  EXPECT_EQ(files, 1u);
}

TEST_F(ChargeRecordsTest, FinishedCallsOfTheSimulatorAreCharged) {
  Start(true);
  // 201 calls 202, which answers; 201 hangs up.
  ASSERT_TRUE(SendKey(link, 'X'));
  ASSERT_TRUE(SendDigits(link, "202#"));
  ASSERT_TRUE(sim->WaitForCall(
      [](const pbxsim::CallInfo& c) { return c.state == pbxsim::CallState::kRingback; }, 5s));
  ASSERT_TRUE(sim->AnswerCall());
  ASSERT_TRUE(SendKey(link, '$'));
  ASSERT_TRUE(sim->WaitForCall(
      [](const pbxsim::CallInfo& c) { return c.state == pbxsim::CallState::kIdle; }, 5s));
  // The finished call adds a third record for 0x0011 after the two seeded ones. This query clears
  // all three, so the next one returns nothing.
  const auto v = Query(ChargeMode::kPerExtension, {0x0011}, true);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[2].recordCode, kChargeInternalCall);
  EXPECT_EQ(v[2].partyExtension, "202");
  EXPECT_TRUE(Query(ChargeMode::kPerExtension, {0x0011}, false).empty());
}

}  // namespace
}  // namespace zy::test
