// The program's URL scheme "zizovu": other programs open "zizovu:..." links
// with the phone, which receives "/uri:" and the URL as its parameter.
//
// The package installs a handler entry for every user under the same desktop
// file id, "zyphone-zizovu.desktop". Registering writes the user's own entry
// of that id (MimeType=x-scheme-handler/zizovu, the program's full path) into
// $XDG_DATA_HOME/applications, where it hides the installed one, and makes it
// the scheme's default in the user's mimeapps.list, dropping a "removed"
// association left by an earlier removal. Removing deletes the user's entry
// and its associations and lists the id under [Removed Associations], so
// that the installed entry no longer answers for this user either.
//
// Threading: window thread. Qt Core only.
#pragma once

#include <QString>

namespace zy {

inline constexpr char kUrlSchemeName[] = "zizovu";
inline constexpr char kUrlSchemeMimeType[] = "x-scheme-handler/zizovu";
inline constexpr char kUrlHandlerFileName[] = "zyphone-zizovu.desktop";

// "$XDG_DATA_HOME/applications" (else ~/.local/share/applications).
QString UserApplicationsFolder();
// "$XDG_CONFIG_HOME/mimeapps.list" (else ~/.config/mimeapps.list).
QString UserMimeAppsList();

// The desktop entry that hands a link to `programPath` as "/uri:<url>".
QString UrlHandlerEntry(const QString& programPath);

enum class UrlSchemeChange { Register, Remove };

// The text of a mimeapps.list after `change`: the scheme's line in
// [Default Applications] (ours first), [Added Associations] and [Removed
// Associations] edited as above; new lines go at the end of their group, a
// missing group at the end of the text; every other line stays as it was.
QString EditMimeAppsList(const QString& text, UrlSchemeChange change);

struct UrlSchemeResult {
  bool ok = true;
  QString error;  // the system's text of the failure
};

UrlSchemeResult RegisterUrlScheme(const QString& programPath);
UrlSchemeResult RemoveUrlScheme();

}  // namespace zy
