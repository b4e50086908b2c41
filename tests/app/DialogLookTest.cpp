// The dialogs of the program with a screen reader and in the common look:
// every control a user can reach has an accessible name in both languages,
// every dialog takes the look's palette, every text colour of the look has
// a contrast of at least 4.5:1, and an error box stays narrower than the
// screen on a long value.
//
// With ZY_SCREENSHOT_DIR set (and a real display, e.g. under Xvfb), the
// Screenshots case writes a picture of each dialog; run it once with
// QT_SCALE_FACTOR=2 for the 2x pictures.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AboutDlg.h"
#include "app/WarningDlg.h"
#include "app/WelcomeDlg.h"
#include "base/Contrast.h"
#include "base/gui/AppStyle.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "directory/gui/Import.h"
#include "directory/gui/PbNumber.h"
#include "link/LinkClient.h"
#include "phone/AppStart.h"
#include "phone/Session.h"
#include "phone/gui/Dial.h"
#include "phone/gui/Display.h"
#include "phone/gui/UcTextDlg.h"
#include "settings/gui/PasswordDlg.h"
#include "settings/gui/PrefDlg.h"
#include "settings/gui/SettingsDlg.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

Rgb RgbOf(const QColor& c) {
  return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
          static_cast<uint8_t>(c.blue())};
}

class DialogLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    ui::ApplyAppStyle();
    ui::UiLanguage::Instance().SwitchToItalian();
    session.settings = LoadStartupSettings(store);
  }
  void TearDown() override { ui::UiLanguage::Instance().SwitchToItalian(); }

  // Each dialog of the program, by name.
  std::vector<std::pair<const char*, std::function<std::unique_ptr<QDialog>()>>> Dialogs() {
    return {
        {"login", [this] { return std::make_unique<CWelcomeDlg>(store, link, session); }},
        {"connection", [this] { return std::make_unique<CSettingsDlg>(store, session.settings); }},
        {"settings-password", [] { return std::make_unique<CPassword>(); }},
        {"preferences", [this] { return std::make_unique<CPrefDlg>(store); }},
        {"link-lost", [] { return std::make_unique<CWarningDlg>(153, 0x2746); }},
        {"dial", [this] { return std::make_unique<CDial>(store); }},
        {"uc-text",
         [] { return std::make_unique<CUcTextDlg>(CUcTextDlg::Kind::Number, "0612345678"); }},
        {"about", [] { return std::make_unique<CAboutDlg>(kStrTitlePro); }},
        {"directory-entry", [] { return std::make_unique<CPbNumber>(PbNumberSetup{}); }},
        {"directory-import",
         [] { return std::make_unique<CImport>("Nome;Numero", DirectoryKind::kPrivate); }},
    };
  }

  MemorySettingsStore store;
  LinkClient link;
  AppSession session;
  test::MessageBoxRecorder boxes;
};

// The controls of `dialog` a keyboard user reaches.
std::vector<QWidget*> Reachable(QWidget& dialog) {
  std::vector<QWidget*> all;
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    // A spin box's own line edit is part of the spin box, which is named.
    if (qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
    if (w->isVisibleTo(&dialog) && w->focusPolicy() != Qt::NoFocus) all.push_back(w);
  }
  return all;
}

TEST_F(DialogLookTest, EveryReachableControlHasANameInBothLanguages) {
  for (bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    }
    for (auto& [name, make] : Dialogs()) {
      SCOPED_TRACE(std::string(name) + (english ? " (English)" : ""));
      std::unique_ptr<QDialog> dialog = make();
      dialog->show();
      QAccessibleInterface* window = QAccessible::queryAccessibleInterface(dialog.get());
      EXPECT_FALSE(window->text(QAccessible::Name).isEmpty());
      const std::vector<QWidget*> controls = Reachable(*dialog);
      EXPECT_FALSE(controls.empty());
      for (QWidget* w : controls) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(iface, nullptr);
        EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString();
      }
    }
  }
}

TEST_F(DialogLookTest, EveryDialogTakesTheLookAndItsTextsAreLegible) {
  for (auto& [name, make] : Dialogs()) {
    SCOPED_TRACE(name);
    std::unique_ptr<QDialog> dialog = make();
    EXPECT_EQ(dialog->palette().color(QPalette::Window), ui::look::kGraphite);
    EXPECT_EQ(dialog->palette().color(QPalette::WindowText), ui::look::kText);
  }
  for (const ui::ContrastPair& pair : ui::AppStyleContrastPairs()) {
    EXPECT_GE(ContrastRatio(RgbOf(pair.text), RgbOf(pair.background)), kContrastText) << pair.what;
  }
  // The display's text on its lavender, and inverted.
  EXPECT_GE(ContrastRatio(RgbOf(kDisplayText), RgbOf(kDisplayBackground)), kContrastText);
}

TEST_F(DialogLookTest, AnErrorBoxWithALongValueFitsTheScreen) {
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  const QString path = QStringLiteral("/srv/") + QString(3000, u'x') + QStringLiteral("/Dalmo.ini");
  ui::MessageBoxCall call{QMessageBox::Critical, QStringLiteral("Zyphone"),
                          QStringLiteral("Errore nell'impostazione del valore %1").arg(path),
                          QMessageBox::Ok};
  std::unique_ptr<QMessageBox> box = ui::MakeMessageBox(nullptr, call);
  box->show();
  QTest::qWait(20);
  EXPECT_LE(box->width(), screen.width());
  // Every character of the value is still there, for the reader and the
  // screen reader.
  EXPECT_EQ(box->text().remove(QChar(0x200B)), call.text);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(box.get())->text(QAccessible::Description),
            call.text);
  box->close();
  // Words of normal length are left alone.
  EXPECT_EQ(ui::BreakableText(QStringLiteral("Porta non valida: 70000")),
            QStringLiteral("Porta non valida: 70000"));
}

TEST_F(DialogLookTest, Screenshots) {
  const QString dir = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "set ZY_SCREENSHOT_DIR to write the pictures";
  QDir().mkpath(dir);
  const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
  for (auto& [name, make] : Dialogs()) {
    std::unique_ptr<QDialog> dialog = make();
    dialog->move(30, 30);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::qWait(150);
    const QString file = dir + QStringLiteral("/dialog-%1-%2x.png").arg(QLatin1String(name), scale);
    ASSERT_TRUE(dialog->grab().save(file));
  }
  ui::MessageBoxCall call{
      QMessageBox::Critical, QStringLiteral("Zyphone"),
      QStringLiteral("Errore nell'impostazione del valore ") + QString(300, u'x'), QMessageBox::Ok};
  std::unique_ptr<QMessageBox> box = ui::MakeMessageBox(nullptr, call);
  box->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
  QTest::qWait(150);
  ASSERT_TRUE(box->grab().save(dir + QStringLiteral("/dialog-error-%1x.png").arg(scale)));
}

}  // namespace
}  // namespace zy
