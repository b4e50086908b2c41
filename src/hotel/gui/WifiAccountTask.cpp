/*
 * Runs WifiGateway::CreateAccount on a worker thread. Meanwhile a local event loop keeps the
 * window thread processing events other than input; afterwards the blocked widget is restored and
 * the account returned.
 */
#include "hotel/gui/WifiAccountTask.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <string>
#include <thread>

#include "base/gui/BusyCursor.h"

namespace zy::ui {

WifiAccount CreateWifiAccountWaiting(QWidget* blocked, WifiGateway& gateway,
                                     const WifiConfig& config, std::string_view room,
                                     int32_t planId) {
  BusyCursor busy;
  QPointer<QWidget> widget = blocked;
  const bool wasEnabled = widget && widget->isEnabled();
  if (widget) widget->setEnabled(false);
  QEventLoop loop;
  WifiAccount account;
  const std::string roomText(room);
  std::thread worker([&] {
    account = gateway.CreateAccount(config, roomText, planId);
    // The quit is queued to the window thread, so it takes effect inside loop.exec even when the
    // worker finishes before exec starts.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  if (widget && wasEnabled) widget->setEnabled(true);
  return account;
}

}  // namespace zy::ui
