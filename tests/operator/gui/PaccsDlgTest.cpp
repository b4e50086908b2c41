// "Configurazione tastiera" with the keyboard alone: choosing a modifier and
// a key in the drop-down lists, the half shortcut taken back when the row is
// left, Delete, the enabling of "Applica", the file it writes and the active
// table it replaces, a failed write said to the user, the list's texts and
// column widths, the combo opened by a click on the selected row, and the
// pictures of the dialog with an open list.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/gui/AppStyle.h"
#include "base/gui/Language.h"
#include "operator/ShortcutTable.h"
#include "operator/gui/PaccsDlg.h"
#include "operator/gui/PaccsView.h"
#include "operator/gui/ShortcutKeyEvent.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

using test::MessageBoxRecorder;
using test::TestApp;

// Keys P1, P2 and P3 in container order.
const std::vector<CKeyEntry> kKeys = {{0, 0x18011}, {1, 0x18012}, {2, 0x14001}};
constexpr int kRowMessages = 16;
constexpr int kRowP3 = 19;

std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class PaccsDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ui::UiLanguage::Instance().SwitchToItalian();
    ASSERT_TRUE(dir.isValid());
  }

  std::filesystem::path File() const {
    return std::filesystem::path(dir.path().toStdString()) / ShortcutFileName(0x10);
  }

  std::unique_ptr<CPaccsDlg> Open(std::filesystem::path file = {}) {
    auto dlg = std::make_unique<CPaccsDlg>(kKeys, active, file.empty() ? File() : std::move(file));
    dlg->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->activateWindow();
    dlg->View()->setFocus();
    return dlg;
  }

  // With the keyboard: to `row` with Down, to `column` with Right, F2 opens
  // the list, Down picks entry `entry`, Enter closes it.
  static void Choose(CPaccsDlg& dlg, int row, int column, int entry) {
    CPaccsView* view = dlg.View();
    // Leaving the row would take back its half shortcut: stay on it.
    if (view->currentIndex().row() != row) {
      QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
      for (int r = view->currentIndex().row(); r < row; ++r) QTest::keyClick(view, Qt::Key_Down);
    }
    QTest::keyClick(view, Qt::Key_Home);
    for (int c = 0; c < column; ++c) QTest::keyClick(view, Qt::Key_Right);
    ASSERT_EQ(view->currentIndex().row(), row);
    ASSERT_EQ(view->currentIndex().column(), column);
    QTest::keyClick(view, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(view->Editor());
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->accessibleName().isEmpty());
    for (int i = combo->currentIndex(); i < entry; ++i) QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentIndex(), entry);
    QTest::keyClick(combo, Qt::Key_Return);
    ASSERT_TRUE(test::WaitUntil([&] { return view->Editor() == nullptr; }));
  }

  QString Cell(CPaccsDlg& dlg, int row, int column) {
    return dlg.Model().index(row, column).data().toString();
  }

  QTemporaryDir dir;
  ActiveShortcuts active;
};

TEST_F(PaccsDlgTest, KeyboardAssignsAppliesAndActivates) {
  MessageBoxRecorder boxes;
  auto dlg = Open();
  QPushButton* apply = dlg->ApplyButton();
  EXPECT_FALSE(apply->isEnabled());
  // "Messaggi": Ctrl (entry 2), then F5 (entry 14).
  ASSERT_NO_FATAL_FAILURE(Choose(*dlg, kRowMessages, 1, 2));
  EXPECT_EQ(Cell(*dlg, kRowMessages, 1), "Ctrl");
  EXPECT_FALSE(apply->isEnabled());
  ASSERT_NO_FATAL_FAILURE(Choose(*dlg, kRowMessages, 2, 14));
  EXPECT_EQ(Cell(*dlg, kRowMessages, 2), "F5");
  EXPECT_TRUE(apply->isEnabled());
  // P3: Alt (entry 1) and F1 (entry 10).
  ASSERT_NO_FATAL_FAILURE(Choose(*dlg, kRowP3, 1, 1));
  ASSERT_NO_FATAL_FAILURE(Choose(*dlg, kRowP3, 2, 10));
  EXPECT_EQ(Cell(*dlg, kRowP3, 0), "P3");

  // Tab reaches "Applica"; Space presses it.
  QTest::keyClick(dlg->View(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), apply);
  QTest::keyClick(apply, Qt::Key_Space);
  EXPECT_EQ(FileBytes(File()), (std::vector<uint8_t>{0x08, 0x00, 0x74, 0x00, 0x10, 0x00,  //
                                                     0x10, 0x00, 0x70, 0x00, 0x02, 0xF8}));
  EXPECT_EQ(active.Match(0x08, 0x74), 16);
  EXPECT_EQ(active.Match(0x10, 0x70), 0xF802);
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_TRUE(boxes.calls.empty());

  // Opened again: the rows show the active table, the list starts on the
  // current value.
  dlg.reset();
  dlg = Open();
  EXPECT_EQ(Cell(*dlg, kRowMessages, 1), "Ctrl");
  EXPECT_EQ(Cell(*dlg, kRowMessages, 2), "F5");
  EXPECT_EQ(Cell(*dlg, 0, 1), "");
  dlg->View()->setCurrentIndex(dlg->Model().index(kRowMessages, 2));
  QTest::keyClick(dlg->View(), Qt::Key_Return);
  auto* combo = qobject_cast<QComboBox*>(dlg->View()->Editor());
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentText(), "F5");
  QTest::keyClick(combo, Qt::Key_Escape);
}

