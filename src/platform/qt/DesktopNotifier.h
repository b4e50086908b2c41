// Desktop notices: a short message with one action button, shown by the
// desktop's notification service. DesktopNotifier is what the program uses;
// FreedesktopNotifier speaks to the freedesktop notification service
// (org.freedesktop.Notifications on the session bus). Where there is no such
// service the notice fails and the program falls back to its own way (the
// tray icon's message).
//
// Showing is asynchronous, so that a slow or hung service never holds the
// window: Show returns at once, and the failure, the chosen action and the
// notice's closing come back through the handlers on the owner's thread.
//
// Threading: one owner thread (the window thread), which runs an event loop.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace zy {

struct DesktopNotice {
  QString appName;
  QString title;
  QString body;
  QString iconName;     // an icon name of the theme, or empty
  QString actionKey;    // the action's key, e.g. "answer"; empty: no action
  QString actionLabel;  // its button's text
  QString category;     // e.g. "call.incoming"; empty: none
  bool urgent = false;  // a call: shown until it is answered or withdrawn
};

class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  // Shows `notice` in place of the last one; false when it certainly cannot
  // be shown (no bus). A later failure calls the failure handler.
  [[nodiscard]] virtual bool Show(const DesktopNotice& notice) = 0;
  // Withdraws the notice shown last, if it is still up.
  virtual void Withdraw() = 0;

  // The user chose the action `key` of the notice shown last.
  std::function<void(const QString& key)> onAction;
  // The notice shown last could not be shown (no service, an error).
  std::function<void(const DesktopNotice& notice)> onFailed;
};

class FreedesktopNotifier : public QObject, public DesktopNotifier {
  Q_OBJECT

 public:
  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr const char* kInterface = "org.freedesktop.Notifications";

  // Speaks to the service on `bus` (the session bus by default).
  explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus());
  ~FreedesktopNotifier() override;

  [[nodiscard]] bool Show(const DesktopNotice& notice) override;
  void Withdraw() override;
  // The id the service gave the notice shown last; 0 while none is up.
  uint32_t CurrentId() const { return id_; }

 private slots:
  void OnActionInvoked(uint id, const QString& key);
  void OnClosed(uint id, uint reason);

 private:
  QDBusConnection bus_;
  uint32_t id_ = 0;
  // Show calls made; a reply for an older one is stale.
  uint64_t shown_ = 0;
  bool withdrawPending_ = false;
};

}  // namespace zy
