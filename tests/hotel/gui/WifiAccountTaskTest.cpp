// Account creation from a dialog: the gateway's requests run beside the
// window thread, which keeps handling its events, shows the wait cursor and
// holds the dialog's input until the account is there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QTimer>
#include <chrono>

#include "hotel/gui/WifiAccountTask.h"
#include "platform/CurlHttpClient.h"
#include "support/QtTestApp.h"
#include "support/WifiGatewayProcess.h"

namespace zy::test {
namespace {

using namespace std::chrono_literals;

TEST(WifiAccountTask, WindowThreadRunsWhileTheGatewayIsSlow) {
  TestApp();
  WifiGatewayProcess gw;
  ASSERT_TRUE(gw.Start({"--fault", "account_add=slow:400"}));
  CurlHttpClient http;
  WifiGateway wifi(http);
  WifiConfig config;
  config.mode = kWifiLan;
  config.lanHost = "127.0.0.1";
  config.port = gw.Port();
  config.password = "secret";
  ASSERT_EQ(wifi.RunStartup(config), kWifiLan);

  QPushButton dialog(QStringLiteral("OK"));
  dialog.setAccessibleName(QStringLiteral("OK"));
  dialog.show();
  int ticks = 0;
  bool waitCursor = false;
  bool disabled = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    const QCursor* c = QApplication::overrideCursor();
    waitCursor = waitCursor || (c && c->shape() == Qt::WaitCursor);
    disabled = disabled || !dialog.isEnabled();
  });
  timer.start(20);
  const WifiAccount a = ui::CreateWifiAccountWaiting(&dialog, wifi, config, "101", 12);
  timer.stop();
  ASSERT_TRUE(a.ok) << a.detail;
  EXPECT_FALSE(a.password.empty());
  EXPECT_GT(ticks, 0);  // the window thread was not blocked meanwhile
  EXPECT_TRUE(waitCursor);
  EXPECT_TRUE(disabled);
  EXPECT_TRUE(dialog.isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace zy::test
