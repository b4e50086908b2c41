// Registering and removing the "zizovu" URL scheme in throw-away XDG folders:
// the user's entry, the edits of mimeapps.list, and what the desktop's own
// lookup (gio) makes of them next to the entry installed for every user.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/qt/QtUrlScheme.h"

namespace zy {
namespace {

// Points XDG_DATA_HOME and XDG_CONFIG_HOME into a temporary folder, so the handler entry and
// mimeapps.list that the tests read are the ones written there.
class UrlSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    oldData = qgetenv("XDG_DATA_HOME");
    oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DATA_HOME", (dir.path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toLocal8Bit());
  }
  void TearDown() override {
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_CONFIG_HOME", oldConfig);
  }
  // Where RegisterUrlScheme is expected to put the user's handler entry.
  QString EntryPath() const { return dir.path() + "/data/applications/zyphone-zizovu.desktop"; }
  // Returns an empty string when the file cannot be opened, so a missing file compares as empty.
  static QString Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // Opening with WriteOnly replaces any earlier content of the file.
  static void Write(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  QTemporaryDir dir;
  QByteArray oldData, oldConfig;
};

// The path contains a space, so the Exec line must quote it; "/uri:%u" passes the URL to the
// program.
TEST_F(UrlSchemeTest, RegisterWritesTheHandlerEntry) {
  const UrlSchemeResult r = RegisterUrlScheme("/opt/zy phone/bin/zyphone");
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  const QString entry = Read(EntryPath());
  EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
  EXPECT_TRUE(entry.contains("\nMimeType=x-scheme-handler/zizovu;\n"));
  EXPECT_TRUE(entry.contains("\nExec=\"/opt/zy phone/bin/zyphone\" /uri:%u\n"));
  EXPECT_TRUE(entry.contains("\nType=Application\n"));
  // Registering again rewrites the same entry.
  EXPECT_TRUE(RegisterUrlScheme("/usr/bin/zyphone").ok);
  EXPECT_TRUE(Read(EntryPath()).contains("\nExec=\"/usr/bin/zyphone\" /uri:%u\n"));
}

// Inside the quoted Exec path, '"', '$' and '\' get a backslash, and each backslash is doubled
// once more for the file format, while '%' becomes '%%'; so /a"b$c\d%e becomes /a\\"b\\$c\\\\d%%e.
TEST_F(UrlSchemeTest, ExecArgumentEscapesReservedCharacters) {
  EXPECT_TRUE(UrlHandlerEntry(R"(/a"b$c\d%e)").contains(R"(Exec="/a\\"b\\$c\\\\d%%e" /uri:%u)"))
      << UrlHandlerEntry(R"(/a"b$c\d%e)").toStdString();
}

// The list has our name alone in Default Applications and next to another name in Added
// Associations, and a line for another type that must stay as it is.
TEST_F(UrlSchemeTest, RemoveDeletesTheEntryAndOnlyItsAssociations) {
  ASSERT_TRUE(RegisterUrlScheme("/usr/bin/zyphone").ok);
  QDir().mkpath(dir.path() + "/config");
  Write(dir.path() + "/config/mimeapps.list",
        "[Default Applications]\n"
        "x-scheme-handler/zizovu=zyphone-zizovu.desktop\n"
        "text/html=browser.desktop\n"
        "[Added Associations]\n"
        "x-scheme-handler/zizovu=other.desktop;zyphone-zizovu.desktop;\n");
  const UrlSchemeResult r = RemoveUrlScheme();
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_FALSE(QFile::exists(EntryPath()));
  // The default line that held only ours is gone, the added line keeps other.desktop, and a
  // Removed Associations group with ours is added at the end.
  EXPECT_EQ(Read(dir.path() + "/config/mimeapps.list"),
            "[Default Applications]\n"
            "text/html=browser.desktop\n"
            "[Added Associations]\n"
            "x-scheme-handler/zizovu=other.desktop;\n"
            "[Removed Associations]\n"
            "x-scheme-handler/zizovu=zyphone-zizovu.desktop;\n");
  // Nothing left to remove is no failure, and changes nothing.
  EXPECT_TRUE(RemoveUrlScheme().ok);
  // Only the end of the file is checked: the second removal must not add a second removal line.
  EXPECT_TRUE(Read(dir.path() + "/config/mimeapps.list")
                  .endsWith("[Removed Associations]\n"
                            "x-scheme-handler/zizovu=zyphone-zizovu.desktop;\n"));
}

// Registering creates the config folder and the list with a Default Applications line for us.
TEST_F(UrlSchemeTest, RegisterMakesItTheDefaultAndDropsTheRemoval) {
  // No config folder yet: registering makes it and the list.
  ASSERT_TRUE(RegisterUrlScheme("/usr/bin/zyphone").ok);
  EXPECT_EQ(Read(dir.path() + "/config/mimeapps.list").toStdString(),
            "[Default Applications]\n"
            "x-scheme-handler/zizovu=zyphone-zizovu.desktop;\n");
  ASSERT_TRUE(RemoveUrlScheme().ok);
  // Removing leaves the now empty Default Applications header and adds the removal.
  EXPECT_EQ(Read(dir.path() + "/config/mimeapps.list").toStdString(),
            "[Default Applications]\n"
            "[Removed Associations]\n"
            "x-scheme-handler/zizovu=zyphone-zizovu.desktop;\n");
  ASSERT_TRUE(RegisterUrlScheme("/usr/bin/zyphone").ok);
  // Registering again puts the default line back and takes our name out of the removal, leaving an
  // empty Removed Associations header.
  EXPECT_EQ(Read(dir.path() + "/config/mimeapps.list").toStdString(),
            "[Default Applications]\n"
            "x-scheme-handler/zizovu=zyphone-zizovu.desktop;\n"
            "[Removed Associations]\n");
}

// One case of EditMimeAppsList: the full list text before, the change, and the expected text
// after; name also becomes the test's name.
struct MimeAppsCase {
  const char* name;
  UrlSchemeChange change;
  const char* before;
  const char* after;
};

class MimeAppsEditTest : public ::testing::TestWithParam<MimeAppsCase> {};

// EditMimeAppsList works on text only, and comparing as std::string prints both texts in full when
// a case fails.
TEST_P(MimeAppsEditTest, EditsOnlyTheSchemeLines) {
  const MimeAppsCase& c = GetParam();
  EXPECT_EQ(EditMimeAppsList(QString::fromUtf8(c.before), c.change).toStdString(),
            std::string(c.after));
}

constexpr auto kReg = UrlSchemeChange::Register;
constexpr auto kRem = UrlSchemeChange::Remove;

// Across these cases ours is put first on a default line and each edited line ends with ';'; a
// register takes ours out of Removed Associations, a remove adds it there once, and a missing
// group is appended at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, MimeAppsEditTest,
    ::testing::Values(
        MimeAppsCase{"RegisterEmpty", kReg, "",
                     "[Default Applications]\nx-scheme-handler/zizovu=zyphone-zizovu.desktop;\n"},
        MimeAppsCase{"RemoveEmpty", kRem, "",
                     "[Removed Associations]\nx-scheme-handler/zizovu=zyphone-zizovu.desktop;\n"},
        // Another handler stays, after ours; the line gets its closing ';'.
        MimeAppsCase{"RegisterBeforeAnother", kReg,
                     "[Default Applications]\nx-scheme-handler/zizovu=other.desktop\n",
                     "[Default Applications]\n"
                     "x-scheme-handler/zizovu=zyphone-zizovu.desktop;other.desktop;\n"},
        MimeAppsCase{"RegisterMovesOursFirst", kReg,
                     "[Default Applications]\n"
                     "x-scheme-handler/zizovu=other.desktop;zyphone-zizovu.desktop;\n",
                     "[Default Applications]\n"
                     "x-scheme-handler/zizovu=zyphone-zizovu.desktop;other.desktop;\n"},
        // The new line goes at the end of its group, before the next group
        // and its blank separator; the removal of ours alone goes with its line.
        MimeAppsCase{"RegisterIntoGroupsWithOtherTypes", kReg,
                     "[Default Applications]\ntext/html=browser.desktop\n\n"
                     "[Removed Associations]\nx-scheme-handler/zizovu=zyphone-zizovu.desktop;\n"
                     "image/png=viewer.desktop;\n",
                     "[Default Applications]\ntext/html=browser.desktop\n"
                     "x-scheme-handler/zizovu=zyphone-zizovu.desktop;\n\n"
                     "[Removed Associations]\nimage/png=viewer.desktop;\n"},
        MimeAppsCase{"RegisterKeepsAnotherRemoval", kReg,
                     "[Removed Associations]\n"
                     "x-scheme-handler/zizovu=zyphone-zizovu.desktop;other.desktop;\n",
                     "[Removed Associations]\nx-scheme-handler/zizovu=other.desktop;\n"
                     "[Default Applications]\n"
                     "x-scheme-handler/zizovu=zyphone-zizovu.desktop;\n"},
        MimeAppsCase{"RemoveAppendsToAnotherRemoval", kRem,
                     "[Removed Associations]\nx-scheme-handler/zizovu=other.desktop\n",
                     "[Removed Associations]\n"
                     "x-scheme-handler/zizovu=other.desktop;zyphone-zizovu.desktop;\n"},
        MimeAppsCase{"RemoveTwiceChangesNothing", kRem,
                     "[Removed Associations]\nx-scheme-handler/zizovu=zyphone-zizovu.desktop;\n",
                     "[Removed Associations]\nx-scheme-handler/zizovu=zyphone-zizovu.desktop;\n"},
        // A similar type is another type; a last line without a line break
        // gets one.
        MimeAppsCase{"SimilarTypeStays", kRem,
                     "[Default Applications]\n"
                     "x-scheme-handler/zizovu2=zyphone-zizovu.desktop;",
                     "[Default Applications]\n"
                     "x-scheme-handler/zizovu2=zyphone-zizovu.desktop;\n"
                     "[Removed Associations]\nx-scheme-handler/zizovu=zyphone-zizovu.desktop;\n"},
        // Lines before the first group and comments stay where they are.
        MimeAppsCase{"CommentsStay", kReg,
                     "# mine\n[Default Applications]\n# keep\nx-scheme-handler/zizovu=a.desktop;\n",
                     "# mine\n[Default Applications]\n# keep\n"
                     "x-scheme-handler/zizovu=zyphone-zizovu.desktop;a.desktop;\n"}),
    [](const ::testing::TestParamInfo<MimeAppsCase>& info) { return info.param.name; });

