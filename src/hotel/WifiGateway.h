// The WiFi service of the hotspot gateway: the WiFi state (the active mode,
// 0 until a start-up check succeeds), the plan list, the start-up check
// (gateway status, then the plans) and the creation of a guest account
// (delete any old account of the room, then add one on a plan).
//
// Each sequence uses one connection to the gateway. The window never waits
// on the gateway: StartAsync runs the start-up on the service's own worker
// (one at a time; a newer start-up replaces one in progress) and is called
// after the login's model load, when the phone window starts and after a
// reconnection; Shutdown aborts it. Account creation blocks its caller: the
// check-in dialog runs it on a worker of its own under the wait cursor.
//
// Threading: every method may be called from any thread. The settings are
// read by the callers (ReadWifiConfig, where the store may be read) and
// handed in. State(), Plans() and CreateAccount() may run while a start-up
// is in progress; the plan list is replaced whole when a start-up succeeds
// and kept as it was when one fails.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/HttpClient.h"
#include "base/StringTable.h"
#include "hotel/PrototypeInfo.h"
#include "hotel/WifiRequests.h"

namespace zy {

// The result of one account creation.
struct [[nodiscard]] WifiAccount {
  bool ok = false;
  std::string user;      // the room's number text
  std::string password;  // without its line end
  // The plan used and its index in the list (the charge code is 90 + index).
  CPrototypeEntry plan;
  int planIndex = -1;
  // Why it failed: the HTTP status of the failing answer, else the transport's
  // error code, else 0.
  long detail = 0;
};

// The check-in dialog's text of a failed creation: "Errore %04d-%ld" with
// code -1 and the detail (Windows-1252).
std::string WifiErrorText(const WifiAccount& account, Language language = Language::Italian);

class WifiGateway {
 public:
  explicit WifiGateway(HttpClient& http);
  // Aborts and joins a start-up in progress.
  ~WifiGateway();
  WifiGateway(const WifiGateway&) = delete;
  WifiGateway& operator=(const WifiGateway&) = delete;

  // Time-outs of every request from now on (tests make them short).
  void SetTimeouts(const HttpTimeouts& timeouts);

  // The start-up check, on the calling thread: state 0; nothing more when
  // the mode is 0; check the gateway, get the plans, replace the list, set
  // the state to the mode. Returns the new state. Never throws or shows.
  int RunStartup(const WifiConfig& config);
  // The same on a worker; a start-up in progress is told to abort and left
  // to end by itself (the caller never waits for it), and leaves nothing.
  // `done` runs on the worker with the new state (not when aborted).
  void StartAsync(const WifiConfig& config, std::function<void(int state)> done = {});
  // Waits until no start-up runs (aborted ones included).
  void WaitIdle();
  // Aborts a start-up in progress and refuses new ones (process end).
  void Shutdown();
  bool Busy() const;

  // The active mode: 0, 1 or 2.
  int State() const { return state_.load(); }
  // The plans as they are now (a copy).
  CPrototypeInfo::Snapshot Plans() const { return plans_.Take(); }
  // Whether check-in offers plans: state not 0 and plans loaded.
  bool Offered() const { return State() != kWifiOff && plans_.Loaded(); }
  // Empties the plan list (process end).
  void ClearPlans() { plans_.Clear(); }

  // Creates the account of room `room` on plan `planId` (when no plan has
  // that id, the last plan of the list; none when the list is empty), on the
  // calling thread. The password must be neither empty nor too long for
  // parameter 1073 with the plan's charge code.
  WifiAccount CreateAccount(const WifiConfig& config, std::string_view room, int32_t planId);

 private:
  // One start-up on the worker: its own abort flag, and whether it ended.
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> abort;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  int Startup(const WifiConfig& config, const std::atomic<bool>& abort);
  // Joins the workers that have ended (at once: they have).
  void ReapFinished();
  HttpTimeouts Timeouts() const;

  HttpClient& http_;
  CPrototypeInfo plans_;
  std::atomic<int> state_{kWifiOff};
  // Guards the fields below, and the plans and state a start-up leaves:
  // an aborted start-up leaves nothing.
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  HttpTimeouts timeouts_;
  // The newest worker last; older ones were aborted and are ending.
  std::vector<Worker> workers_;
  int active_ = 0;
  bool shutDown_ = false;
  // Serialises StartAsync and Shutdown (the login's worker and the window
  // thread may both start a check).
  std::mutex startMutex_;
  // Ends account creations and synchronous start-ups at shutdown.
  std::atomic<bool> shutdownAbort_{false};
};

}  // namespace zy
