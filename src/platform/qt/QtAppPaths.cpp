/*
 * Works out the user's data folder from XDG_DATA_HOME, makes it the working directory, and
 * searches an ordered list of folders for resource files. The data folder always comes first, and
 * duplicate folders are dropped.
 */
#include "platform/qt/QtAppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zy {

QString DataFolder() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored just like an unset one, and the folder falls back to one
  // under the home folder.
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
    base = QDir::homePath() + QStringLiteral("/.local/share");
  }
  return base + QStringLiteral("/Dalmo");
}

bool EnterDataFolder() {
  const QString folder = DataFolder();
  return QDir().mkpath(folder) && QDir::setCurrent(folder);
}

QStringList ResourceFolders() {
  QStringList folders{DataFolder()};
  // The folder next to the program is skipped without a QCoreApplication instance, since
  // applicationDirPath depends on it.
  if (QCoreApplication::instance()) {
    folders << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/zyphone");
  }
#ifdef ZYPHONE_BUILD_SHARE_DIR
  folders << QStringLiteral(ZYPHONE_BUILD_SHARE_DIR);
#endif
#ifdef ZYPHONE_INSTALL_SHARE_DIR
  folders << QStringLiteral(ZYPHONE_INSTALL_SHARE_DIR);
#endif
  folders.removeDuplicates();
  return folders;
}

QString FindResource(const QString& fileName) {
  for (const QString& folder : ResourceFolders()) {
    const QFileInfo info(QDir(folder), fileName);
    if (info.isFile()) return info.absoluteFilePath();
  }
  return {};
}

}  // namespace zy