TEST_F(PaccsDlgTest, HalfShortcutIsTakenBackAndDeleteClearsARow) {
  active.Replace({{0x08, 0, 0x74, 16}});
  auto dlg = Open();
  // Only a modifier for "Riaggancio", then another row.
  ASSERT_NO_FATAL_FAILURE(Choose(*dlg, 1, 1, 3));
  EXPECT_EQ(Cell(*dlg, 1, 1), "Shift");
  QTest::keyClick(dlg->View(), Qt::Key_Down);
  EXPECT_EQ(Cell(*dlg, 1, 1), "");
  EXPECT_FALSE(dlg->ApplyButton()->isEnabled());
  // Only a key for "Si", then "Applica": taken back, nothing new written.
  ASSERT_NO_FATAL_FAILURE(Choose(*dlg, 2, 2, 0));
  EXPECT_TRUE(dlg->Apply());
  EXPECT_EQ(Cell(*dlg, 2, 2), "");
  EXPECT_EQ(FileBytes(File()), (std::vector<uint8_t>{0x08, 0x00, 0x74, 0x00, 0x10, 0x00}));

  // Delete on an empty row does nothing; on "Messaggi" it clears the row.
  QTest::keyClick(dlg->View(), Qt::Key_Delete);
  EXPECT_FALSE(dlg->ApplyButton()->isEnabled());
  dlg->View()->setCurrentIndex(dlg->Model().index(kRowMessages, 0));
  QTest::keyClick(dlg->View(), Qt::Key_Delete);
  EXPECT_EQ(Cell(*dlg, kRowMessages, 1), "");
  EXPECT_EQ(Cell(*dlg, kRowMessages, 2), "");
  EXPECT_TRUE(dlg->ApplyButton()->isEnabled());
  EXPECT_TRUE(dlg->Apply());
  EXPECT_TRUE(FileBytes(File()).empty());
  EXPECT_FALSE(active.Match(0x08, 0x74));
}

TEST_F(PaccsDlgTest, CarriedRecordsSurviveApply) {
  // P9 is not among the keys: its record goes through unchanged.
  const ShortcutRecord p9{0x04, 0, 0x7B, 0xF808};
  active.Replace({p9});
  auto dlg = Open();
  ASSERT_NO_FATAL_FAILURE(Choose(*dlg, 0, 1, 0));
  ASSERT_NO_FATAL_FAILURE(Choose(*dlg, 0, 2, 18));
  EXPECT_TRUE(dlg->Apply());
  EXPECT_EQ(FileBytes(File()), (std::vector<uint8_t>{0x00, 0x00, 0x78, 0x00, 0x00, 0x00,  //
                                                     0x04, 0x00, 0x7B, 0x00, 0x08, 0xF8}));
  EXPECT_EQ(active.Match(0x04, 0x7B), 0xF808);
}

TEST_F(PaccsDlgTest, FailedWriteIsSaidAndTheShortcutsStillAct) {
  MessageBoxRecorder boxes;
  const std::filesystem::path missing =
      std::filesystem::path(dir.path().toStdString()) / "gone" / ShortcutFileName(0x10);
  auto dlg = Open(missing);
  ASSERT_NO_FATAL_FAILURE(Choose(*dlg, kRowMessages, 1, 2));
  ASSERT_NO_FATAL_FAILURE(Choose(*dlg, kRowMessages, 2, 14));
  EXPECT_FALSE(dlg->Apply());
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_TRUE(boxes.calls[0].text.contains("Impossibile salvare le scorciatoie"));
  EXPECT_TRUE(boxes.calls[0].text.contains(QString::fromStdString(missing.string())));
  EXPECT_EQ(active.Match(0x08, 0x74), 16);
  EXPECT_FALSE(dlg->ApplyButton()->isEnabled());
}

