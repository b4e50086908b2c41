/*
 * Runs the first login in two parts. Prepare works on the owner thread: the charge and pipe steps,
 * the missed-call manager, the stored texts and the PBX address. ConnectAndLoad then connects,
 * logs in and loads the model. Run calls both inline; Start runs ConnectAndLoad on the
 * SessionWorker and finishes on the owner thread. linkNeedsReset and addressResolved in AppSession
 * carry state from one attempt to the next.
 */
#include "phone/FirstLogin.h"

#include "link/LinkMessages.h"

namespace zy {

std::optional<std::string> ResolvePbxAddress(const StartupSettings& settings) {
  // Anything but a true connectToIp, or a missing address, gives nothing.
  if (settings.connectToIp != true || !settings.ipAddress) return std::nullopt;
  return FormatDottedQuad(*settings.ipAddress);
}

LoginParams LoginParamsOf(const StartupSettings& settings) {
  // The RTP port is narrowed to 16 bits here.
  return LoginParams{settings.extension, settings.password, static_cast<uint16_t>(settings.rtpPort),
                     settings.codecCode};
}

std::string ConnectionErrorText(const LinkClient& link, Language language) {
  return SessionMessageText(ConnectionErrorMessage(link), language);
}

bool CFirstLogin::Run(const std::string& extension, const std::string& password,
                      const LinkClient::RetryDecision& askRetry, const ShowMessageFn& show,
                      Language language) {
  if (!Prepare(extension, password, show, language)) return false;
  const Outcome outcome = ConnectAndLoad(extension, password, askRetry, language);
  // The manager is stopped before the message is shown, so the next attempt restarts it.
  if (!outcome.ok) StopMissedCalls();
  if (outcome.message) show(*outcome.message);
  return outcome.ok;
}

bool CFirstLogin::Start(const std::string& extension, const std::string& password,
                        LinkClient::RetryDecision askRetry, ShowMessageFn show, Language language,
                        std::function<void(bool ok)> done) {
  // A previous Start still running is abandoned and its link closed before this one prepares.
  Cancel();
  if (!Prepare(extension, password, show, language)) return false;
  // The worker writes the outcome; `done` reads it after the worker ended.
  auto outcome = std::make_shared<Outcome>();
  worker_.Start(
      [this, outcome, extension, password, language](const LinkClient::RetryDecision& ask) {
        *outcome = ConnectAndLoad(extension, password, ask, language);
      },
      std::move(askRetry),
      [this, outcome, show = std::move(show), done = std::move(done)] {
        // This completion repeats Run's tail on the owner thread.
        if (!outcome->ok) StopMissedCalls();
        if (outcome->message) show(*outcome->message);
        if (done) done(outcome->ok);
      });
  return true;
}

void CFirstLogin::Cancel() {
  // With no worker running the link is left open.
  if (!worker_.Running()) return;
  worker_.Cancel();
  // Whatever the worker got to, the next attempt starts from a closed link.
  link_.Close();
}

bool CFirstLogin::Prepare(const std::string& extension, const std::string& password,
                          const ShowMessageFn& show, Language language) {
  // The steps run in this order, and a refusal here returns before the typed texts are stored.
  if (chargingStep_ && !chargingStep_(language)) return false;
  if (pipeStep_ && !pipeStep_(language)) return false;
  if (!StartMissedCalls(show, language)) return false;

  // The typed texts become the stored ones, whatever the PBX says.
  for (const auto& [name, value] :
       {std::pair{kSettingExtension, &extension}, std::pair{kSettingPassword, &password}}) {
    // A failed write is shown but does not stop the login.
    const SettingsWriteResult w = WriteSetting(store_, name, *value);
    if (!w.ok()) show(SettingsWriteText(w, language));
  }
  session_.settings.extension = extension;
  session_.settings.password = password;

  // After the user gave up the connection loop, the link is closed so Connect starts from scratch.
  if (session_.linkNeedsReset) {
    link_.Close();
    session_.linkNeedsReset = false;
  }
  // The address is resolved once per session, and later logins reuse it.
  if (!session_.addressResolved) {
    const auto address = ResolvePbxAddress(session_.settings);
    if (!address) {
      // The dialog stays: the manager started above waits for the next try.
      StopMissedCalls();
      show(LoadString(kStrGenericConnectError, language));
      return false;
    }
    link_.SetPbxAddress(*address, static_cast<uint16_t>(session_.settings.port));
    session_.addressResolved = true;
  }
  return true;
}

bool CFirstLogin::StartMissedCalls(const ShowMessageFn& show, Language language) {
  // Without a manager the step passes.
  if (!session_.missedCalls) return true;
  // A new login in the same run starts the manager afresh.
  if (session_.missedCalls->Restart() < 0) {
    (plain_ ? plain_ : show)(LoadString(kStrCallHandlerStartFailed, language));
    return false;
  }
  return true;
}

void CFirstLogin::StopMissedCalls() {
  if (session_.missedCalls) session_.missedCalls->Stop();
}

CFirstLogin::Outcome CFirstLogin::ConnectAndLoad(const std::string& extension,
                                                 const std::string& password,
                                                 const LinkClient::RetryDecision& askRetry,
                                                 Language language) {
  if (!link_.Connect(askRetry)) {
    // The Outcome carries no message, so nothing is shown after a failed connect.
    session_.linkNeedsReset = true;
    return {};
  }
  LoginParams params = LoginParamsOf(session_.settings);
  params.extension = extension;
  params.password = password;
  const LoginResult login = Login(link_, params, session_.flags);
  if (!login.ok) {
    // An unanswered request gives the link's recorded failure; a refusal gives the PBX's message.
    Outcome failed{false, login.noReply ? ConnectionErrorText(link_, language)
                                        : SessionMessageText(login.message, language)};
    // Each failure closes the link, so the next attempt starts closed.
    link_.Close();
    return failed;
  }
  if (!LoadModel(link_, session_.model, true)) {
    Outcome failed{false, ConnectionErrorText(link_, language)};
    link_.Close();
    return failed;
  }
  // One keep-alive goes out within 5 s of every login.
  link_.State().keepAliveDue = true;
  return {true, {}};
}

}  // namespace zy
