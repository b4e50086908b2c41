/*
 * Drives CSmsInfo, which sends one text to a list of recipients through a sink, one attempt at a
 * time. Tick calls and the phone's busy and idle reports move it on, and when the list is done it
 * writes a semicolon-separated report and reports the path. A fake clock supplies both the
 * milliseconds the engine times attempts with and the wall time printed in the report, so every
 * timing comes from the test script. A table-driven suite replays event scripts and compares
 * sends, timer switches and report bytes. Single tests pin down retry spacing, a failed report
 * write, restarting a run and picking recipients by directory area.
 */
#include "messaging/SmsInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "directory/DirectoryCopy.h"

namespace zy {
namespace {

// 03/03/2026 09:05:00 UTC.
constexpr std::time_t kStart = 1772528700;

// Wall time follows the scripted milliseconds, so report timestamps are predictable. For example,
// ms 185000 gives kStart + 185 s, which is 09:08:05 UTC.
class FakeClock : public SmsClock {
 public:
  int64_t MonotonicMs() const override { return ms; }
  std::time_t Now() const override { return kStart + ms / 1000; }
  int64_t ms = 0;
};

// Records each callback in order. The value SendSms returns tells the engine whether the frame
// went out.
class RecordingSink : public SmsRunSink {
 public:
  // The engine switches its timer on when a run starts and off when it ends, giving {true, false}
  // for one full run.
  void SmsTimer(bool on) override { timer.push_back(on); }
  bool SendSms(std::string_view number, std::string_view text) override {
    sent.push_back(std::string(number) + "|" + std::string(text));
    return sendOk;
  }
  void RunFinished(const std::string& path, bool written) override {
    finished.push_back(path);
    reportWritten = written;
  }
  std::vector<bool> timer;
  std::vector<std::string> sent;
  std::vector<std::string> finished;
  bool reportWritten = false;
  bool sendOk = true;
};

// What happens to the engine, in order.
enum class Ev { Tick, BusyTick, Busy, Idle, LinkLost, Cancel };
struct Step {
  int64_t atMs;  // the clock when the event happens
  Ev event;
};

struct EngineCase {
  const char* what;
  std::vector<SmsRecipient> recipients;
  std::vector<Step> steps;
  std::vector<std::string> sent;  // number|text per attempt, in order
  // When false, the script must end with no report and no RunFinished call.
  bool finished;
  std::string report;  // expected bytes when finished
};

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SmsEngine : public testing::TestWithParam<EngineCase> {
 protected:
  void SetUp() override {
    // UTC makes the local-time formatting in the report match the UTC instant of kStart.
    setenv("TZ", "UTC", 1);
    tzset();
    // The folder name holds the pid and the test name, and the folder is cleared first, so a
    // leftover report cannot satisfy or break the existence checks.
    dir_ = std::filesystem::temp_directory_path() /
           ("zy-sms-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Run(CSmsInfo& info, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      // The clock is set before each event, so the engine reads the event's own time.
      clock_.ms = s.atMs;
      switch (s.event) {
        case Ev::Tick:
          // The remembered busy state is passed, so a tick while the phone is busy starts no
          // attempt.
          info.Tick(busy_);
          break;
        case Ev::BusyTick:
          info.Tick(true);
          break;
        case Ev::Busy:
          busy_ = true;
          info.PhoneBusy(true);
          break;
        case Ev::Idle:
          // Idle reports both the status change and PhoneIdle. Only an idle that follows a busy
          // phone during an attempt counts as delivery.
          busy_ = false;
          info.PhoneBusy(false);
          info.PhoneIdle();
          break;
        case Ev::LinkLost:
          // The phone hears of the lost link first, then its status byte
          // goes back to 0.
          info.LinkLost();
          busy_ = false;
          info.PhoneBusy(false);
          info.PhoneIdle();
          break;
        case Ev::Cancel:
          info.Cancel();
          break;
      }
    }
  }

  FakeClock clock_;
  RecordingSink sink_;
  bool busy_ = false;
  std::filesystem::path dir_;
};

// Ticks every 5 s from `from` to `to`, both included.
std::vector<Step> Ticks(int64_t from, int64_t to) {
  std::vector<Step> out;
  // Both ends are included, so Ticks(25000, 25000) gives a single tick.
  for (int64_t t = from; t <= to; t += 5000) out.push_back({t, Ev::Tick});
  return out;
}
std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::string kHead = "Report di invio del messaggio:\nCiao\n";

TEST_P(SmsEngine, RunsTheListAndReports) {
  const EngineCase& c = GetParam();
  CSmsInfo info(clock_, sink_);
  const std::string report = (dir_ / "Invio sms a - l -.log").string();
  info.StartRun(c.recipients, "Ciao", report);
  Run(info, c.steps);
  EXPECT_EQ(sink_.sent, c.sent) << c.what;
  // A finished run calls RunFinished once with the path, writes the file, stops running, and turns
  // the timer on then off.
  if (c.finished) {
    ASSERT_EQ(sink_.finished, std::vector<std::string>{report}) << c.what;
    EXPECT_TRUE(sink_.reportWritten);
    EXPECT_FALSE(info.Running());
    EXPECT_EQ(sink_.timer, (std::vector<bool>{true, false})) << c.what;
    EXPECT_EQ(ReadFile(report), c.report) << c.what;
  } else {
    EXPECT_TRUE(sink_.finished.empty()) << c.what;
    EXPECT_FALSE(std::filesystem::exists(report)) << c.what;
  }
}

// Notes on the cases. In the first, the 5 s tick sends, busy then idle delivers, and the 25 s tick
// ends the run with the attempt's time, 09:05. A busy phone blocks the ticks at 5 and 10 s, and
// the idle at 12 s delivers nothing because no attempt is running. A lost link at 8 s ends the
// attempt undelivered; the retry comes with the 70 s tick, and the report shows that last attempt,
// 09:06 (kStart + 70 s). Report lines follow list order even when B finishes before A. Cancel
// stops all further frames.
INSTANTIATE_TEST_SUITE_P(
    Table, SmsEngine,
    testing::Values(EngineCase{"carried out: busy after the frame, then idle",
                               {{"Rossi", "333"}},
                               Join({{{5000, Ev::Tick}, {6000, Ev::Busy}, {20000, Ev::Idle}},
                                     Ticks(25000, 25000)}),
                               {"333|Ciao"},
                               true,
                               kHead + "Invio sms a;Rossi;333;03/03/2026 09:05;positivo\n"},
                    EngineCase{
                        "no name: two semicolons",
                        {{"", "333"}},
                        {{5000, Ev::Tick}, {6000, Ev::Busy}, {7000, Ev::Idle}, {10000, Ev::Tick}},
                        {"333|Ciao"},
                        true,
                        kHead + "Invio sms a;;333;03/03/2026 09:05;positivo\n"},
                    EngineCase{"busy phone: nothing starts, the run resumes at the first idle tick",
                               {{"Rossi", "333"}},
                               {{0, Ev::Busy},
                                {5000, Ev::Tick},
                                {10000, Ev::Tick},
                                {12000, Ev::Idle},
                                {15000, Ev::Tick},
                                {16000, Ev::Busy},
                                {17000, Ev::Idle},
                                {20000, Ev::Tick}},
                               {"333|Ciao"},
                               true,
                               kHead + "Invio sms a;Rossi;333;03/03/2026 09:05;positivo\n"},
                    EngineCase{"never taken: three attempts 60 s apart, negativo",
                               {{"Rossi", "333"}},
                               Ticks(5000, 300000),
                               {"333|Ciao", "333|Ciao", "333|Ciao"},
                               true,
                               // Attempts at 5 s, 95 s (taken limit 35 s + 60 s) and
                               // 185 s: the last one at 09:08.
                               kHead + "Invio sms a;Rossi;333;03/03/2026 09:08;negativo\n"},
                    EngineCase{"lost link during the attempt: undelivered, retried",
                               {{"Rossi", "333"}},
                               Join({{{5000, Ev::Tick}, {6000, Ev::Busy}, {8000, Ev::LinkLost}},
                                     Ticks(10000, 65000),
                                     {{70000, Ev::Tick}, {71000, Ev::Busy}, {80000, Ev::Idle}},
                                     Ticks(85000, 85000)}),
                               {"333|Ciao", "333|Ciao"},
                               true,
                               kHead + "Invio sms a;Rossi;333;03/03/2026 09:06;positivo\n"},
                    EngineCase{"two recipients one after the other, list order",
                               {{"A", "1"}, {"B", "2"}},
                               {{5000, Ev::Tick},
                                {6000, Ev::Busy},
                                {7000, Ev::Idle},
                                {10000, Ev::Tick},
                                {11000, Ev::Busy},
                                {12000, Ev::Idle},
                                {15000, Ev::Tick}},
                               {"1|Ciao", "2|Ciao"},
                               true,
                               kHead + "Invio sms a;A;1;03/03/2026 09:05;positivo\n" +
                                   "Invio sms a;B;2;03/03/2026 09:05;positivo\n"},
                    EngineCase{"a refused recipient does not hold the next one",
                               {{"A", "1"}, {"B", "2"}},
                               Join({Ticks(5000, 35000),
                                     {{40000, Ev::Busy}, {41000, Ev::Idle}},
                                     Ticks(45000, 400000)}),
                               // A at 5 s, never taken, ends at 35 s when B goes out.
                               {"1|Ciao", "2|Ciao", "1|Ciao", "1|Ciao"},
                               true,
                               kHead + "Invio sms a;A;1;03/03/2026 09:08;negativo\n" +
                                   "Invio sms a;B;2;03/03/2026 09:05;positivo\n"},
                    EngineCase{"cancel: no more frames, no report",
                               {{"A", "1"}, {"B", "2"}},
                               Join({{{5000, Ev::Tick}, {6000, Ev::Cancel}}, Ticks(10000, 400000)}),
                               {"1|Ciao"},
                               false,
                               ""}),
    [](const testing::TestParamInfo<EngineCase>& info) { return std::to_string(info.index); });

// No busy report ever comes, so every attempt ends unanswered. There are three attempts, each at
// least 60 s after the previous one, and none is left afterwards.
TEST(SmsEngineRules, RetriesComeSixtySecondsOrMoreApartAndNeverWhileInProgress) {
  FakeClock clock;
  RecordingSink sink;
  CSmsInfo info(clock, sink);
  // This report path cannot be written. That does not matter here, since only the attempts are
  // checked.
  info.StartRun({{"A", "1"}}, "t", "/nonexistent-folder/r.log");
  std::vector<int64_t> sentAt;
  for (clock.ms = 0; clock.ms <= 400000; clock.ms += 5000) {
    const size_t before = sink.sent.size();
    info.Tick(false);
    if (sink.sent.size() != before) sentAt.push_back(clock.ms);
  }
  ASSERT_EQ(sentAt.size(), 3u);
  EXPECT_GE(sentAt[1] - sentAt[0], 60000);
  EXPECT_GE(sentAt[2] - sentAt[1], 60000);
  EXPECT_EQ(info.Entries().front().attemptsLeft, 0);
  EXPECT_FALSE(info.Entries().front().delivered);
}

TEST(SmsEngineRules, AReportThatCannotBeWrittenIsToldWithItsPath) {
  FakeClock clock;
  RecordingSink sink;
  CSmsInfo info(clock, sink);
  // The folder does not exist, so the write fails. The run still ends and hands over the path with
  // written false.
  const std::string path = "/nonexistent-folder/Invio sms a - x -.log";
  info.StartRun({{"A", "1"}}, "t", path);
  for (clock.ms = 0; clock.ms <= 400000; clock.ms += 5000) info.Tick(false);
  ASSERT_EQ(sink.finished, std::vector<std::string>{path});
  EXPECT_FALSE(sink.reportWritten);
  EXPECT_FALSE(info.Running());
}

TEST(SmsEngineRules, AnIdleWithoutABusyPhoneIsNoDelivery) {
  FakeClock clock;
  RecordingSink sink;
  CSmsInfo info(clock, sink);
  info.StartRun({{"A", "1"}}, "t", "/nonexistent-folder/r.log");
  clock.ms = 5000;
  info.Tick(false);
  // Idle right after the send, with no busy report before it, leaves the entry undelivered and
  // ends its attempt.
  info.PhoneIdle();
  EXPECT_FALSE(info.Entries().front().delivered);
  EXPECT_FALSE(info.Entries().front().inProgress);
}

TEST(SmsEngineRules, ANewRunEmptiesTheLastAndAnEmptyOneStartsNothing) {
  FakeClock clock;
  RecordingSink sink;
  CSmsInfo info(clock, sink);
  info.StartRun({{"A", "1"}, {"B", "2"}}, "t", "r.log");
  // Starting again replaces the list and the text of the unfinished first run.
  info.StartRun({{"C", "3"}}, "u", "s.log");
  ASSERT_EQ(info.Entries().size(), 1u);
  EXPECT_EQ(info.Entries().front().number, "3");
  EXPECT_EQ(info.Text(), "u");
  info.StartRun({}, "v", "t.log");
  EXPECT_FALSE(info.Running());
  EXPECT_TRUE(info.Entries().empty());
  // Each restart turns the timer off and on again. The empty run only turns it off and leaves the
  // engine stopped.
  EXPECT_EQ(sink.timer, (std::vector<bool>{true, false, true, false}));
}

TEST(SmsAreaRun, TheThirdAreaTakesTheEntriesOfAreaTwoInDirectoryOrder) {
  // The last field is the area number. Entries 1 and 3 are in area 2 and are kept in directory
  // order, while "Due" is in area 1 and is left out.
  std::vector<CDirEntry> entries = {
      {1, kRoutingDefault, "Uno", "111", 2},
      {2, kRoutingDefault, "Due", "222", 1},
      {3, kRoutingDefault, "Tre \"x\"", "+39 3", 2},
  };
  const DirectorySnapshot dir(DirectoryKind::kSystem, true, 3, "*", entries);
  EXPECT_EQ(AreaRecipients(dir, 2),
            (std::vector<SmsRecipient>{{"Uno", "111"}, {"Tre \"x\"", "+39 3"}}));
  EXPECT_TRUE(AreaRecipients(dir, 5).empty());
  // The path joins the folder with a file name that carries the area number.
  EXPECT_EQ(AreaReportPath("/d", 2), "/d/Invio sms a area - 2 -.log");
}

}  // namespace
}  // namespace zy
