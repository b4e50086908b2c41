#include "platform/qt/QtUrlScheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <functional>

namespace zy {

namespace {

QString XdgFolder(const char* variable, const QString& fallback) {
  const QString value = qEnvironmentVariable(variable);
  return value.isEmpty() || !QDir::isAbsolutePath(value) ? QDir::homePath() + fallback : value;
}

// An argument of an Exec line: quoted, with the characters that a quoted
// argument escapes escaped, then the escapes of a desktop-entry string value.
QString ExecArgument(const QString& argument) {
  QString quoted;
  for (const QChar c : argument) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
    if (c == u'%') quoted += u'%';
    quoted += c;
  }
  quoted.replace(u'\\', QStringLiteral("\\\\"));
  return u'"' + quoted + u'"';
}

// Runs a helper tool when it is installed. False only when it ran and failed.
bool RunIfPresent(const QString& tool, const QStringList& args, QString* error) {
  const QString path = QStandardPaths::findExecutable(tool);
  if (path.isEmpty()) return true;
  QProcess p;
  p.start(path, args);
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    const QString text = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    *error = text.isEmpty() ? tool + QStringLiteral(": ") + p.errorString() : text;
    return false;
  }
  return true;
}

// The scheme's lines in mimeapps.list groups list desktop file ids, e.g.
// "x-scheme-handler/zizovu=a.desktop;b.desktop;".
QString SchemeKey() { return QString::fromLatin1(kUrlSchemeMimeType) + u'='; }

QStringList HandlersOf(const QString& line) {
  return line.mid(SchemeKey().size()).split(u';', Qt::SkipEmptyParts);
}

QString SchemeLineOf(const QStringList& handlers) {
  return SchemeKey() + handlers.join(u';') + u';';
}

}  // namespace

QString EditMimeAppsList(const QString& text, UrlSchemeChange change) {
  const QString ours = QString::fromLatin1(kUrlHandlerFileName);
  const QString key = SchemeKey();
  QStringList lines = text.split(u'\n');
  // A final line break leaves an empty last element: kept apart, put back.
  const bool endsWithBreak = !text.isEmpty() && text.endsWith(u'\n');
  if (endsWithBreak || text.isEmpty()) lines.removeLast();

  // Each group's scheme line, and where each group ends.
  QString group;
  QHash<QString, qsizetype> schemeLine;
  QHash<QString, qsizetype> groupEnd;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString trimmed = lines[i].trimmed();
    if (trimmed.startsWith(u'[')) {
      group = trimmed;
      groupEnd[group] = i + 1;
      continue;
    }
    if (group.isEmpty()) continue;
    if (!trimmed.isEmpty()) groupEnd[group] = i + 1;
    if (lines[i].startsWith(key) && !schemeLine.contains(group)) schemeLine[group] = i;
  }

  const QString defaults = QStringLiteral("[Default Applications]");
  const QString added = QStringLiteral("[Added Associations]");
  const QString removed = QStringLiteral("[Removed Associations]");
  QList<qsizetype> dropped;  // lines left empty of handlers
  struct Append {
    QString group;
    QString line;
  };
  QList<Append> appends;  // lines for groups without a scheme line

  auto edit = [&](const QString& g, auto&& apply) {
    if (!schemeLine.contains(g)) {
      QStringList handlers;
      apply(handlers);
      if (!handlers.isEmpty()) appends.append({g, SchemeLineOf(handlers)});
      return;
    }
    const qsizetype i = schemeLine[g];
    QStringList handlers = HandlersOf(lines[i]);
    apply(handlers);
    if (handlers.isEmpty()) {
      dropped.append(i);
    } else {
      lines[i] = SchemeLineOf(handlers);
    }
  };
  auto drop = [&](QStringList& h) { h.removeAll(ours); };
  if (change == UrlSchemeChange::Register) {
    // Ours first among the defaults; no longer removed.
    edit(defaults, [&](QStringList& h) {
      h.removeAll(ours);
      h.prepend(ours);
    });
    edit(removed, drop);
  } else {
    // Neither default nor added; removed, so that an entry of the same name
    // installed for every user does not answer for this one either.
    edit(defaults, drop);
    edit(added, drop);
    edit(removed, [&](QStringList& h) {
      if (!h.contains(ours)) h.append(ours);
    });
  }

  // New lines go at the end of their group (a new group at the end of the
  // file), from the last position backwards so earlier indexes hold.
  std::sort(appends.begin(), appends.end(), [&](const Append& a, const Append& b) {
    return groupEnd.value(a.group, lines.size() + 1) > groupEnd.value(b.group, lines.size() + 1);
  });
  for (const Append& a : appends) {
    if (groupEnd.contains(a.group)) {
      lines.insert(groupEnd[a.group], a.line);
      for (qsizetype& d : dropped) {
        if (d >= groupEnd[a.group]) ++d;
      }
    } else {
      lines << a.group << a.line;
    }
  }
  std::sort(dropped.begin(), dropped.end(), std::greater<>());
  for (qsizetype d : dropped) lines.removeAt(d);
  return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}

