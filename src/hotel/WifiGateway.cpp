/*
 * Runs the hotspot gateway's start-up check and its account creation over the HTTP client, and
 * keeps the workers that run start-ups away from the caller's thread. Startup sets the state to 0,
 * checks the gateway and fetches and parses the plans; only then, under the mutex and only if it
 * was not aborted, does it publish the list and the mode. StartAsync flags the older workers to
 * abort, joins the ones that have finished and starts a new one; Shutdown flags them all and joins
 * them. CreateAccount picks a plan from the current list, deletes the room's old account, adds a
 * new one and takes it back when its credentials don't fit the room's record.
 */
#include "hotel/WifiGateway.h"

#include <cstdio>

#include "base/DebugTrace.h"

namespace zy {

namespace {

constexpr int kFirstPlanChargeCode = 90;

// The failing answer's HTTP status is used when there is one; when the status is 0, the
// transport's error code is given instead.
long DetailOf(const HttpResult& r) {
  if (r.status != 0) return r.status;
  return r.transportError;
}

}  // namespace

std::string WifiErrorText(const WifiAccount& account, Language language) {
  char code[16];
  char detail[32];
  // The code is always -1, which "%04d" writes as "-001"; only the detail varies, so a detail of
  // 404 gives the values "-001" and "404".
  std::snprintf(code, sizeof code, "%04d", -1);
  std::snprintf(detail, sizeof detail, "%ld", account.detail);
  return LoadFormatted(kStrWifiError, {code, detail}, language);
}

WifiGateway::WifiGateway(HttpClient& http) : http_(http) {}

WifiGateway::~WifiGateway() { Shutdown(); }

void WifiGateway::SetTimeouts(const HttpTimeouts& timeouts) {
  std::lock_guard lock(mutex_);
  timeouts_ = timeouts;
}

HttpTimeouts WifiGateway::Timeouts() const {
  std::lock_guard lock(mutex_);
  return timeouts_;
}

int WifiGateway::RunStartup(const WifiConfig& config) { return Startup(config, shutdownAbort_); }

int WifiGateway::Startup(const WifiConfig& config, const std::atomic<bool>& abort) {
  {
    std::lock_guard lock(mutex_);
    // A start-up that was told to abort returns before it touches the state, so it leaves nothing
    // behind.
    if (abort) return kWifiOff;
    // The state stays 0 for the whole check, so Offered() is false until new plans have been
    // published.
    state_ = kWifiOff;
  }
  if (config.mode == kWifiOff) return kWifiOff;
  // The abort flag goes to the connection, so Shutdown or a newer start-up can cut a request
  // short.
  const auto connection = http_.Open(config.Endpoint(), Timeouts(), &abort);
  const HttpResult check =
      connection->Get(SubstituteTemplate(kWifiCheckTemplate, {config.password}),
                      MaskedPath(kWifiCheckTemplate, {config.password}));
  if (!check.ok || !AnswerOk(check.body)) {
    DebugTrace("WiFi: the gateway did not pass its check; the service stays off");
    return kWifiOff;
  }
  const HttpResult list = connection->Get(SubstituteTemplate(kWifiPlansTemplate, {config.password}),
                                          MaskedPath(kWifiPlansTemplate, {config.password}));
  if (!list.ok || !AnswerOk(list.body)) {
    DebugTrace("WiFi: the gateway gave no plan list; the service stays off");
    return kWifiOff;
  }
  std::vector<CPrototypeEntry> plans = ParsePlans(list.body);
  // Counted here because the vector is moved into the list below.
  const size_t count = plans.size();
  {
    std::lock_guard lock(mutex_);
    // Checked again after the slow requests: a start-up aborted while it waited must not replace
    // the plans or the state that its successor sets.
    if (abort) return kWifiOff;
    plans_.Replace(std::move(plans));
    state_ = config.mode;
  }
  DebugTrace("WiFi: " + std::to_string(count) + " plans loaded");
  return config.mode;
}

void WifiGateway::ReapFinished() {
  std::vector<Worker> ended;
  {
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      // Only finished workers are taken. They are joined after the mutex is released, because each
      // worker locks the mutex as its last step.
      if (it->finished->load()) {
        ended.push_back(std::move(*it));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Worker& w : ended) w.thread.join();
}

void WifiGateway::StartAsync(const WifiConfig& config, std::function<void(int state)> done) {
  std::lock_guard start(startMutex_);
  {
    std::lock_guard lock(mutex_);
    if (shutDown_) return;
    // Older start-ups are only flagged, never joined here, so this call doesn't wait on a gateway
    // request.
    for (Worker& w : workers_) w.abort->store(true);
  }
  ReapFinished();
  Worker w;
  w.abort = std::make_shared<std::atomic<bool>>(false);
  w.finished = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(mutex_);
    // Counted before the thread exists, so WaitIdle can't see zero between the thread's launch and
    // its first step.
    ++active_;
  }
  w.thread =
      std::thread([this, config, done = std::move(done), abort = w.abort, finished = w.finished] {
        const int state = Startup(config, *abort);
        // An aborted start-up's result no longer counts, so done is not called for it.
        if (!*abort && done) done(state);
        {
          std::lock_guard lock(mutex_);
          --active_;
          // Marked finished under the same lock that lowers active_, so ReapFinished never joins a
          // worker that is still counted as active.
          finished->store(true);
        }
        idle_.notify_all();
      });
  std::lock_guard lock(mutex_);
  workers_.push_back(std::move(w));
}

void WifiGateway::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return active_ == 0; });
}

