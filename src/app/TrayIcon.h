// The phone in the system tray, so that no call goes unnoticed: an icon
// showing the phone's state (logged in, ringing, in a call, link lost) with
// the state in its tooltip, and a menu: show the phone, do not disturb (the
// ND function, as the ND key's menu sends it) and quit (with the window's
// close question).
//
// An incoming call that starts ringing while the phone window is not in
// front raises a desktop notice naming the caller as the display shows it,
// with "Rispondi", which answers as the off-hook key does; without a
// notification service the tray icon's own message says it. A ring that
// stops unanswered while the window was not in front marks the icon until
// the window is shown. Where the desktop has no tray, the icon is not
// shown and the notices still work.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <memory>

#include "phone/Phone.h"
#include "phone/TrayState.h"
#include "platform/qt/DesktopNotifier.h"

class QAction;
class QMenu;
class QWidget;

namespace zy {

class TrayIcon : public QObject {
  Q_DECLARE_TR_FUNCTIONS(TrayIcon)

 public:
  // How long after a ring stops an answer may still come (the PBX reports
  // the phone busy after stopping the ring).
  static constexpr std::chrono::milliseconds kSettleTime{1500};
  static constexpr const char* kAnswerKey = "answer";

  // `window`: the phone window it shows, watches and closes.
  TrayIcon(Phone& phone, QWidget& window);
  ~TrayIcon() override;

  // What the phone tells its view.
  void RingStarted();
  void RingStopped();
  void StatusChanged(uint8_t status);
  void LinkLost();
  void LinkRestored();

  // The notice service; unset, the freedesktop service on the session bus,
  // connected at the first notice.
  void SetNotifier(std::unique_ptr<DesktopNotifier> notifier);
  // For tests: the time a stopped ring waits for its answer.
  void SetSettleTime(std::chrono::milliseconds time) { settle_.setInterval(time); }

  const TrayState& State() const { return state_; }
  QSystemTrayIcon& Icon() { return icon_; }
  QMenu& Menu() { return *menu_; }
  QString ToolTip() const { return icon_.toolTip(); }
  // The caller of the last notice, and the tray message shown when no
  // notification service took it (empty when none was).
  const QString& LastCaller() const { return caller_; }
  const QString& LastTrayMessage() const { return trayMessage_; }
  int TrayMessageCount() const { return trayMessages_; }

  // The icon of a state.
  static QIcon Picture(TrayStatus status, bool missed);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Notify();
  void FallBack(const DesktopNotice& notice);
  void Answer();
  void ShowPhone();
  void SetNd(bool on);
  void Refresh();
  void Relabel();

  Phone& phone_;
  QWidget& window_;
  TrayState state_;
  QSystemTrayIcon icon_;
  std::unique_ptr<QMenu> menu_;
  QAction* show_ = nullptr;
  QAction* nd_ = nullptr;
  QAction* quit_ = nullptr;
  std::unique_ptr<DesktopNotifier> notifier_;
  QTimer settle_;
  QString caller_;
  QString trayMessage_;
  int trayMessages_ = 0;
};

}  // namespace zy
