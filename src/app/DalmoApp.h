// CDalmoApp, the application object: the start routine from the process's
// start to its end, in a fixed order (fonts, settings, language, command
// line, single instance, login dialog, phone window, shutdown).
//
// The decisions that need no window are in DalmoAppCore.h; the login itself
// in FirstLogin.h.
//
// The program owns the link, the session, the sound side (PhoneAudio) and
// the phone window; the window runs the keep-alive, and its headless phone
// rebuilds the session after a lost link.
//
// Test hook: when ZYPHONE_TEST_FORWARD_LOG names a file, the program appends
// "listening <socket>" once it serves the single-instance socket and
// "forwarded <number>" (or "forwarded -" without a number) for each second
// copy that reached it. When ZYPHONE_TEST_MESSAGE_LOG names a file, message
// boxes are not shown: their texts are appended to it, one a line.
//
// Threading: window thread.
#pragma once

#include <QPointer>
#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "accounting/AuxchInfo.h"
#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "app/PhoneWindow.h"
#include "app/PipeLoginStep.h"
#include "app/SingleInstance.h"
#include "app/UiLinkEventSink.h"
#include "automation/PipeService.h"
#include "base/SettingsStore.h"
#include "directory/DirectoryCopy.h"
#include "history/CallHandlerDb.h"
#include "history/CallInfo.h"
#include "hotel/RoomEntry.h"
#include "hotel/WifiGateway.h"
#include "link/LinkClient.h"
#include "messaging/MsgInfo.h"
#include "operator/KeyLabels.h"
#include "operator/QueueInfo.h"
#include "operator/ShortcutTable.h"
#include "phone/FirstLogin.h"
#include "phone/PhoneAudio.h"
#include "platform/CurlHttpClient.h"
#include "platform/LocalCommandServer.h"

class QWidget;

namespace zy {

class CDalmoApp {
 public:
  // Create after the QApplication.
  explicit CDalmoApp(std::unique_ptr<SettingsStore> store);
  ~CDalmoApp();
  CDalmoApp(const CDalmoApp&) = delete;
  CDalmoApp& operator=(const CDalmoApp&) = delete;

  // The window that runs after the login; CDalmoDlg unless set.
  void SetPhoneWindowFactory(PhoneWindowFactory factory) { factory_ = std::move(factory); }

  // The start routine: `args` are the parameters after the program name.
  // Returns the exit code of the process.
  int Run(const std::vector<std::string>& args);

 private:
  [[nodiscard]] bool AddDisplayFonts();
  bool OnForwarded(std::optional<std::string> number);
  void QueueNumber(std::string number, DialOrigin origin);
  void DeliverNumbers();
  void PrepareAudio();
  void CheckAudio(QWidget* parent);
  int RunPhoneWindow();
  void Shutdown();
  void ReleaseLeftoverClaims();
  void StopMissedCalls(bool releaseClaims);
  void CancelledLogin();
  // The login's pipe step: starts the local command pipe when "CheckPipe"
  // is on and it does not run yet; false (message 408 shown) stops the
  // login.
  bool StartPipe(QWidget* parent);
  void StopPipe();
  // The WiFi start-up check with the settings as they are now, on the WiFi
  // service's worker (window thread).
  void StartWifi();
  void TestLog(const QString& line) const;

  std::unique_ptr<SettingsStore> store_;
  // Declared before the link, so they outlive the receive thread.
  ui::UiLinkEventSink sink_;
  // The call list; before the link, so it outlives the receive thread that
  // merges records into it.
  std::unique_ptr<CCallInfo> calls_;
  // The charge records of the PBX's replies (the pipe's queries); its
  // handlers are registered with the link, which goes first.
  CChargeInfo chargeInfo_;
  CRoomInfo roomInfo_;
  // The auxiliary charge table (charge assignment, check-in's WiFi prices).
  CAuxchInfo auxInfo_;
  // The programmable keys: the label handlers point here.
  std::unique_ptr<ProgrammableKeys> keys_;
  // The hotspot gateway's client and the WiFi service; before the link and
  // the session, whose load step starts the service's check.
  CurlHttpClient http_;
  WifiGateway wifi_{http_};
  // The queue of waiting calls: its handler is registered with the link.
  CQueueInfo queue_;
  // The own text messages, read each time the messages panel opens.
  CMsgInfo messages_;
  LinkClient link_;
  // Before the session: its model's load step refers to them.
  Directories directories_;
  AppSession session_;
  // The tariff state, set up by each "Entra..." of the login dialog.
  CChargeData charge_;
  // The call handler's database (the session's missed-call manager).
  std::unique_ptr<CallHandlerDb> callHandler_;
  // The local command pipe: its requests, and the socket that carries them
  // (made at the first login that has "CheckPipe" on, stopped last).
  std::unique_ptr<PipeService> pipe_;
  std::unique_ptr<PipeLoginStep> pipeStep_;
  // The active keyboard shortcuts: read after the first login, replaced by
  // the keyboard configuration's "Applica".
  ActiveShortcuts shortcuts_;
  PhoneWindowFactory factory_;
  std::unique_ptr<ui::SingleInstance> instance_;
  // The window a second copy brings to the front.
  QPointer<QWidget> frontWindow_;
  std::unique_ptr<PhoneAudio> audio_;
  std::unique_ptr<PhoneWindow> phoneWindow_;
  std::deque<std::pair<std::string, DialOrigin>> pendingNumbers_;
  QString testLog_;
};

}  // namespace zy
