// "Assegna addebiti a:" against the simulator: the rows of the PBX's table,
// the price edit following the selected row, the buttons and the "+"/"-"
// keys, the frames the PBX receives on OK and the charges the charge panel
// then shows; no dialog when the table cannot be read; a link that is down
// at OK keeps the dialog and its rows.
//
// With ZY_SCREENSHOT_DIR set (and a real display, e.g. under Xvfb), the
// Screenshots case writes pictures of the dialog in both languages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "accounting/ChargeData.h"
#include "accounting/gui/PauxchDlg.h"
#include "accounting/gui/PchrgDlg.h"
#include "base/StringIds.h"
#include "base/gui/AppStyle.h"
#include "base/gui/Language.h"
#include "model/ExtInfo.h"
#include "phone/Session.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

// The room extension charged in every test; its number is 101 and its name "Camera 101".
constexpr uint16_t kRoom = 0x8030;

// Looks a string up by id in the language UiLanguage is using now, so expectations follow language
// switches.
QString Text(int id) { return ui::UiLanguage::Instance().Text(id); }

class PauxchDlgTest : public SimLinkTest {
 protected:
  void SetUp() override { TestApp(); }
  // UiLanguage is one process-wide instance. Switching back here keeps later tests, which expect
  // Italian texts such as "Codice", from seeing English after Screenshots.
  void TearDown() override {
    if (ui::UiLanguage::Instance().IsEnglish()) ui::UiLanguage::Instance().SwitchToItalian();
    SimLinkTest::TearDown();
  }

  // Sets up operator 200 (password "1", operator flag) and room 101. It adds three extra charges,
  // codes 1 to 3 at 250, 0 and 1200 hundredths, shown as "2,50", "0,00" and "12,00". It then logs
  // in as the operator and loads the extension list, which the dialog title uses.
  void Start() {
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x8010, "200");
    op.password = "1";
    op.name = "Reception";
    op.grants.operatorFlag = true;
    s.AddExtension(kRoom, "101").name = "Camera 101";
    s.AddAuxCharge(1, 250, "Minibar");
    s.AddAuxCharge(2, 0, "Lavanderia");
    s.AddAuxCharge(3, 1200, "Colazione");
    // Charge handlers are registered only while the link's handler set is not yet sealed.
    if (!link.Handlers().Sealed()) {
      ASSERT_TRUE(RegisterChargeHandlers(link, charges, charging, extensions));
    }
    StartWith(std::move(s), 300ms);
    SessionFlags flags;
    LoginParams p;
    p.extension = "200";
    p.password = "1";
    ASSERT_TRUE(Login(link, p, flags).ok);
    ASSERT_TRUE(extensions.Load(link));
  }

  // Holds references to the fixture's link, table and extensions, so the dialog and the assertions
  // see the same objects.
  AuxchDialogContext Context() { return {link, table, extensions}; }

  static QString Cell(const CPauxchDlg& d, int row, int column) {
    const QAbstractItemModel* m = d.Table()->model();
    return m->data(m->index(row, column)).toString();
  }
  // The five columns: code, description, price, quantity, total.
  static QStringList Row(const CPauxchDlg& d, int row) {
    QStringList out;
    for (int c = 0; c < 5; ++c) out << Cell(d, row, c);
    return out;
  }
  // Clicks the centre of the description cell, selecting the row as a user would; the price edit
  // follows that selection.
  static void Click(CPauxchDlg& d, int row) {
    QTableView* t = d.Table();
    const QRect r = t->visualRect(t->model()->index(row, 1));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
  }

  // Collects, in arrival order, the frames with code 0xFE28 that the simulator received; the tests
  // compare them with what OK sends.
  std::vector<pbxsim::Frame> Assignments() const {
    std::vector<pbxsim::Frame> out;
    for (const auto& f : sim->Received()) {
      if (f.code == 0xFE28) out.push_back(f);
    }
    return out;
  }

  CAuxchInfo table;
  CChargeInfo charges;
  CChargeData charging;
  CExtInfo extensions;
  MemorySettingsStore store;
};

