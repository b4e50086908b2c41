#include "hotel/WifiGateway.h"

#include <cstdio>

#include "base/DebugTrace.h"

namespace zy {

namespace {

constexpr int kFirstPlanChargeCode = 90;

long DetailOf(const HttpResult& r) {
  if (r.status != 0) return r.status;
  return r.transportError;
}

}  // namespace

std::string WifiErrorText(const WifiAccount& account, Language language) {
  char code[16];
  char detail[32];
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

int WifiGateway::RunStartup(const WifiConfig& config) {
  state_ = kWifiOff;
  if (config.mode == kWifiOff) return kWifiOff;
  const auto connection = http_.Open(config.Endpoint(), Timeouts(), &abort_);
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
  if (abort_) return kWifiOff;
  std::vector<CPrototypeEntry> plans = ParsePlans(list.body);
  DebugTrace("WiFi: " + std::to_string(plans.size()) + " plans loaded");
  plans_.Replace(std::move(plans));
  state_ = config.mode;
  return config.mode;
}

void WifiGateway::Join() {
  if (!worker_.joinable()) return;
  abort_ = true;
  worker_.join();
  abort_ = false;
}

void WifiGateway::StartAsync(const WifiConfig& config, std::function<void(int state)> done) {
  std::lock_guard start(startMutex_);
  {
    std::lock_guard lock(mutex_);
    if (shutDown_) return;
  }
  Join();
  {
    std::lock_guard lock(mutex_);
    running_ = true;
  }
  worker_ = std::thread([this, config, done = std::move(done)] {
    const int state = RunStartup(config);
    if (!abort_ && done) done(state);
    {
      std::lock_guard lock(mutex_);
      running_ = false;
    }
    idle_.notify_all();
  });
}

void WifiGateway::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !running_; });
}

void WifiGateway::Shutdown() {
  std::lock_guard start(startMutex_);
  {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
  }
  shutdownAbort_ = true;
  Join();
  abort_ = true;  // nothing starts again
}

bool WifiGateway::Busy() const {
  std::lock_guard lock(mutex_);
  return running_;
}

WifiAccount WifiGateway::CreateAccount(const WifiConfig& config, std::string_view room,
                                       int32_t planId) {
  WifiAccount account;
  account.user = std::string(room);
  if (config.mode == kWifiOff) return account;
  const CPrototypeInfo::Snapshot list = plans_.Take();
  if (list.plans.empty()) return account;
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
  const std::initializer_list<std::string_view> deleteValues = {config.password, room};
  (void)connection->Get(SubstituteTemplate(kWifiDeleteTemplate, deleteValues),
                        MaskedPath(kWifiDeleteTemplate, deleteValues));
  const std::initializer_list<std::string_view> addValues = {config.password, kWifiCreator,
                                                             account.plan.name, room};
  const HttpResult added = connection->Get(SubstituteTemplate(kWifiAddTemplate, addValues),
                                           MaskedPath(kWifiAddTemplate, addValues));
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