void WifiGateway::Shutdown() {
  std::lock_guard start(startMutex_);
  std::vector<Worker> all;
  {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    // shutdownAbort_ is also the abort flag of RunStartup and CreateAccount, so their requests end
    // as well.
    shutdownAbort_ = true;
    for (Worker& w : workers_) w.abort->store(true);
    all = std::move(workers_);
    workers_.clear();
  }
  for (Worker& w : all) w.thread.join();
}

bool WifiGateway::Busy() const {
  std::lock_guard lock(mutex_);
  return active_ > 0;
}

WifiAccount WifiGateway::CreateAccount(const WifiConfig& config, std::string_view room,
                                       int32_t planId) {
  WifiAccount account;
  account.user = std::string(room);
  if (config.mode == kWifiOff) return account;
  const CPrototypeInfo::Snapshot list = plans_.Take();
  if (list.plans.empty()) return account;
  // The last plan is the default: with plans A, B and C and an id that none of them has, C at
  // index 2 is used, giving charge code 92.
  size_t index = list.plans.size() - 1;
  for (size_t i = 0; i < list.plans.size(); ++i) {
    if (list.plans[i].id == planId) {
      index = i;
      break;
    }
  }
  account.plan = list.plans[index];
  account.planIndex = static_cast<int>(index);

  const auto connection = http_.Open(config.Endpoint(), Timeouts(), &shutdownAbort_);
  // Kept as a named list so the same values serve the first delete and the delete that takes the
  // account back below.
  const std::initializer_list<std::string_view> deleteValues = {config.password, room};
  (void)connection->Get(SubstituteTemplate(kWifiDeleteTemplate, deleteValues),
                        MaskedPath(kWifiDeleteTemplate, deleteValues));
  const std::initializer_list<std::string_view> addValues = {config.password, kWifiCreator,
                                                             account.plan.name, room};
  const HttpResult added = connection->Get(SubstituteTemplate(kWifiAddTemplate, addValues),
                                           MaskedPath(kWifiAddTemplate, addValues));
  // Set before the checks, so a failure after an answer keeps its HTTP status (for example 200
  // when the body holds no password); only success resets it to 0.
  account.detail = DetailOf(added);
  if (!added.ok) return account;
  std::optional<std::string> password = ParseAccountPassword(added.body);
  if (!password) {
    DebugTrace("WiFi: the gateway made no account for room " + account.user);
    return account;
  }
  if (!CredentialsFit(room, *password, kFirstPlanChargeCode + account.planIndex)) {
    // An account the room cannot keep is taken back.
    DebugTrace("WiFi: the password of room " + account.user + " does not fit the room's record");
    (void)connection->Get(SubstituteTemplate(kWifiDeleteTemplate, deleteValues),
                          MaskedPath(kWifiDeleteTemplate, deleteValues));
    return account;
  }
  account.password = std::move(*password);
  account.ok = true;
  account.detail = 0;
  return account;
}

}  // namespace zy