TEST_F(PauxchDlgTest, RowsPriceEditAndAccessibleControls) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CPauxchDlg d(Context(), kRoom);
  ASSERT_TRUE(d.Load());
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Assegna addebiti a:  101-Camera 101"));
  const QAbstractItemModel* m = d.Table()->model();
  QStringList headers;
  for (int c = 0; c < m->columnCount(); ++c) headers << m->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, (QStringList{"Codice", "Descrizione", "Costo", "Quantità", "Totale"}));
  // Quantities start at 0 and totals at 0,00, whatever the price.
  EXPECT_EQ(Row(d, 0), (QStringList{"01", "Minibar", "2,50", "0", "0,00"}));
  EXPECT_EQ(Row(d, 1), (QStringList{"02", "Lavanderia", "0,00", "0", "0,00"}));
  EXPECT_EQ(Row(d, 2), (QStringList{"03", "Colazione", "12,00", "0", "0,00"}));
  // Six characters fit a value such as "656,00".
  EXPECT_EQ(d.PriceEdit()->maxLength(), 6);
  // No row is selected yet, so the edit is off.
  EXPECT_FALSE(d.PriceEdit()->isEnabled());

  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  // The edit follows the selected row, by mouse and by keys.
  struct Step {
    const char* how;
    int row;  // clicked; -1: the key below
    Qt::Key key;
    bool enabled;
  };
  // The edit is enabled only on the laundry row, whose price in the table is 0; minibar (250) and
  // breakfast (1200) keep their fixed prices.
  const std::vector<Step> steps = {{"click the laundry", 1, Qt::Key_unknown, true},
                                   {"click the minibar", 0, Qt::Key_unknown, false},
                                   {"down to the laundry", -1, Qt::Key_Down, true},
                                   {"down to breakfast", -1, Qt::Key_Down, false},
                                   {"up to the laundry", -1, Qt::Key_Up, true}};
  for (const Step& s : steps) {
    if (s.row >= 0) {
      Click(d, s.row);
    } else {
      // Keys go to the focused widget, so the table takes focus before each key.
      d.Table()->setFocus();
      QTest::keyClick(d.Table(), s.key);
    }
    EXPECT_EQ(d.PriceEdit()->isEnabled(), s.enabled) << s.how;
  }

  // Only the dialog's direct children are checked.
  for (QWidget* w : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
        qobject_cast<QTableView*>(w)) {
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
    }
  }
  // Closes without OK, so nothing is sent.
  d.reject();
}

TEST_F(PauxchDlgTest, ButtonsAndKeysThenOkChargeTheRoom) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CPauxchDlg d(Context(), kRoom);
  ASSERT_TRUE(d.Load());
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  // Minibar: "++" three times (button, key on the list, keypad key), then
  // "--" once by key.
  Click(d, 0);
  QTest::mouseClick(d.IncreaseButton(), Qt::LeftButton);
  QTest::keyClick(d.Table(), Qt::Key_Plus);
  QTest::keyClick(d.Table(), Qt::Key_Plus, Qt::KeypadModifier);
  QTest::keyClick(d.Table(), Qt::Key_Minus);
  // +1 by button, +1 by key, +1 by keypad key and -1 by key leave 2, and 2 × 2,50 = 5,00.
  EXPECT_EQ(Cell(d, 0, 3), "2");
  EXPECT_EQ(Cell(d, 0, 4), "5,00");
  // Laundry: 656,00 typed, then "+" in the edit.
  Click(d, 1);
  QTest::keyClicks(d.PriceEdit(), "656,00");
  QTest::keyClick(d.PriceEdit(), Qt::Key_Plus);
  // The "+" typed in the edit does not land in the text. The typed price becomes the total while
  // the quantity stays 0.
  EXPECT_EQ(d.PriceEdit()->text(), "656,00");
  EXPECT_EQ(Cell(d, 1, 3), "0");
  EXPECT_EQ(Cell(d, 1, 4), "656,00");
  // Breakfast: one "--", a credit.
  Click(d, 2);
  QTest::mouseClick(d.DecreaseButton(), Qt::LeftButton);
  EXPECT_EQ(Cell(d, 2, 3), "-1");
  // A decrease from 0 gives -1, a credit of 12,00.
  EXPECT_EQ(Cell(d, 2, 4), "-12,00");

  QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Accepted);

  // The charge panel reads the room's records back from the simulator.
  CPchrgDlg panel(ChargePanelContext{link, charges, extensions, charging, store});
  panel.SetSelection(ChargeMode::kPerExtension, {kRoom}, false);
  ASSERT_TRUE(panel.Load());

  struct Sent {
    uint16_t code, price;
    std::vector<uint8_t> payload;
  };
  // One frame per charge: code, price, and a payload of count and then 1 for a charge or 0 for a
  // credit. The laundry's 656,00 is 65600 hundredths, more than the 16-bit price holds. So it goes
  // as 65535 plus 65 in two frames.
  const std::vector<Sent> expected = {
      {1, 250, {2, 1}}, {2, 65535, {1, 1}}, {2, 65, {1, 1}}, {3, 1200, {1, 0}}};
  const auto got = Assignments();
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(got[i].subject, kRoom) << i;
    EXPECT_EQ(got[i].param1, expected[i].code) << i;
    EXPECT_EQ(got[i].param2, expected[i].price) << i;
    EXPECT_EQ(got[i].payload, expected[i].payload) << i;
  }
  // The charge panel shows what was charged: the costs of the four records.
  const QAbstractItemModel* m = panel.Table()->model();
  QStringList costs;
  // Column 9 is the cost. Both lists are sorted because only the set of records matters, not their
  // order.
  for (int r = 0; r < m->rowCount(); ++r) costs << m->data(m->index(r, 9)).toString().trimmed();
  costs.sort();
  QStringList want{"5,00", "655,35", "0,65", "-12,00"};
  want.sort();
  EXPECT_EQ(costs, want);
}