// The desktop's lookup with the entry the package installs for every user
// in the system data folder: after removing, it answers for nobody; after
// registering, the user's entry is the default.
class UrlSchemeLookupTest : public UrlSchemeTest {
 protected:
  // Tests without gio or update-desktop-database are skipped; the others copy the entry named by
  // ZY_PACKAGED_HANDLER_ENTRY into the temporary system data folder.
  void SetUp() override {
    UrlSchemeTest::SetUp();
    gio = QStandardPaths::findExecutable("gio");
    const QString cacheTool = QStandardPaths::findExecutable("update-desktop-database");
    if (gio.isEmpty() || cacheTool.isEmpty()) {
      GTEST_SKIP() << "gio or update-desktop-database is not installed";
    }
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/system/applications"));
    ASSERT_TRUE(QFile::copy(ZY_PACKAGED_HANDLER_ENTRY,
                            dir.path() + "/system/applications/zyphone-zizovu.desktop"));
    // The lookup ignores entries whose program it cannot find: a stand-in
    // "zyphone" on the PATH it is given.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/bin"));
    // An executable script named zyphone under bin, found through the PATH that Lookup hands to
    // gio.
    program = dir.path() + "/bin/zyphone";
    Write(program, "#!/bin/sh\n");
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    // What the system's trigger does when the package is installed: the
    // folder's cache of types, which the lookup reads for system folders.
    ASSERT_EQ(QProcess::execute(cacheTool, {dir.path() + "/system/applications"}), 0);
  }
  // gio's answer: "default NAME" or "none", then "handlers: A B".
  QString Lookup() const {
    // Runs "gio mime" for the scheme with every XDG folder and HOME pointed into the temporary
    // folder, so no real user or system settings take part.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    env.insert("XDG_DATA_HOME", dir.path() + "/data");
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
    env.insert("XDG_DATA_DIRS", dir.path() + "/system");
    env.insert("XDG_CONFIG_DIRS", dir.path() + "/sysconfig");
    // Without a current desktop, desktop-specific mimeapps lists are not looked up.
    env.remove("XDG_CURRENT_DESKTOP");
    // LC_ALL=C keeps gio's headings in English, which the parsing below matches.
    env.insert("LC_ALL", "C");
    env.insert("PATH", dir.path() + "/bin:" + env.value("PATH"));
    p.setProcessEnvironment(env);
    p.start(gio, {"mime", "x-scheme-handler/zizovu"});
    // A process still running after 30 seconds gives a text that matches no expected answer.
    if (!p.waitForFinished(30000)) return "gio did not finish";
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QString result = "none";
    QStringList handlers;
    bool registered = false;
    // The default comes from the "Default application" line, after ": "; handlers are the
    // tab-indented lines between the "Registered applications" and "Recommended applications"
    // headings.
    for (const QString& line : out.split('\n')) {
      if (line.startsWith("Default application")) result = "default " + line.section(": ", 1);
      if (line.startsWith("Registered applications")) registered = true;
      if (line.startsWith("Recommended applications")) registered = false;
      if (registered && line.startsWith('\t')) handlers << line.trimmed();
    }
    return result + ", handlers: " + handlers.join(' ');
  }
  QString gio;
  QString program;
};