namespace {

// Applies `change` to the user's mimeapps.list; a missing file is made.
bool ChangeMimeAppsList(UrlSchemeChange change, QString* error) {
  const QString path = UserMimeAppsList();
  QFile in(path);
  QString text;
  if (in.exists()) {
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
      *error = QStringLiteral("%1: %2").arg(path, in.errorString());
      return false;
    }
    text = QString::fromUtf8(in.readAll());
    in.close();
  }
  const QString edited = EditMimeAppsList(text, change);
  if (edited == text) return true;
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) {
    *error = QStringLiteral("%1: cannot create the folder").arg(folder);
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(edited.toUtf8()) < 0 ||
      !file.commit()) {
    *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace

QString UserApplicationsFolder() {
  return XdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share")) +
         QStringLiteral("/applications");
}

QString UserMimeAppsList() {
  return XdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config")) +
         QStringLiteral("/mimeapps.list");
}

QString UrlHandlerEntry(const QString& programPath) {
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=URL:Zizovu Protocol\n"
             "Exec=%1 /uri:%u\n"
             "Icon=zyphone\n"
             "NoDisplay=true\n"
             "Terminal=false\n"
             "MimeType=%2;\n"
             "Categories=Network;Telephony;\n")
      .arg(ExecArgument(programPath), QString::fromLatin1(kUrlSchemeMimeType));
}

UrlSchemeResult RegisterUrlScheme(const QString& programPath) {
  UrlSchemeResult r;
  const QString folder = UserApplicationsFolder();
  if (!QDir().mkpath(folder)) {
    r.ok = false;
    r.error = QStringLiteral("%1: cannot create the folder").arg(folder);
    return r;
  }
  QSaveFile file(folder + u'/' + QString::fromLatin1(kUrlHandlerFileName));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text) ||
      file.write(UrlHandlerEntry(programPath).toUtf8()) < 0 || !file.commit()) {
    r.ok = false;
    r.error = file.errorString();
    return r;
  }
  QString error;
  if (!ChangeMimeAppsList(UrlSchemeChange::Register, &error)) {
    r.ok = false;
    r.error = error;
    return r;
  }
  RunIfPresent(QStringLiteral("update-desktop-database"), {folder}, &error);
  return r;
}

UrlSchemeResult RemoveUrlScheme() {
  UrlSchemeResult r;
  const QString folder = UserApplicationsFolder();
  QFile file(folder + u'/' + QString::fromLatin1(kUrlHandlerFileName));
  if (file.exists() && !file.remove()) {
    r.ok = false;
    r.error = file.errorString();
    return r;
  }
  QString error;
  if (!ChangeMimeAppsList(UrlSchemeChange::Remove, &error)) {
    r.ok = false;
    r.error = error;
    return r;
  }
  RunIfPresent(QStringLiteral("update-desktop-database"), {folder}, &error);
  return r;
}

}  // namespace zy
