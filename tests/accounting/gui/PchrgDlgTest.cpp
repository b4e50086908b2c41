// "Documentazione addebiti" against the simulator: an operator's panel of
// two extensions with its rows, totals, filter, sort, export and printout
// (read back from the PDF with pdftotext); a failed read that had already
// cleared records still opens with them; the selection and filter dialogs
// refuse what cannot be a code or a threshold.
//
// With ZY_SCREENSHOT_DIR set (and a real display, e.g. under Xvfb), the
// Screenshots case writes pictures of the panel in both languages and of
// the filter and selection dialogs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeEdit>

#include "accounting/ChargeData.h"
#include "accounting/gui/ChargeTableModel.h"
#include "accounting/gui/ChooseAcc.h"
#include "accounting/gui/ChooseExt.h"
#include "accounting/gui/ChrgFilterDlg.h"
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

// Extension ids of 201 "Bar" and 202 "Spa" in Start's scenario.
constexpr uint16_t kBar = 0x0011;
constexpr uint16_t kSpa = 0x0012;

QString Text(int id) { return ui::UiLanguage::Instance().Text(id); }

class PchrgDlgTest : public SimLinkTest {
 protected:
  void SetUp() override { TestApp(); }
  // Restores Italian in the process-wide UiLanguage, since later tests compare Italian texts.
  void TearDown() override {
    if (ui::UiLanguage::Instance().IsEnglish()) ui::UiLanguage::Instance().SwitchToItalian();
    SimLinkTest::TearDown();
  }

  // Extensions 200 (the operator, logged in), 201 "Bar", 202 "Spa" and
  // their records.
  void Start() {
    // Five records. Bar has an external call on 10/12 (2 pulses, account 7) and an internal call
    // to 202. Spa has a credit of 12,50 on account 7, the incoming "<0612" with no pulses on
    // account 9, and an external call with 15 pulses on account 8.
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.name = "Reception";
    op.grants.operatorFlag = true;
    s.AddExtension(kBar, "201").name = "Bar";
    s.AddExtension(kSpa, "202").name = "Spa";
    // The panel shows this record with a 00:01:00 duration and a 00:00:10 wait; the 900 and 910 of
    // the last record show as 00:15:00.
    s.AddCharge(pbxsim::ExternalCharge(kBar, {2026, 12, 10, 9, 0, 0}, "0212345", 60, 70, 2, 7));
    s.AddCharge(pbxsim::InternalCharge(kBar, {2026, 12, 11, 9, 30, 0}, "202", 30, 40));
    s.AddCharge(pbxsim::ChargeOrCredit(kSpa, {2026, 12, 12, 8, 0, 0}, true, "202", 1250, 7));
    s.AddCharge(pbxsim::ExternalCharge(kSpa, {2026, 12, 9, 23, 0, 0}, "<0612", 10, 15, 0, 9));
    s.AddCharge(
        pbxsim::ExternalCharge(kSpa, {2026, 12, 13, 14, 5, 0}, "0039021234", 900, 910, 15, 8));
    // Skipped when the handler set is already sealed; Start runs more than once in
    // AFailedReadOpensOnlyWithWhatWasClearedAlready.
    if (!link.Handlers().Sealed()) {
      ASSERT_TRUE(RegisterChargeHandlers(link, info, charging, extensions));
    }
    StartWith(std::move(s), 300ms);
    SessionFlags flags;
    LoginParams p;
    p.extension = "200";
    p.password = "1";
    ASSERT_TRUE(Login(link, p, flags).ok);
    ASSERT_TRUE(extensions.Load(link));
    ChargeSettings settings;
    // Pulse charging at a unit price of 1000 with an empty tariff table. 2 pulses cost 2000 in the
    // panel's ten-thousandths, shown as "0.2000"; 15 pulses cost 15000, shown as "1.5000".
    settings.pulseCharging = true;
    settings.unitPrice = 1000;
    charging.Apply(std::make_shared<const ChargeState>(settings, TariffTable{}));
  }

  // Returns the panel even when Load fails, so a test can still count its rows; loaded, if given,
  // receives Load's result.
  std::unique_ptr<CPchrgDlg> Panel(ChargeMode mode, std::vector<uint16_t> items, bool clear,
                                   bool* loaded = nullptr) {
    auto panel =
        std::make_unique<CPchrgDlg>(ChargePanelContext{link, info, extensions, charging, store});
    panel->SetSelection(mode, std::move(items), clear);
    const bool ok = panel->Load();
    if (loaded) *loaded = ok;
    return panel;
  }

