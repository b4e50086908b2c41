// Fixture: the phone's link client connected to an in-process simulator on
// loopback, with a short injected reply time-out.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "link/LinkClient.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"

namespace zy::test {

using namespace std::chrono_literals;

// Records the link's events; waits for them with a bound.
class RecordingLinkEvents : public LinkEventSink {
 public:
  void Post(LinkEvent event) override {
    Push([&] {
      std::visit(
          Overloaded{
              [&](LinkErrorEvent& e) { errors.emplace_back(e.stringId, e.code); },
              [&](DisplayEvent& e) { displays.push_back(std::move(e.payload)); },
              [&](StatusEvent& e) { statuses.emplace_back(e.subject, std::move(e.payload)); },
              [&](MediaEvent& e) { media.push_back(e.command); },
              [&](DialRequestEvent& e) { dials.push_back(std::move(e.number)); },
              [](ParameterReadEvent&) {}, [](OwnerCallEvent&) {}, [](AudioStatusEvent&) {},
              [&](KeyLabelEvent& e) { labels.push_back(std::move(e)); },
              [&](QueueEvent& e) { queue.push_back(std::move(e)); }},
          event);
    });
  }

  template <class Pred>
  bool WaitFor(Pred pred, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, timeout, pred);
  }

  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::pair<int, int64_t>> errors;
  std::vector<std::vector<uint8_t>> displays;
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> statuses;
  std::vector<uint16_t> media;
  std::vector<std::string> dials;
  std::vector<KeyLabelEvent> labels;
  std::vector<QueueEvent> queue;

 private:
  template <class F>
  void Push(F f) {
    {
      std::lock_guard lock(mutex);
      f();
    }
    cv.notify_all();
  }
};

// Starts the simulator on `scenario` and connects `link` to it. Call it
// under ASSERT_NO_FATAL_FAILURE.
inline void StartSimAndConnect(std::unique_ptr<pbxsim::Simulator>& sim, pbxsim::Scenario scenario,
                               LinkClient& link, std::chrono::milliseconds replyTimeout) {
  sim = std::make_unique<pbxsim::Simulator>(std::move(scenario));
  ASSERT_TRUE(sim->Start(0));
  link.SetReplyTimeout(replyTimeout);
  link.SetPbxAddress("127.0.0.1", sim->Port());
  ASSERT_TRUE(link.OpenLink()) << link.LastErrorStringId();
  ASSERT_TRUE(sim->WaitForClient(5s));
}

// The same, then logs in with `params` and loads `model` (with the load
// steps attached to it before): the first steps of every test of a
// logged-in window. Call it under ASSERT_NO_FATAL_FAILURE.
inline void StartSimAndLogIn(std::unique_ptr<pbxsim::Simulator>& sim, pbxsim::Scenario scenario,
                             LinkClient& link, const LoginParams& params, SessionFlags& flags,
                             PbxModel& model, std::chrono::milliseconds replyTimeout) {
  ASSERT_NO_FATAL_FAILURE(StartSimAndConnect(sim, std::move(scenario), link, replyTimeout));
  ASSERT_TRUE(zy::Login(link, params, flags).ok);
  ASSERT_TRUE(LoadModel(link, model, true));
}

class SimLinkTest : public ::testing::Test {
 protected:
  // Starts the simulator with `scenario` and connects the link to it.
  void StartWith(pbxsim::Scenario scenario = {}, std::chrono::milliseconds replyTimeout = 2000ms) {
    StartSimAndConnect(sim, std::move(scenario), link, replyTimeout);
  }
  void SetUp() override {}
  void TearDown() override {
    link.Close();
    if (sim) sim->Stop();
  }

  // How many frames of `code` the simulator has received so far.
  size_t CountReceived(uint16_t code) const {
    size_t n = 0;
    for (const auto& f : sim->Received()) n += f.code == code;
    return n;
  }

  RecordingLinkEvents events;
  LinkClient link{&events};
  std::unique_ptr<pbxsim::Simulator> sim;
};

}  // namespace zy::test