TEST_F(PauxchDlgTest, NoDialogWhenTheTableCannotBeRead) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Leaves requests with code 0xFE10 unanswered, which here makes the table load fail.
  sim->SetUnanswered(0xFE10, true);
  MessageBoxRecorder boxes;
  std::atomic<bool> modal{false};
  const std::vector<uint16_t> ids{kRoom};
  // Open returns false without showing the dialog, after one critical message box.
  EXPECT_FALSE(AuxchDialog::Open(Context(), ids, nullptr, modal));
  EXPECT_EQ(boxes.Texts(), QStringList{Text(kStrCannotLoadLists)});
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].icon, QMessageBox::Critical);
  // The modal flag is never raised when no dialog opens.
  EXPECT_FALSE(modal);
  // An empty list of extensions opens nothing either.
  EXPECT_FALSE(AuxchDialog::Open(Context(), {}, nullptr, modal));
}

TEST_F(PauxchDlgTest, OpenRaisesTheModalFlagAndChargesTheFirstKey) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::atomic<bool> modal{false};
  bool flagWhileOpen = false;
  uint16_t charged = 0;
  // Open blocks in the dialog's own event loop, so this zero-delay timer fires while the dialog is
  // modal; it records the state and closes the dialog. If no dialog is active it returns, and the
  // expectations below fail.
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<CPauxchDlg*>(QApplication::activeModalWidget());
    if (!d) return;
    flagWhileOpen = modal;
    charged = d->ExtensionId();
    // Cancel sends nothing.
    QTest::keyClick(d->Table(), Qt::Key_Plus);
    d->CancelButton()->click();
  });
  // Two extensions; the dialog opens for the first, kRoom.
  const std::vector<uint16_t> ids{kRoom, 0x8010};
  EXPECT_TRUE(AuxchDialog::Open(Context(), ids, nullptr, modal));
  EXPECT_TRUE(flagWhileOpen);
  EXPECT_EQ(charged, kRoom);
  // Lowered again once Open returns.
  EXPECT_FALSE(modal);
  EXPECT_TRUE(Assignments().empty());
}

TEST_F(PauxchDlgTest, ALinkDownAtOkKeepsTheDialogAndItsRows) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CPauxchDlg d(Context(), kRoom);
  ASSERT_TRUE(d.Load());
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  Click(d, 0);
  QTest::keyClick(d.Table(), Qt::Key_Plus);
  // Closed after a quantity was set, so OK cannot send.
  link.Close();
  MessageBoxRecorder boxes;
  QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), QStringList{Text(kStrAuxNotSent)});
  EXPECT_TRUE(d.isVisible());
  EXPECT_NE(d.result(), QDialog::Accepted);
  // The quantity set before OK is kept, and the sheet still holds its one pending frame: code 1,
  // price 250, count 1, a charge.
  EXPECT_EQ(Cell(d, 0, 3), "1");
  EXPECT_EQ(d.Sheet().Frames(), (std::vector<AuxchFrame>{{1, 250, 1, true}}));
  d.reject();
}

TEST_F(PauxchDlgTest, Screenshots) {
  const QString out = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  // Needs a target directory and a display; without the variable the test is skipped.
  if (out.isEmpty()) GTEST_SKIP() << "set ZY_SCREENSHOT_DIR to write the pictures";
  QDir().mkpath(out);
  ui::ApplyAppStyle();
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const bool english : {false, true}) {
    if (english) {
      // Only the second round switches language; TearDown switches back.
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    }
    CPauxchDlg d(Context(), kRoom);
    ASSERT_TRUE(d.Load());
    d.move(30, 30);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    Click(d, 0);
    QTest::keyClick(d.Table(), Qt::Key_Plus);
    QTest::keyClick(d.Table(), Qt::Key_Plus);
    Click(d, 1);
    QTest::keyClicks(d.PriceEdit(), "12,50");
    QTest::keyClick(d.PriceEdit(), Qt::Key_Plus);
    // Gives the event loop time to paint before the grab.
    QTest::qWait(150);
    ASSERT_TRUE(d.grab().save(out + (english ? QStringLiteral("/aux-charges-en.png")
                                             : QStringLiteral("/aux-charges-it.png"))));
    d.reject();
  }
}

}  // namespace
}  // namespace zy::test