TEST_F(PaccsDlgTest, ListTextsWidthsAndNames) {
  auto dlg = Open();
  CPaccsView* view = dlg->View();
  EXPECT_EQ(dlg->windowTitle(), "Configurazione tastiera");
  EXPECT_FALSE(view->accessibleName().isEmpty());
  EXPECT_EQ(dlg->ApplyButton()->accessibleName(), "Applica");
  EXPECT_EQ(dlg->ApplyButton()->objectName(), "button3");
  const double scale = view->logicalDpiX() / 96.0;
  const struct {
    int column;
    const char* header;
    int width;
  } columns[] = {{0, "Tasto", 120}, {1, "Modificatore", 105}, {2, "Tasto della tastiera", 105}};
  for (const auto& c : columns) {
    EXPECT_EQ(dlg->Model().headerData(c.column, Qt::Horizontal, Qt::DisplayRole).toString(),
              c.header);
    EXPECT_EQ(view->columnWidth(c.column), static_cast<int>(c.width * scale + 0.5));
  }
  EXPECT_EQ(dlg->Model().rowCount(), 20);
  EXPECT_EQ(Cell(*dlg, 0, 0), "Sgancio");
  EXPECT_EQ(Cell(*dlg, 17, 0), "P1");
  EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(PaccsDlgTest, ClickOnTheSelectedRowOpensTheList) {
  auto dlg = Open();
  CPaccsView* view = dlg->View();
  const QModelIndex cell = dlg->Model().index(3, 2);
  const QPoint at = view->visualRect(cell).center();
  // The first click selects the row; the second opens the list.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(view->currentIndex().row(), 3);
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  EXPECT_EQ(view->Editor(), nullptr);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  // Opened once no double click can follow.
  ASSERT_TRUE(test::WaitUntil([&] { return view->Editor() != nullptr; }));
  auto* combo = qobject_cast<QComboBox*>(view->Editor());
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 22);
  EXPECT_EQ(combo->itemText(0), "Barra spaziatrice");
  ASSERT_TRUE(test::WaitUntil([&] { return combo->view()->isVisible(); }));
  combo->hidePopup();
}

TEST_F(PaccsDlgTest, Screenshots) {
  const QString out = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "set ZY_SCREENSHOT_DIR to write the pictures";
  QDir().mkpath(out);
  ui::ApplyAppStyle();
  active.Replace({{0x08, 0, 0x74, 16}, {0x10, 0, 0x70, 0xF802}, {0x00, 0, 0x78, 0}});
  for (const bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    } else {
      ui::UiLanguage::Instance().SwitchToItalian();
    }
    auto dlg = Open();
    dlg->move(30, 30);
    CPaccsView* view = dlg->View();
    view->setCurrentIndex(dlg->Model().index(1, 1));
    QTest::keyClick(view, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(view->Editor());
    ASSERT_NE(combo, nullptr);
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(test::WaitUntil([&] { return combo->view()->isVisible(); }));
    QTest::qWait(100);
    // The dialog and its open list, as the screen shows them.
    QWidget* popup = combo->view()->window();
    QRect area = dlg->frameGeometry().united(popup->geometry());
    QPixmap picture(area.size());
    picture.fill(Qt::white);
    dlg->render(&picture, dlg->geometry().topLeft() - area.topLeft());
    popup->render(&picture, popup->geometry().topLeft() - area.topLeft());
    ASSERT_TRUE(
        picture.save(out + QStringLiteral("/keyboard-config-%1.png").arg(english ? "en" : "it")));
    combo->hidePopup();
  }
  ui::UiLanguage::Instance().SwitchToItalian();
}

TEST(ShortcutKeyEvent, QtKeysAsModifierAndKeyCodes) {
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<ShortcutPress> press;
  } cases[] = {
      {Qt::Key_F5, Qt::ControlModifier, ShortcutPress{0x08, 0x74}},
      {Qt::Key_F1, Qt::AltModifier, ShortcutPress{0x10, 0x70}},
      {Qt::Key_F12, Qt::ShiftModifier, ShortcutPress{0x04, 0x7B}},
      {Qt::Key_Space, {}, ShortcutPress{0x00, 0x20}},
      {Qt::Key_PageUp, Qt::ControlModifier | Qt::AltModifier, ShortcutPress{0x18, 0x21}},
      {Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier, ShortcutPress{0x0C, 0x22}},
      {Qt::Key_End, Qt::AltModifier | Qt::ShiftModifier, ShortcutPress{0x14, 0x23}},
      {Qt::Key_Home, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier,
       ShortcutPress{0x1C, 0x24}},
      {Qt::Key_Left, {}, ShortcutPress{0x00, 0x25}},
      {Qt::Key_Up, {}, ShortcutPress{0x00, 0x26}},
      {Qt::Key_Right, {}, ShortcutPress{0x00, 0x27}},
      {Qt::Key_Down, Qt::KeypadModifier, ShortcutPress{0x00, 0x28}},
      {Qt::Key_Escape, {}, ShortcutPress{0x00, 0x1B}},
      {Qt::Key_F13, {}, std::nullopt},
      {Qt::Key_A, Qt::ControlModifier, std::nullopt},
      {Qt::Key_Return, {}, std::nullopt},
      {Qt::Key_F5, Qt::MetaModifier, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortcutOfKey(c.key, c.modifiers), c.press) << c.key;
  }
  EXPECT_TRUE(IsTextEditingKey(Qt::Key_Home));
  EXPECT_TRUE(IsTextEditingKey(Qt::Key_Escape));
  EXPECT_FALSE(IsTextEditingKey(Qt::Key_F2));
}

}  // namespace
}  // namespace zy
