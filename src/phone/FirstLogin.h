// The first login from the login dialog: start the missed-call manager
// (the call handler's database), store the typed extension and password,
// resolve the PBX address, connect (asking the user whether to retry), log
// in and load the object model. A failed login stops the manager again.
//
// Threading: the owner thread (the window thread) calls every method; the
// user is asked and told through the callbacks, on the owner thread. Run does
// the link's part on the calling thread; Start hands it to a worker thread
// (SessionWorker.h) and returns at once, and Cancel ends it from the owner.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/SettingsStore.h"
#include "base/StringTable.h"
#include "link/LinkClient.h"
#include "phone/MissedCallManager.h"
#include "phone/Session.h"
#include "phone/SessionWorker.h"

namespace zy {

// What one run of the program holds from the login on.
struct AppSession {
  StartupSettings settings;
  PbxModel model;
  SessionFlags flags;
  // The user gave up the connection loop: the next attempt starts afresh.
  bool linkNeedsReset = false;
  // The PBX address has been resolved and handed to the link.
  bool addressResolved = false;
  // The call handler's database; none: the cooperation is off.
  MissedCallManager* missedCalls = nullptr;
  // Whether the missed-call manager is active (the database answered at the
  // last "Entra...").
  bool MissedCallsActive() const { return missedCalls && missedCalls->Active(); }
};

// A message for the user, as Windows-1252 text in the language in use; shown
// modally with the error icon.
using ShowMessageFn = std::function<void(const std::string& text)>;

// The PBX address in dotted form: the "Ip Address" setting in direct mode.
// Nothing in dial-up mode (there is no remote-access service on this
// platform) or without an address; the caller then shows message 160.
std::optional<std::string> ResolvePbxAddress(const StartupSettings& settings);

// The login of the stored extension with the stored connection settings.
LoginParams LoginParamsOf(const StartupSettings& settings);

// The connection error after a request went unanswered: the link's recorded
// failure (153, 157, 164, 275 with its code), the time-out of a silent PBX
// (61810), else message 160.
std::string ConnectionErrorText(const LinkClient& link, Language language);

class CFirstLogin {
 public:
  // `post` queues a call to the owner thread (see SessionWorker); only
  // Start needs it.
  CFirstLogin(SettingsStore& store, LinkClient& link, AppSession& session,
              SessionWorker::Post post = {})
      : store_(store), link_(link), session_(session), worker_(link, std::move(post)) {}

  // How a plain message (no icon, OK) is shown: the refusals of the start
  // steps that the user fixes in the settings. Without one they go to the
  // `show` of the run.
  void SetPlainMessage(ShowMessageFn plain) { plain_ = std::move(plain); }

  // Runs the login with the typed texts (Windows-1252). True when the
  // session is up and the model is loaded; false when the dialog stays open
  // (the reason has been shown).
  [[nodiscard]] bool Run(const std::string& extension, const std::string& password,
                         const LinkClient::RetryDecision& askRetry, const ShowMessageFn& show,
                         Language language);

  // The same login without blocking the owner thread: the typed texts are
  // stored and the address resolved at once, then the connection, the login
  // and the model load run on the worker. `done(ok)` runs on the owner
  // thread when they end, after the reason of a failure has been shown.
  // False when the login ended at once (the reason has been shown) and
  // `done` will not run.
  [[nodiscard]] bool Start(const std::string& extension, const std::string& password,
                           LinkClient::RetryDecision askRetry, ShowMessageFn show,
                           Language language, std::function<void(bool ok)> done);
  // Gives up the login that Start began: the request or the connection
  // attempt in progress ends at once, the link is closed, nothing is shown
  // and `done` does not run.
  void Cancel();
  bool Running() const { return worker_.Running(); }

  // The charge step: it runs first on every login started here (never on a
  // reconnection), before anything reaches the PBX; false stops the login
  // (the step has shown why). Installed by the layer that owns the charge
  // data.
  using PrepareStep = std::function<bool(Language language)>;
  void SetChargingStep(PrepareStep step) { chargingStep_ = std::move(step); }
  // The step after it: the local command pipe starts (it stays up when it
  // runs already); false stops the login (the step has shown why).
  void SetPipeStep(PrepareStep step) { pipeStep_ = std::move(step); }

 private:
  // What the link's part of the login ends with.
  struct Outcome {
    bool ok = false;
    // For the user; a refusal without a text of its own shows an empty one.
    std::optional<std::string> message;
  };
  [[nodiscard]] bool Prepare(const std::string& extension, const std::string& password,
                             const ShowMessageFn& show, Language language);
  // The missed-call manager stopped when it ran and started again; false
  // (message 130 shown) when it could not start.
  [[nodiscard]] bool StartMissedCalls(const ShowMessageFn& show, Language language);
  // A failed login leaves the manager stopped.
  void StopMissedCalls();
  Outcome ConnectAndLoad(const std::string& extension, const std::string& password,
                         const LinkClient::RetryDecision& askRetry, Language language);

  SettingsStore& store_;
  LinkClient& link_;
  AppSession& session_;
  SessionWorker worker_;
  PrepareStep chargingStep_;
  ShowMessageFn plain_;
  PrepareStep pipeStep_;
};

}  // namespace zy
