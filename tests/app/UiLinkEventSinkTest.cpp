// The link's events reach the window thread as posted calls: never run on
// the receive thread, in order, and dropped once the sink is gone.
#include <gtest/gtest.h>

#include <QThread>
#include <thread>

#include "app/UiLinkEventSink.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

TEST(LinkEventSinkTest, EventsRunOnTheWindowThreadInOrder) {
  test::TestApp();
  ui::UiLinkEventSink sink;
  std::vector<std::string> seen;
  bool offThread = false;
  auto onWindowThread = [&] { offThread |= QThread::currentThread() != qApp->thread(); };
  sink.SetHandler([&](LinkEvent event) {
    std::visit(
        Overloaded{[&](const DisplayEvent& e) {
                     onWindowThread();
                     seen.push_back("display " + std::string(e.payload.begin(), e.payload.end()));
                   },
                   [&](const LinkErrorEvent& e) {
                     onWindowThread();
                     seen.push_back("error " + std::to_string(e.stringId) + " " +
                                    std::to_string(e.code));
                   },
                   [&](const DialRequestEvent& e) {
                     onWindowThread();
                     seen.push_back("dial " + e.number);
                   },
                   [](const auto&) {}},  // others: ignored
        event);
  });

  std::thread receive([&] {
    std::vector<uint8_t> payload = {'h', 'i'};
    sink.Post(DisplayEvent{payload});
    payload[0] = 'X';  // the posted event holds its own copy
    sink.Post(DialRequestEvent{"101"});
    sink.Post(MediaEvent{1});  // not handled: ignored
    sink.Post(LinkErrorEvent{153, -1});
  });
  receive.join();
  EXPECT_TRUE(seen.empty()) << "nothing runs on the receive thread";
  ASSERT_TRUE(test::WaitUntil([&] { return seen.size() == 3; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"display hi", "dial 101", "error 153 -1"}));
  EXPECT_FALSE(offThread);
}

TEST(LinkEventSinkTest, QueuedEventsDieWithTheSink) {
  test::TestApp();
  int calls = 0;
  {
    ui::UiLinkEventSink sink;
    sink.SetHandler([&](LinkEvent) { ++calls; });
    sink.Post(LinkErrorEvent{275, 104});
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace zy
