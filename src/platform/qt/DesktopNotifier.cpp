/*
 * Shows one desktop notice at a time through the freedesktop notification service over D-Bus,
 * without blocking. Show sends Notify with the id of the notice on screen so the service replaces
 * it, and keeps the id from the reply; Withdraw closes that id. A serial in shown_ lets a reply to
 * an older Show be ignored, and withdrawPending_ carries a Withdraw made before the id is known.
 * The service's ActionInvoked and NotificationClosed signals are matched against the current id.
 */
#include "platform/qt/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace zy {

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus) : bus_(std::move(bus)) {
  // Without a connection no signals are subscribed and Show returns false.
  if (!bus_.isConnected()) return;
  const QString service = QString::fromLatin1(kService);
  const QString path = QString::fromLatin1(kPath);
  const QString interface = QString::fromLatin1(kInterface);
  bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
               SLOT(OnActionInvoked(uint, QString)));
  bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
               SLOT(OnClosed(uint, uint)));
}

FreedesktopNotifier::~FreedesktopNotifier() { Withdraw(); }

bool FreedesktopNotifier::Show(const DesktopNotice& notice) {
  if (!bus_.isConnected()) return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                     QString::fromLatin1(kInterface), QStringLiteral("Notify"));
  QStringList actions;
  if (!notice.actionKey.isEmpty()) actions << notice.actionKey << notice.actionLabel;
  QVariantMap hints;
  // Urgency byte 2 is critical and 1 normal.
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(notice.urgent ? 2 : 1));
  if (!notice.category.isEmpty()) hints.insert(QStringLiteral("category"), notice.category);
  // Replacing the last notice keeps one on the screen.
  call << notice.appName << static_cast<uint>(id_) << notice.iconName << notice.title << notice.body
       << actions << hints << static_cast<int>(notice.urgent ? 0 : -1);
  // The serial ties the reply to this Show; a later Show makes it stale.
  const uint64_t serial = ++shown_;
  withdrawPending_ = false;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                   [this, watcher, serial, notice] {
                     watcher->deleteLater();
                     const QDBusPendingReply<uint> reply = *watcher;
                     if (serial != shown_) return;  // a newer notice is on its way
                     if (reply.isError()) {
                       // On error the id is forgotten, so the next Show creates a new notice
                       // instead of replacing one.
                       id_ = 0;
                       if (onFailed) onFailed(notice);
                       return;
                     }
                     id_ = reply.value();
                     // Withdrawn before the service answered.
                     if (withdrawPending_) Withdraw();
                   });
  return true;
}

void FreedesktopNotifier::Withdraw() {
  if (id_ == 0) {
    // A Show still on its way is withdrawn once its id is known.
    withdrawPending_ = shown_ != 0;
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
      QStringLiteral("CloseNotification"));
  call << static_cast<uint>(id_);
  // Cleared before the service answers, so signals for the closed id are ignored from now on.
  id_ = 0;
  withdrawPending_ = false;
  // Nobody waits for the answer.
  (void)bus_.asyncCall(call);
}

void FreedesktopNotifier::OnActionInvoked(uint id, const QString& key) {
  if (id == 0 || id != id_) return;  // another program's notice, or an old one
  if (onAction) onAction(key);
}

void FreedesktopNotifier::OnClosed(uint id, uint) {
  // Closed by the user or the service: the next Show creates a new notice and Withdraw has nothing
  // to close.
  if (id != 0 && id == id_) id_ = 0;
}

}  // namespace zy