  // Display text of one cell of the panel's model.
  static QString Cell(const CPchrgDlg& p, int row, int column) {
    const QAbstractItemModel* m = p.Table()->model();
    return m->data(m->index(row, column)).toString();
  }
  static QStringList Column(const CPchrgDlg& p, int column) {
    QStringList out;
    for (int r = 0; r < p.Table()->model()->rowCount(); ++r) out << Cell(p, r, column);
    return out;
  }

  CChargeInfo info;
  CChargeData charging;
  CExtInfo extensions;
  MemorySettingsStore store;
};

TEST_F(PchrgDlgTest, OperatorPerExtensionRowsTotalsFilterAndSort) {
  Start();
  MessageBoxRecorder boxes;
  bool loaded = false;
  // With clear false the records are read but stay in the simulator.
  auto panel = Panel(ChargeMode::kPerExtension, {kBar, kSpa}, false, &loaded);
  ASSERT_TRUE(loaded);
  // A good load shows no message box.
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_EQ(panel->windowTitle(), Text(kStrChargesByExtension) + " 201-Bar 202-Spa");
  EXPECT_EQ(sim->Charges().size(), 5u) << "nothing cleared";

  // Newest first; the texts of each kind of record.
  ASSERT_EQ(panel->Table()->model()->rowCount(), 5);
  EXPECT_EQ(Column(*panel, kColStart),
            (QStringList{"13/12/26 14:05:00", "12/12/26 08:00:00", "11/12/26 09:30:00",
                         "10/12/26 09:00:00", "09/12/26 23:00:00"}));
  EXPECT_EQ(Column(*panel, kColOwner),
            (QStringList{"202-Spa", "202-Spa", "201-Bar", "201-Bar", "202-Spa"}));
  EXPECT_EQ(Column(*panel, kColNumber),
            (QStringList{"0039021234", "202-Spa", "202-Spa", "0212345", "<0612"}));
  // Empty for the internal call, which has no account.
  EXPECT_EQ(Column(*panel, kColAccount), (QStringList{"8", "7", "", "7", "9"}));
  // Only external calls show pulses; 15 + 2 makes the total 17.
  EXPECT_EQ(Column(*panel, kColPulses), (QStringList{"15", "", "", "2", ""}));
  // The credit of 1250 hundredths shows negative, with a comma.
  EXPECT_EQ(Column(*panel, kColCost)[1], QString("-12,50"));
  EXPECT_EQ(Column(*panel, kColCost)[2], QString()) << "an internal call shows no cost";
  EXPECT_EQ(Column(*panel, kColCost)[3], QString("0.2000"));
  EXPECT_EQ(Column(*panel, kColWait)[3], QString("00:00:10"));
  EXPECT_EQ(Column(*panel, kColDuration)[0], QString("00:15:00"));
  EXPECT_EQ(panel->TotalPulsesField()->text(), QString("17"));
  // The cost field shows TotalCost, in ten-thousandths, with two decimals: 2000 + 15000 - 125000 =
  // -108000 gives "-10.80".
  EXPECT_EQ(panel->TotalCostField()->text(),
            QString::number(static_cast<double>(panel->View().TotalCost()) / 10000.0, 'f', 2));
  // The incoming call has no price: nothing added for it.
  const QString incoming = Column(*panel, kColCost)[4];
  EXPECT_EQ(incoming, QString()) << "not computed: shown empty";
  // The credit counts as -125000: its 1250 hundredths scaled by 100 to ten-thousandths.
  EXPECT_EQ(panel->View().TotalCost(), 2000 + 15000 - 125000);
  // All three buttons are on while rows are shown.
  for (QPushButton* b : {panel->FilterButton(), panel->ExportButton(), panel->PrintButton()}) {
    EXPECT_TRUE(b->isEnabled()) << b->accessibleName().toStdString();
  }
  // Fixed row heights and the panel's column widths.
  EXPECT_EQ(panel->Table()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  for (int c = 0; c < static_cast<int>(kChargeColumns); ++c) {
    // Each column is at least as wide as the model's width for it.
    EXPECT_GE(panel->Table()->columnWidth(c), ChargeTableModel::ColumnWidth(c)) << c;
  }
  // The start text, e.g. "13/12/26 14:05:00", fits in its column.
  EXPECT_GE(panel->Table()->columnWidth(kColStart),
            panel->Table()->fontMetrics().horizontalAdvance(Cell(*panel, 0, kColStart)))
      << "the start is not cut";
  // The panel opens sorted by start, newest first.
  EXPECT_EQ(panel->Table()->horizontalHeader()->sortIndicatorSection(), kColStart);
  EXPECT_EQ(panel->Table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

  // Sort: a header click on the cost column sorts it with its flag 0
  // (descending; the marker of the unpriced call as the most negative
  // value); a second click flips it.
  QTest::mouseClick(panel->Table()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(panel->Table()->columnViewportPosition(kColCost) + 5, 5));
  EXPECT_EQ(panel->View().SortColumn(), kColCost);
  // Descending cost gives 1.5000, then 0.2000, then the internal call's empty cell and the credit,
  // with the unpriced incoming call last.
  EXPECT_EQ(Column(*panel, kColCost), (QStringList{"1.5000", "0.2000", "", "-12,50", incoming}));
  EXPECT_EQ(panel->Table()->horizontalHeader()->sortIndicatorSection(), kColCost);
  EXPECT_EQ(panel->Table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
  // ClickColumn does what a second header click does.
  panel->ClickColumn(kColCost);
  EXPECT_EQ(Column(*panel, kColCost), (QStringList{incoming, "-12,50", "", "0.2000", "1.5000"}));
  EXPECT_EQ(panel->Table()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
  // The keyboard: Ctrl+S on a cell of the pulses column.
  panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  panel->Table()->setFocus();
  // Ctrl+S sorts by the current cell's column, so the current index is placed in the pulses column
  // first.
  panel->Table()->setCurrentIndex(panel->Table()->model()->index(0, kColPulses));
  QTest::keyClick(panel->Table(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(panel->View().SortColumn(), kColPulses);
  // Flag 0 for pulses: incoming first, then by pulses, the others before.
  EXPECT_EQ(Column(*panel, kColPulses), (QStringList{"15", "2", "", "", ""}));

  // Filter: more than 10 pulses; charges and credits pass it.
  CChrgFilterDlg dialog(panel->View().Filter());
  dialog.Condition(0)->setChecked(true);
  dialog.ThresholdField()->setText("10");
  ASSERT_TRUE(dialog.Store());
  panel->SetFilter(dialog.Result());
  // The 15-pulse call passes, and so does the credit, though it has no pulses; the 2-pulse call
  // and the rest drop out.
  EXPECT_EQ(Column(*panel, kColOwner), (QStringList{"202-Spa", "202-Spa"}));
  EXPECT_EQ(panel->TotalPulsesField()->text(), QString("15"));
  // 15000 - 125000 = -110000 ten-thousandths, shown as "-11.00".
  EXPECT_EQ(panel->TotalCostField()->text(), QString("-11.00"));
  // A filter that leaves nothing: export and print off, the filter still on.
  ChargeFilter none;
  none.flags = kFilterCodes;
  // No record has account 12345, so nothing passes.
  none.codes = "12345";
  panel->SetFilter(none);
  EXPECT_EQ(panel->Table()->model()->rowCount(), 0);
  EXPECT_FALSE(panel->ExportButton()->isEnabled());
  EXPECT_FALSE(panel->PrintButton()->isEnabled());
  // The filter stays available so that an empty result can be undone.
  EXPECT_TRUE(panel->FilterButton()->isEnabled());
  EXPECT_EQ(panel->TotalPulsesField()->text(), QString("0"));
  panel->hide();
}

TEST_F(PchrgDlgTest, ExportAsksForTheHeaderAndReportsFailedWrites) {
  Start();
  // Bar only: the newer internal call, then the external one.
  auto panel = Panel(ChargeMode::kPerExtension, {kBar}, false);
  QTemporaryDir dir;
  const QString header =
      "Interno;Urbana;Numero di telefono;Trasferita a;Codice conto;Inizio;Attesa risposta;"
      "Durata;Scatti;Costo\n";
  // Newest first. The internal call leaves line, account, pulses and cost empty; the external one
  // shows "1-Linea 1", account 7, 2 pulses and "0.2000".
  const QString rows =
      "201-Bar;;202-Spa;;;11/12/26 09:30:00;00:00:10;00:00:30;;\n"
      "201-Bar;1-Linea 1;0212345;;7;10/12/26 09:00:00;00:00:10;00:01:00;2;0.2000\n";
  const struct {
    QMessageBox::StandardButton answer;
    const char* file;
    ChargeExportResult result;
    QString content;
    int message;  // 0: none after the question
  } cases[] = {
      {QMessageBox::Yes, "yes.csv", ChargeExportResult::kOk, header + rows, 0},
      {QMessageBox::No, "no.csv", ChargeExportResult::kOk, rows, 0},
      {QMessageBox::Cancel, "cancel.csv", ChargeExportResult::kCancelled, "", 0},
      {QMessageBox::Yes, "/dev/full", ChargeExportResult::kWriteFailed, "", kStrFileWriteError},
      {QMessageBox::Yes, "missing/x.csv", ChargeExportResult::kCannotOpen, "", kStrFileOpenError},
  };
  // Each case answers the header question with c.answer. Cancel still leaves an empty file, and
  // kCannotOpen shows no question, so the file is opened before the question is asked.
  for (const auto& c : cases) {
    MessageBoxRecorder boxes(c.answer);
    // Absolute names are used as given; /dev/full opens but fails every write.
    const QString path =
        c.file[0] == '/' ? QString(c.file) : dir.path() + u'/' + QString::fromUtf8(c.file);
    EXPECT_EQ(panel->ExportTo(path), c.result) << c.file;
    QStringList expected;
    // Every case whose file opens gets the header question first.
    if (c.result != ChargeExportResult::kCannotOpen) expected << Text(kStrAskHeader);
    if (c.message) expected << Text(c.message);
    EXPECT_EQ(boxes.Texts(), expected) << c.file;
    if (c.result != ChargeExportResult::kCannotOpen) {
      // Cancel is the question's default answer.
      EXPECT_EQ(boxes.calls.front().defaultButton, QMessageBox::Cancel);
    }
    // Skips /dev/full and the path that never opened, since neither leaves a file to read back.
    if (c.file[0] != '/' && c.result != ChargeExportResult::kCannotOpen) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
      EXPECT_EQ(QString::fromUtf8(f.readAll()), c.content) << c.file;
    }
  }
}

TEST_F(PchrgDlgTest, PrintsTitleHeadersRowsAndTheSummaryRowsToPdf) {
  // pdftotext reads the PDF back as text; without it the test is skipped.
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  Start();
  auto panel = Panel(ChargeMode::kPerExtension, {kBar, kSpa}, false);
  QTemporaryDir dir;
  const QString pdf = dir.path() + "/charges.pdf";
  {
    // The writer finishes the PDF when it is destroyed at the closing brace, before pdftotext
    // reads it.
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    // All five rows and the summary fit on one page.
    EXPECT_EQ(panel->PrintTo(writer), 1);
  }
  QProcess run;
  // -layout keeps each printed row on one text line, which the summary checks rely on; "-" sends
  // the text to stdout.
  run.start(pdftotext, {"-layout", pdf, "-"});
  ASSERT_TRUE(run.waitForFinished(20000));
  const QString text = QString::fromUtf8(run.readAllStandardOutput());
  EXPECT_TRUE(text.contains(Text(kStrChargesByExtension).trimmed())) << text.toStdString();
  EXPECT_TRUE(text.contains("Numero di telefono")) << text.toStdString();
  EXPECT_TRUE(text.contains("0039021234")) << text.toStdString();
  // The summary rows: the names in the pulses column, the totals after.
  const QStringList lines = text.split(u'\n');
  // Returns the first text line that contains part, with runs of spaces squeezed to one, or an
  // empty string.
  const auto line = [&](const QString& part) {
    for (const QString& l : lines) {
      if (l.contains(part)) return l.simplified();
    }
    return QString();
  };
  // The label sits in the pulses column with the total after it, so the squeezed line ends "Scatti
  // totali 17".
  EXPECT_TRUE(line("Scatti totali").endsWith("Scatti totali 17")) << text.toStdString();
  EXPECT_TRUE(line("Costo totale").endsWith("Costo totale " + panel->TotalCostField()->text()))
      << text.toStdString();
  // The summary comes after the last data row.
  EXPECT_LT(lines.indexOf(QRegularExpression(".*0039021234.*")),
            lines.indexOf(QRegularExpression(".*Scatti totali.*")));

  // Many rows: more pages, and a page range prints only those.
  std::vector<pbxsim::ChargeRecord> many;
  for (int i = 0; i < 120; ++i) {
    // 120 more Bar records in November. The day 1 + i % 28 stays between 1 and 28 and the minute i
    // % 60 between 0 and 59, so every date is valid.
    sim->AddCharge(
        pbxsim::ExternalCharge(kBar, {2026, 11, 1 + i % 28, 10, i % 60, 0}, "0212345", 5, 6, 1, 1));
  }
  // A new panel reads the records added after Start.
  auto big = Panel(ChargeMode::kPerExtension, {kBar}, false);
  QPdfWriter all(dir.path() + "/all.pdf");
  const int pages = big->PrintTo(all);
  EXPECT_GE(pages, 3);
  QPdfWriter range(dir.path() + "/range.pdf");
  // Pages 2 to 3 give two pages.
  EXPECT_EQ(big->PrintTo(range, 2, 3), 2);
}

// With clear false the failed read opens no panel. With clear true, the Bar records read and
// cleared before the stall still open it.
TEST_F(PchrgDlgTest, AFailedReadOpensOnlyWithWhatWasClearedAlready) {
  const struct {
    bool clear;
    bool opens;
    int rows;
  } cases[] = {{false, false, 0}, {true, true, 2}};
  for (const auto& c : cases) {
    Start();
    // The second extension's request gets no answer.
    sim->SetChargeStallAfter(1);
    MessageBoxRecorder boxes;
    // Starts opposite to the expected value, so a flag that Panel never sets fails the check.
    bool loaded = !c.opens;
    auto panel = Panel(ChargeMode::kPerExtension, {kBar, kSpa}, c.clear, &loaded);
    EXPECT_EQ(loaded, c.opens) << c.clear;
    EXPECT_EQ(boxes.Texts(), QStringList{Text(kStrCannotLoadLists)}) << c.clear;
    EXPECT_EQ(panel->Table()->model()->rowCount(), c.rows) << c.clear;
    // The shared info container ends empty after the failed query in both cases.
    EXPECT_EQ(info.Size(), 0u) << "a failed query leaves the container empty";
    if (c.clear) {
      EXPECT_EQ(Column(*panel, kColOwner), (QStringList{"201-Bar", "201-Bar"}));
      // 5 records minus Bar's 2 leaves 3.
      EXPECT_EQ(sim->Charges().size(), 3u) << "the first extension's records were cleared";
    }
    // Tears the link down by hand and resets the link and containers, so the next round's Start
    // begins clean.
    SimLinkTest::TearDown();
    link.Resume();
    extensions.Clear();
    info.Clear();
  }
}

TEST_F(PchrgDlgTest, ThePanelKeepsItsRectangle) {
  Start();
  {
    // Accounts 7 and 9 match the Bar external call, the credit and the incoming call: three rows.
    auto panel = Panel(ChargeMode::kPerAccountCode, {7, 9}, false);
    EXPECT_EQ(panel->windowTitle(), Text(kStrChargesByCode) + " 7 9");
    EXPECT_EQ(panel->Table()->model()->rowCount(), 3);
    panel->setGeometry(60, 70, 700, 300);
    // Closing writes the panel's rectangle to store.
    panel->reject();
  }
  const auto saved = ReadWindowRect(store, kPchrgWindow);
  ASSERT_TRUE(saved);
  // The stored rect keeps left and right, so the width is right - left.
  EXPECT_EQ(saved->right - saved->left, 700);
  auto again = Panel(ChargeMode::kPerAccountCode, {7}, false);
  // A new panel takes the stored size, even for other codes.
  EXPECT_EQ(again->geometry().size(), QSize(700, 300));
}

TEST_F(PchrgDlgTest, Screenshots) {
  const QString out = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "set ZY_SCREENSHOT_DIR to write the pictures";
  QDir().mkpath(out);
  ui::ApplyAppStyle();
  Start();
  // Shows a widget at a fixed place, waits for it to paint and saves a PNG named after it under
  // out.
  auto shoot = [&](QWidget& w, const QString& name) {
    w.move(30, 30);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(150);
    ASSERT_TRUE(w.grab().save(out + u'/' + name + QStringLiteral(".png")));
    w.hide();
  };
  for (const bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    }
    const QString suffix = english ? QStringLiteral("-english") : QString();
    auto panel = Panel(ChargeMode::kPerExtension, {kBar, kSpa}, false);
    // A fixed size, so the pictures in both languages match.
    panel->resize(1000, 300);
    shoot(*panel, "charges" + suffix);
    ChargeFilter f;
    // Three conditions with limits, so the picture of the filter shows filled fields.
    f.flags = kFilterPulses | kFilterDate | kFilterTime;
    f.threshold = 10;
    f.from = ChargeDateTime{2026, 12, 1, 22, 0, 0};
    f.to = ChargeDateTime{2026, 12, 31, 6, 30, 0};
    CChrgFilterDlg filter(f);
    shoot(filter, "charges-filter" + suffix);
    CChooseExt choose(ExtensionChoices(extensions), true);
    // Moves item 1 to the chosen list before the picture.
    choose.Available()->item(1)->setSelected(true);
    choose.AddSelected();
    shoot(choose, "charges-choose-extensions" + suffix);
    CChooseAcc codes(true);
    codes.CodeField()->setText("7");
    (void)codes.AddTyped();
    // Typed but not added, so the picture shows text in the field.
    codes.CodeField()->setText("12");
    shoot(codes, "charges-choose-codes" + suffix);
  }
}

// ParseAccountCode takes decimal 0 to 65535 with spaces around it; signs, letters, empty text and
// leading zeros as in "000007" give nothing.
TEST(ChargeDialogsTest, AccountCodesAreWholeNumbersUpTo65535) {
  TestApp();
  const struct {
    const char* typed;
    std::optional<uint16_t> code;
  } cases[] = {{"0", 0},   {"65535", 65535}, {" 42 ", 42}, {"70000", {}}, {"65536", {}},
               {"-1", {}}, {"12a", {}},      {"", {}},     {"000007", {}}};
  for (const auto& c : cases) {
    EXPECT_EQ(ParseAccountCode(QString::fromUtf8(c.typed)), c.code) << c.typed;
  }
  MessageBoxRecorder boxes;
  CChooseAcc dialog(false);
  EXPECT_TRUE(dialog.ClearBox()->isHidden());
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  for (const char* typed : {"70000", "12", "7", "12"}) {
    dialog.CodeField()->setText(typed);
    // Return adds the typed code. 70000 is refused with one box; 4464 would be 70000 - 65536, a
    // 16-bit wrap. 12 and 7 are added, and the second 12 is dropped.
    QTest::keyClick(dialog.CodeField(), Qt::Key_Return);
  }
  EXPECT_EQ(boxes.Texts(), QStringList{Text(kStrBadAccountCode)}) << "70000 is not account 4464";
  EXPECT_EQ(dialog.Codes(), (std::vector<uint16_t>{12, 7})) << "12 once";
  EXPECT_TRUE(dialog.OkButton()->isEnabled());
  // Item 0 is 12; removing it leaves 7.
  dialog.List()->item(0)->setSelected(true);
  dialog.RemoveButton()->click();
  EXPECT_EQ(dialog.Codes(), (std::vector<uint16_t>{7}));
  // The clearing box shows only when the constructor gets true.
  CChooseAcc privileged(true);
  EXPECT_FALSE(privileged.ClearBox()->isHidden());
}

TEST(ChargeDialogsTest, FilterDialogRefusesBadInputsAndStoresTheRest) {
  TestApp();
  // A fixed now, so the default dates are predictable.
  const QDateTime now(QDate(2026, 12, 13), QTime(16, 40));
  const struct {
    const char* threshold;
    const char* codes;
    int message;  // 0: stored
  } cases[] = {{"abc", "", kStrEnterInteger},
               {"2.5", "", kStrEnterInteger},
               {"256", "", kStrBadThreshold},
               {"-1", "", kStrBadThreshold},
               {"255", "70000", kStrBadCodeList},
               {"12", "7;1a", kStrBadCodeList},
               {"0", "7;65535", 0},
               {"255", "", 0}};
  for (const auto& c : cases) {
    MessageBoxRecorder boxes;
    // A fresh dialog per case. Non-integers give kStrEnterInteger, values outside 0 to 255 give
    // kStrBadThreshold, and codes that are too big or not digits give kStrBadCodeList. Result
    // stays the empty filter whenever Store fails.
    CChrgFilterDlg dialog(ChargeFilter{}, nullptr, now);
    dialog.ThresholdField()->setText(c.threshold);
    dialog.CodeField()->setText(c.codes);
    EXPECT_EQ(dialog.Store(), c.message == 0) << c.threshold << " " << c.codes;
    if (c.message) {
      EXPECT_EQ(boxes.Texts(), QStringList{Text(c.message)}) << c.threshold << " " << c.codes;
      EXPECT_EQ(dialog.Result(), ChargeFilter{}) << "nothing stored";
    }
  }

  // Every condition with its choice; the pickers show the year and give
  // from and to; "Azzera filtro" unticks all and forgets the limits.
  CChrgFilterDlg dialog(ChargeFilter{}, nullptr, now);
  EXPECT_TRUE(dialog.FromDate()->displayFormat().contains("yyyy"));
  // A limit never set starts at now's date, 13/12/2026.
  EXPECT_EQ(dialog.FromDate()->date(), now.date()) << "an unset limit starts at now";
  for (int i = 0; i < CChrgFilterDlg::kConditions; ++i) {
    EXPECT_FALSE(dialog.Choice(i)->isEnabled()) << i;
    dialog.Condition(i)->setChecked(true);
    EXPECT_TRUE(dialog.Choice(i)->isEnabled()) << i;
    // Alternating 0 and 1 gives the choices {0,1,0,1,...}.
    dialog.Choice(i)->setCurrentIndex(i % 2);
  }
  EXPECT_EQ(dialog.Choice(7)->itemText(1), QString("Solo le entranti"));
  dialog.ThresholdField()->setText("10");
  dialog.PrefixField()->setText("00;39");
  dialog.FromDate()->setDate(QDate(2025, 1, 2));
  dialog.FromTime()->setTime(QTime(22, 0));
  dialog.ToTime()->setTime(QTime(2, 30));
  ASSERT_TRUE(dialog.Store());
  ChargeFilter f = dialog.Result();
  // One bit per ticked condition; with all eight ticked the flags are 0xFF.
  EXPECT_EQ(f.flags, 0xFF);
  EXPECT_EQ(f.choices, (std::array<uint32_t, 8>{0, 1, 0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(f.threshold, 10);
  EXPECT_EQ(f.prefixes, "00;39");
  ASSERT_TRUE(f.from && f.to);
  EXPECT_EQ(*f.from, (ChargeDateTime{2025, 1, 2, 22, 0, 0}));
  // The to date was never changed, so it keeps now's date with the new time of 02:30.
  EXPECT_EQ(*f.to, (ChargeDateTime{2026, 12, 13, 2, 30, 0}));
  // Opened again on the stored filter: the pickers show it.
  CChrgFilterDlg again(f, nullptr, now);
  EXPECT_EQ(again.FromDate()->date(), QDate(2025, 1, 2));
  EXPECT_EQ(again.ToTime()->time(), QTime(2, 30));
  EXPECT_EQ(again.Choice(1)->currentIndex(), 1);
  // Reset unticks every condition; Store then saves no flags and drops from and to.
  again.ResetButton()->click();
  for (int i = 0; i < CChrgFilterDlg::kConditions; ++i) {
    EXPECT_FALSE(again.Condition(i)->isChecked()) << i;
  }
  ASSERT_TRUE(again.Store());
  EXPECT_EQ(again.Result().flags, 0);
  EXPECT_FALSE(again.Result().from);
  EXPECT_FALSE(again.Result().to);
}

// Walks every descendant of both dialogs, not just the direct children.
TEST(ChargeDialogsTest, EveryControlHasAnAccessibleName) {
  TestApp();
  CChrgFilterDlg filter(ChargeFilter{});
  CChooseAcc codes(true);
  for (QDialog* dialog : std::initializer_list<QDialog*>{&filter, &codes}) {
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
      if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
          qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
          qobject_cast<QListWidget*>(w)) {
        // The line edit inside a spin box or combo box belongs to that control and is not checked
        // on its own.
        if (w->parentWidget() && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
        if (w->parentWidget() && qobject_cast<QComboBox*>(w->parentWidget())) continue;
        EXPECT_FALSE(w->accessibleName().isEmpty())
            << dialog->objectName().toStdString() << " " << w->metaObject()->className();
      }
    }
  }
}

}  // namespace
}  // namespace zy::test
