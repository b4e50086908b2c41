// The simulator's queue generator and mailboxes through the phone's link:
// generated calls enter and leave the queue; a text message from the phone
// lands in the addressee's mailbox and lights the messages lamp, which goes
// out when the mailbox is empty again.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/FrameBuilders.h"
#include "operator/QueueInfo.h"
#include "phone/Session.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

class QueueMailboxTest : public SimLinkTest {
 protected:
  // The queue handlers go on the link before the simulator starts and the login runs, so the queue
  // events the tests wait for are collected in events and queue from the start.
  void SetUp() override {
    ASSERT_TRUE(RegisterQueueHandlers(link, queue, events));
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x8010, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    s.AddExtension(0x8011, "201").password = "1";
    StartWith(std::move(s));
    LoginParams p{"200", "1", 20002, 8};
    ASSERT_TRUE(Login(link, p, flags).ok);
  }

  SessionFlags flags;
  CQueueInfo queue;
};

TEST_F(QueueMailboxTest, GeneratedCallsEnterAndLeaveTheQueue) {
  // Two nonzero durations start the generated calls; the wait ends once at least one entry and one
  // exit have arrived.
  sim->SetQueueGenerator(std::chrono::milliseconds(40), std::chrono::milliseconds(100));
  ASSERT_TRUE(events.WaitFor([&] {
    const bool entered = std::any_of(events.queue.begin(), events.queue.end(),
                                     [](const QueueEvent& e) { return e.entered; });
    const bool left = std::any_of(events.queue.begin(), events.queue.end(),
                                  [](const QueueEvent& e) { return !e.entered; });
    return entered && left;
  }));
  // Zero durations stop the generator. The lock on events.mutex then guards events.queue while the
  // first event is read.
  sim->SetQueueGenerator(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
  std::lock_guard lock(events.mutex);
  const QueueEvent first = events.queue.front();
  EXPECT_TRUE(first.entered);
  EXPECT_FALSE(first.number.empty());
}

TEST_F(QueueMailboxTest, TextMessagesFillTheMailboxAndLightTheLamp) {
  // One message goes to the other extension and one to the logged-in extension itself.
  ASSERT_TRUE(SendTextMessage(link, 0x8011, "per te"));
  ASSERT_TRUE(SendTextMessage(link, 0x8010, "per me"));
  ASSERT_TRUE(events.WaitFor([&] { return !events.displays.empty(); }));
  // Waits up to five seconds until the simulator has seen frame 0xFE5E with param1 0x8010.
  ASSERT_TRUE(sim->WaitForFrame(
      [](const pbxsim::Frame& f) { return f.code == 0xFE5E && f.param1 == 0x8010; },
      std::chrono::seconds(5)));
  // The addressee's mailbox record begins with the sender's id as text, "8010\0". It also holds
  // the sender's number and the message, each NUL-terminated: 1 + 4 + 7 = 12 bytes.
  const auto other = sim->Record(0x8011, 0x3000);
  ASSERT_TRUE(other);
  const std::string value(other->begin(), other->end());
  EXPECT_EQ(value.substr(0, 5), std::string("8010\0", 5));
  EXPECT_NE(value.find(std::string("\0"
                                   "200\0"
                                   "per te\0",
                                   12)),
            std::string::npos);
  ASSERT_TRUE(sim->Record(0x8010, 0x3000));
  // The lamp is taken as lit once any display holds byte 0x41 followed by 17.
  EXPECT_TRUE(events.WaitFor([&] {
    for (const auto& d : events.displays) {
      for (size_t i = 0; i + 1 < d.size(); ++i) {
        if (d[i] == 0x41 && d[i + 1] == 17) return true;
      }
    }
    return false;
  }));
  // Deleting the own mailbox empties it. From then on only the latest display is searched for the
  // pair 0x40, 17.
  ASSERT_TRUE(link.DeleteParameter(0x8010, 0x3000, true));
  EXPECT_TRUE(events.WaitFor([&] {
    const auto& d = events.displays.back();
    for (size_t i = 0; i + 1 < d.size(); ++i) {
      if (d[i] == 0x40 && d[i + 1] == 17) return true;
    }
    return false;
  }));
  EXPECT_FALSE(sim->Record(0x8010, 0x3000));
}

}  // namespace
}  // namespace zy::test
