// The QApplication of a window benchmark, made on first use on the offscreen
// platform, so the figures hold without a display and on any desktop.
#pragma once

#include <QApplication>
#include <QByteArray>

namespace zy {

inline QApplication& OffscreenApp() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace zy