// Before any change the installed entry alone answers; a removal must hide it completely, and a
// registration must make the user's entry the default.
TEST_F(UrlSchemeLookupTest, RemovingBeatsTheInstalledEntryAndRegisteringWins) {
  EXPECT_EQ(Lookup().toStdString(),
            "default zyphone-zizovu.desktop, handlers: zyphone-zizovu.desktop")
      << "the installed entry alone";
  ASSERT_TRUE(RemoveUrlScheme().ok);
  EXPECT_EQ(Lookup().toStdString(), "none, handlers: ");
  ASSERT_TRUE(RegisterUrlScheme(program).ok);
  EXPECT_EQ(Lookup().toStdString(),
            "default zyphone-zizovu.desktop, handlers: zyphone-zizovu.desktop");
  EXPECT_TRUE(Read(EntryPath()).contains("\nExec=\"" + program + "\" /uri:%u\n"))
      << "the user's entry hides the installed one";
  ASSERT_TRUE(RemoveUrlScheme().ok);
  EXPECT_EQ(Lookup().toStdString(), "none, handlers: ");
}

// A plain file stands where the data folder would be, so the applications folder cannot be created
// and registering must report a non-empty error.
TEST_F(UrlSchemeTest, UnwritableFolderIsReported) {
  Write(dir.path() + "/data", "a file where the folder should be");
  const UrlSchemeResult r = RegisterUrlScheme("/usr/bin/zyphone");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.isEmpty());
}

}  // namespace
}  // namespace zy
