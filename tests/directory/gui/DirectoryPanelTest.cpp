// The directory panels against the simulator, in-process: the session is
// logged in and the model loaded with the core login, the panels run on the
// offscreen platform, and the simulator plays the PBX. Each case drives a
// panel the way a user does (typing, clicks, keys, the editor and the import
// dialog) and checks what reaches the PBX (frames, data memory) and what the
// panel shows.
//
// With ZY_SCREENSHOT_DIR set (and a real display, e.g. under Xvfb), the
// Screenshots case writes pictures of the panels, the editor and the import
// dialog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/gui/AppStyle.h"
#include "base/gui/Language.h"
#include "directory/DirectoryCopy.h"
#include "directory/gui/DirectoryTableModel.h"
#include "directory/gui/Import.h"
#include "directory/gui/PbNumber.h"
#include "directory/gui/PpdipDlg.h"
#include "directory/gui/PpdirDlg.h"
#include "link/Codes.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"
#include "platform/qt/QtText.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"
#include "support/SimLink.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace zy {
namespace {

using namespace std::chrono_literals;

// The logged-in extension, owner of the private speed dials read and written below.
constexpr uint16_t kOwnId = 0x0010;
// A line whose id has bit 8 set: its routing 0x4181 also has a route bit.
constexpr uint16_t kOddLine = 0x0181;

// One system directory record as the simulator stores it, keyed by short number.
struct SystemRecord {
  uint16_t shortNumber;
  std::vector<std::string> fields;  // routing, area, number, name
};

// One entry per routing kind: "7fff" default, "0" none, "302" a route, "4181" a line. The areas 2,
// 0, 4, 0 show one-based as 3, 1, 5, 1.
const std::vector<SystemRecord> kSystemEntries = {
    {5, {"7fff", "2", "0612345678", "Rossi Mario"}},
    {12, {"0", "0", "0298765432", "rosa fiori"}},
    {30, {"302", "4", "ro55", "Bianchi"}},
    {31, {"4181", "0", "0811111", "Linea dispari"}},
};

// Each case starts its own simulator and login through Start, then opens one panel at a time
// through Open. The hooks set there answer the file and printer choices without any dialog, and
// message boxes are recorded and answered by boxes.
class DirectoryPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected texts are Italian, so each case starts in Italian.
    test::TestApp();
    ui::UiLanguage::Instance().SwitchToItalian();
  }
  // The panel is destroyed first, while the link and simulator it was opened on still run. The
  // language is put back because UiLanguage is one instance shared by every case.
  void TearDown() override {
    panel.reset();
    ui::UiLanguage::Instance().SwitchToItalian();
    link.Close();
    // sim is empty in a case that ends before Start, such as Screenshots without
    // ZY_SCREENSHOT_DIR.
    if (sim) sim->Stop();
  }

  // The PBX: extension 200 (privileged or not), the directory with digits 3
  // and prefix 7, the private one with prefix 66, two routes and two lines.
  void Start(bool privileged = true) {
    pbxsim::Scenario s;
    auto& own = s.AddExtension(kOwnId, "200");
    own.password = "1234";
    own.grants.privileged = privileged;
    // Owner 0 holds the directory's digit count, so short numbers show with three digits.
    s.SetRecord(0, kParamDirDigits, "3");
    s.SetRecord(kOwnerDirPrefix, kParamServiceCode, "7");
    s.SetRecord(kOwnerPrivatePrefix, kParamServiceCode, "66");
    for (const SystemRecord& r : kSystemEntries) {
      s.SetRecordTexts(r.shortNumber, kParamDirEntry, r.fields);
    }
    // Speed dial 7 of this extension, shown as "6607" in the private panel.
    s.SetRecordTexts(kOwnId, kParamPrivateEntry + 7, {"7fff", "0331234", "Casa"});
    // Another extension's speed dial: not this one's.
    s.SetRecordTexts(0x0011, kParamPrivateEntry + 8, {"7fff", "999", "Altrui"});
    // The second route is the one written as routing "302" and listed as "02" in the editor.
    s.AddTrunkRoute(0x6001);
    s.AddTrunkRoute(0x6002);
    // The second line, kOddLine, is the one written as routing "4181" and listed second in the
    // editor.
    s.AddTrunkLine(0x4000 | 0x0081, "0107");
    s.AddTrunkLine(0x4000 | kOddLine, "0203");
    LoginParams params;
    params.extension = "200";
    params.password = "1234";
    // The directory copies are attached before the login so the model's load step fills them, as
    // the size check below confirms.
    AttachDirectories(model, directories);
    // The reply time injected short: 10 s in the program.
    ASSERT_NO_FATAL_FAILURE(
        test::StartSimAndLogIn(sim, std::move(s), link, params, flags, model, 300ms));
    // All four system records must have loaded before any panel opens.
    ASSERT_EQ(directories.system.Snapshot()->Entries().size(), kSystemEntries.size());
  }

  DirectoryPanel& Open(DirectoryKind kind) {
    // PrepareLists is called before each panel, with no parent widget.
    EXPECT_TRUE(DirectoryPanel::PrepareLists(link, model, nullptr));
    // The system panel works on the system copy, the private panel on the personal copy.
    DirectoryPanelContext context{store, link, model,
                                  kind == DirectoryKind::kSystem
                                      ? static_cast<DirectoryCopy&>(directories.system)
                                      : static_cast<DirectoryCopy&>(directories.personal)};
    if (kind == DirectoryKind::kSystem) {
      // Assigning replaces, and so destroys, any panel opened earlier in the case.
      panel = std::make_unique<CPpdirDlg>(context);
    } else {
      panel = std::make_unique<CPpdipDlg>(context);
    }
    DirectoryPanelHooks hooks;
    // Records each title asked for. Export gets exportPath and import gets importPath, which is
    // the same file, so an export can be imported back.
    hooks.chooseFile = [this](bool save, const QString& title) {
      chosenTitles << title;
      return save ? exportPath : importPath;
    };
    // Prints to pdfPath as PDF and returns true, as if the user confirmed the printer.
    hooks.choosePrinter = [this](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdfPath);
      return true;
    };
    panel->SetHooks(std::move(hooks));
    panel->show();
    // The panel must be on screen before keys and clicks reach it.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    return *panel;
  }

  // The texts of one column, top to bottom.
  QStringList Column(int column) const {
    QStringList texts;
    // Reads through the table's model, so the texts come in the order and under the filter shown.
    const auto* m = panel->Table()->model();
    for (int r = 0; r < m->rowCount(); ++r) texts << m->index(r, column).data().toString();
    return texts;
  }
  void SelectRow(const QString& shortNumber) {
    const QStringList shown = Column(0);
    // The row is found by its shown short number, e.g. "7005", in column 0.
    const int row = static_cast<int>(shown.indexOf(shortNumber));
    ASSERT_GE(row, 0) << shortNumber.toStdString();
    // Focus goes to the table so the key clicks that follow reach it.
    panel->Table()->setFocus();
    panel->Table()->setCurrentIndex(panel->Table()->model()->index(row, 0));
    panel->Table()->selectRow(row);
  }
  // Frames of a code the simulator received since the last ClearReceived.
  std::vector<pbxsim::Frame> Frames(uint16_t c) const {
    // Only frames since the last ClearReceived count, so cases clear just before the action they
    // check.
    std::vector<pbxsim::Frame> out;
    for (const auto& f : sim->Received()) {
      if (f.code == c) out.push_back(f);
    }
    return out;
  }
  std::vector<uint16_t> KeysSent() const {
    std::vector<uint16_t> keys;
    // Each key frame carries one key in its subject: dialling "7005" gives '7', '0', '0', '5'.
    for (const auto& f : Frames(code::kKey)) keys.push_back(f.subject);
    return keys;
  }
  // The fields of a record in the simulator's data memory.
  std::vector<std::string> Fields(uint16_t owner, uint16_t param) const {
    // A missing record gives no fields, which the cases use to tell that an entry was deleted.
    const auto raw = sim->Record(owner, param);
    if (!raw) return {};
    std::vector<std::string> fields;
    std::string field;
    // Each field ends with a zero byte; any bytes after the last zero are not returned.
    for (const uint8_t b : *raw) {
      if (b == 0) {
        fields.push_back(field);
        field.clear();
      } else {
        field.push_back(static_cast<char>(b));
      }
    }
    return fields;
  }
  // Answers the next modal dialog of type T with `act` once it is shown.
  template <class T, class F>
  void WhenModal(F act) {
    // The click that opens a dialog blocks in its modal loop, so act must be scheduled before that
    // click. The pollers that run it are owned by the fixture.
    test::WhenModal<T>(pollers, std::move(act));
  }

  // Records every message box shown and answers it with Yes.
  test::MessageBoxRecorder boxes{QMessageBox::Yes};
  QTemporaryDir dir;
  // Declared after dir, so the temporary directory exists when this path is built, since members
  // initialise in declaration order.
  QString exportPath = dir.filePath(QStringLiteral("agenda.csv"));
  QString importPath = exportPath;
  QString pdfPath = dir.filePath(QStringLiteral("agenda.pdf"));
  QStringList chosenTitles;
  MemorySettingsStore store;
  LinkClient link;
  SessionFlags flags;
  Directories directories;  // before the model, whose load step uses it
  PbxModel model;
  std::unique_ptr<pbxsim::Simulator> sim;
  std::unique_ptr<DirectoryPanel> panel;
  // The timers stay alive until the fixture is destroyed.
  std::vector<std::unique_ptr<QTimer>> pollers;
};

// --- Showing, filtering, sorting, dialling ---------------------------------

TEST_F(DirectoryPanelTest, ListFiltersSortsAndDialsWithoutTypingIntoThePhone) {
  Start();
  DirectoryPanel& p = Open(DirectoryKind::kSystem);
  EXPECT_EQ(p.windowTitle(), QStringLiteral("Elenco telefonico"));
  EXPECT_EQ(p.Table()->model()->columnCount(), 4);
  // Without a filter the rows follow the short numbers ascending.
  EXPECT_EQ(Column(0), (QStringList{"7005", "7012", "7030", "7031"}));
  EXPECT_EQ(Column(3), (QStringList{"3", "1", "5", "1"}));
  // Printing needs rows; "Modifica" needs a selected row.
  EXPECT_TRUE(p.PrintButton()->isEnabled());
  EXPECT_FALSE(p.EditButton()->isEnabled());

  // Cleared so the check below sees only what typing into the filters sends.
  sim->ClearReceived();
  // "Per area" first, then "Per nome": the area field is emptied, the name
  // column sorts and shows the arrow.
  QTest::keyClicks(p.FilterField(FilterKind::kArea), QStringLiteral("1"));
  // Area text "1" is stored area 0: entries 12 and 31.
  EXPECT_EQ(Column(0), (QStringList{"7012", "7031"}));
  QTest::keyClicks(p.FilterField(FilterKind::kName), QStringLiteral("ro"));
  EXPECT_TRUE(p.FilterField(FilterKind::kArea)->text().isEmpty());
  // Names sort without case, "rosa" before "rossi".
  EXPECT_EQ(Column(1), (QStringList{"rosa fiori", "Rossi Mario"}));
  EXPECT_EQ(p.Table()->horizontalHeader()->sortIndicatorSection(), 1);
  EXPECT_EQ(p.Table()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
  // The same text by number: only numbers that begin with exactly "ro".
  p.FilterField(FilterKind::kName)->clear();
  QTest::keyClicks(p.FilterField(FilterKind::kPhoneNumber), QStringLiteral("ro"));
  // The number filter on "ro" leaves only "ro55".
  EXPECT_EQ(Column(2), (QStringList{"ro55"}));
  QTest::keyClick(p.FilterField(FilterKind::kPhoneNumber), Qt::Key_Backspace);
  QTest::keyClick(p.FilterField(FilterKind::kPhoneNumber), Qt::Key_Backspace);
  // Two backspaces empty the field, and every row is back.
  EXPECT_EQ(Column(0).size(), 4);
  // Typing in the filters sent no key to the PBX.
  QTest::qWait(50);
  EXPECT_TRUE(KeysSent().empty());

  // A click on the current sort column reverses it.
  p.ClickHeader(0);
  p.ClickHeader(0);
  EXPECT_EQ(Column(0), (QStringList{"7031", "7030", "7012", "7005"}));
  EXPECT_EQ(p.Table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
  // Ctrl+1 is the keyboard's click on the first header.
  QTest::keyClick(p.Table(), Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(Column(0).first(), QStringLiteral("7005"));

  // Enter dials the selected row's short number as keys; so does a
  // double-click.
  SelectRow(QStringLiteral("7005"));
  EXPECT_TRUE(p.EditButton()->isEnabled());
  QTest::keyClick(p.Table(), Qt::Key_Return);
  // Keys reach the simulator asynchronously, so the check waits for all four.
  ASSERT_TRUE(test::WaitUntil([&] { return KeysSent().size() >= 4; }));
  EXPECT_EQ(KeysSent(), (std::vector<uint16_t>{'7', '0', '0', '5'}));
  sim->ClearReceived();
  // Row 1 of the ascending list is 7012. The single click selects it, then the double-click dials
  // it.
  const QRect cell = p.Table()->visualRect(p.Table()->model()->index(1, 1));
  QTest::mouseClick(p.Table()->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(p.Table()->viewport(), Qt::LeftButton, {}, cell.center());
  ASSERT_TRUE(test::WaitUntil([&] { return KeysSent().size() >= 4; }));
  EXPECT_EQ(KeysSent(), (std::vector<uint16_t>{'7', '0', '1', '2'}));
}

// --- Changes --------------------------------------------------------------

TEST_F(DirectoryPanelTest, NewEntryWithARouteThenEditFiveToSixThenDelete) {
  Start();
  DirectoryPanel& p = Open(DirectoryKind::kSystem);

  // "Nuovo": the editor opens with the next free short number and writes
  // the chosen route.
  QString prefilled;
  QString prefix;
  // Registered before the click, because the click runs the editor modally. The values read here
  // are checked once the click returns.
  WhenModal<CPbNumber>([&](CPbNumber& e) {
    prefilled = e.ShortNumberField()->text();
    prefix = e.PrefixField()->text();
    e.ShortNumberField()->setText(QStringLiteral("40"));
    e.NameField()->setText(QStringLiteral("Verdi"));
    e.NumberField()->setText(QStringLiteral("055123"));
    // Area index 6 is written as area "6".
    e.AreaList()->setCurrentIndex(6);
    e.Choice(RoutingChoice::kRoute)->click();
    // Route index 1 writes routing "302".
    e.RouteList()->setCurrentIndex(1);
    e.OkButton()->click();
  });
  sim->ClearReceived();
  p.NewButton()->click();
  // 0 is the lowest free short number (5, 12, 30, 31 are used), padded to three digits.
  EXPECT_EQ(prefilled, QStringLiteral("000"));
  EXPECT_EQ(prefix, QStringLiteral("7"));
  EXPECT_EQ(Fields(40, kParamDirEntry), (std::vector<std::string>{"302", "6", "055123", "Verdi"}));
  // A new entry gives one write and no delete.
  EXPECT_EQ(Frames(code::kWrite).size(), 1u);
  EXPECT_TRUE(Column(0).contains(QStringLiteral("7040")));

  // "Modifica" on entry 5, short number 6: the new record is written, then
  // the old one deleted.
  SelectRow(QStringLiteral("7005"));
  WhenModal<CPbNumber>([](CPbNumber& e) {
    EXPECT_EQ(e.windowTitle(), QStringLiteral("Modifica numero in agenda"));
    EXPECT_TRUE(e.Choice(RoutingChoice::kDefault)->isChecked());
    EXPECT_EQ(e.AreaList()->currentIndex(), 2);
    e.ShortNumberField()->setText(QStringLiteral("6"));
    e.OkButton()->click();
  });
  sim->ClearReceived();
  p.EditButton()->click();
  const auto writes = Frames(code::kWrite);
  const auto deletes = Frames(code::kDelete);
  ASSERT_EQ(writes.size(), 1u);
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(writes[0].param1, 6);
  EXPECT_EQ(deletes[0].param1, 5);
  // The write precedes the delete, so the entry stays stored under one of its two numbers at every
  // step.
  std::vector<uint16_t> order;
  for (const auto& f : sim->Received()) {
    if (f.code == code::kWrite || f.code == code::kDelete) order.push_back(f.code);
  }
  EXPECT_EQ(order, (std::vector<uint16_t>{code::kWrite, code::kDelete}));
  EXPECT_FALSE(sim->Record(5, kParamDirEntry).has_value());
  // The rest of the record moves unchanged to short number 6.
  EXPECT_EQ(Fields(6, kParamDirEntry),
            (std::vector<std::string>{"7fff", "2", "0612345678", "Rossi Mario"}));
  EXPECT_TRUE(Column(0).contains(QStringLiteral("7006")));
  EXPECT_FALSE(Column(0).contains(QStringLiteral("7005")));

  // A short number already used: message 293, the editor stays open.
  SelectRow(QStringLiteral("7006"));
  bool stayedOpen = false;
  WhenModal<CPbNumber>([&](CPbNumber& e) {
    e.ShortNumberField()->setText(QStringLiteral("12"));
    e.OkButton()->click();
    // Read right after OK: a refused number keeps the editor visible, and reject then closes it.
    stayedOpen = e.isVisible();
    e.reject();
  });
  sim->ClearReceived();
  p.EditButton()->click();
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(boxes.Texts().contains(QString::fromUtf8("Numero breve già utilizzato")));
  // Nothing reaches the PBX after a refusal.
  EXPECT_TRUE(Frames(code::kWrite).empty());

  // The Delete key removes the selected entry at once.
  SelectRow(QStringLiteral("7006"));
  sim->ClearReceived();
  // The delete frame's param1 carries the short number.
  QTest::keyClick(p.Table(), Qt::Key_Delete);
  ASSERT_EQ(Frames(code::kDelete).size(), 1u);
  EXPECT_EQ(Frames(code::kDelete)[0].param1, 6);
  EXPECT_FALSE(sim->Record(6, kParamDirEntry).has_value());
  EXPECT_FALSE(Column(0).contains(QStringLiteral("7006")));
}

TEST_F(DirectoryPanelTest, RoutingOpensAsItWasAndAnUnchangedShortNumberIsOnlyWritten) {
  Start();
  DirectoryPanel& p = Open(DirectoryKind::kSystem);
  struct Case {
    QString row;
    RoutingChoice choice;
    QString listText;  // the route or line shown; empty: none
    std::string routing;
  };
  // Each case opens an entry with one routing kind and confirms it unchanged.
  const Case cases[] = {
      {QStringLiteral("7005"), RoutingChoice::kDefault, {}, "7fff"},
      {QStringLiteral("7012"), RoutingChoice::kNone, {}, "0"},
      {QStringLiteral("7030"), RoutingChoice::kRoute, QStringLiteral("02"), "302"},
      // 0x4181 has a route bit too; it is a line and stays one.
      {QStringLiteral("7031"), RoutingChoice::kLine, QStringLiteral("3-385(2/03)"), "4181"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.toStdString());
    SelectRow(c.row);
    bool checked = false;
    QString shown;
    bool routesOn = false;
    bool linesOn = false;
    // Only the list of the checked kind is enabled, and it shows the stored route or line.
    WhenModal<CPbNumber>([&](CPbNumber& e) {
      checked = e.Choice(c.choice)->isChecked();
      routesOn = e.RouteList()->isEnabled();
      linesOn = e.LineList()->isEnabled();
      if (c.choice == RoutingChoice::kRoute) shown = e.RouteList()->currentText();
      if (c.choice == RoutingChoice::kLine) shown = e.LineList()->currentText();
      e.OkButton()->click();
    });
    sim->ClearReceived();
    p.EditButton()->click();
    EXPECT_TRUE(checked);
    EXPECT_EQ(shown, c.listText);
    EXPECT_EQ(routesOn, c.choice == RoutingChoice::kRoute);
    EXPECT_EQ(linesOn, c.choice == RoutingChoice::kLine);
    // With an unchanged short number there is one write and no delete, and the routing field keeps
    // its text.
    EXPECT_EQ(Frames(code::kWrite).size(), 1u);
    EXPECT_TRUE(Frames(code::kDelete).empty());
    // Drops the one-character prefix "7": "7031" gives 31.
    const uint16_t shortNumber = static_cast<uint16_t>(c.row.mid(1).toUInt());
    const auto fields = Fields(shortNumber, kParamDirEntry);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields[0], c.routing);
  }
}

TEST_F(DirectoryPanelTest, WithoutThePrivilegeTheSystemDirectoryCannotBeChanged) {
  // Extension 200 logs in without the privilege.
  Start(false);
  DirectoryPanel& p = Open(DirectoryKind::kSystem);
  // Every change button is hidden; printing stays available.
  for (QPushButton* b : {p.NewButton(), p.EditButton(), p.ImportButton(), p.ExportButton()}) {
    EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
  }
  EXPECT_TRUE(p.PrintButton()->isVisible());
  SelectRow(QStringLiteral("7005"));
  sim->ClearReceived();
  QTest::keyClick(p.Table(), Qt::Key_Delete);
  // Leaves time for a frame to arrive, had one been sent.
  QTest::qWait(50);
  EXPECT_TRUE(Frames(code::kDelete).empty());
  EXPECT_TRUE(sim->Record(5, kParamDirEntry).has_value());

  // The private directory is the extension's own: everything is offered.
  DirectoryPanel& own = Open(DirectoryKind::kPrivate);
  for (QPushButton* b : {own.NewButton(), own.EditButton(), own.ImportButton(), own.ExportButton(),
                         own.PrintButton()}) {
    EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
  }
}

TEST_F(DirectoryPanelTest, PrivatePanelShowsAndChangesOnlyThisExtensionsSpeedDials) {
  Start();
  DirectoryPanel& p = Open(DirectoryKind::kPrivate);
  EXPECT_EQ(p.windowTitle(), QStringLiteral("Numeri brevi personali"));
  EXPECT_EQ(p.Table()->model()->columnCount(), 3);
  // The private panel has no area filter field.
  EXPECT_EQ(p.FilterField(FilterKind::kArea), nullptr);
  // Only kOwnId's entry 7 shows; entry 8 of extension 0x0011 does not.
  EXPECT_EQ(Column(0), (QStringList{"6607"}));
  EXPECT_EQ(Column(1), (QStringList{"Casa"}));

  WhenModal<CPbNumber>([](CPbNumber& e) {
    // Private entries have no area. The short number takes two digits and is prefilled "00", since
    // 0 is free.
    EXPECT_FALSE(e.AreaList()->isEnabled());
    EXPECT_EQ(e.ShortNumberField()->maxLength(), 2);
    EXPECT_EQ(e.PrefixField()->text(), QStringLiteral("66"));
    EXPECT_EQ(e.ShortNumberField()->text(), QStringLiteral("00"));
    e.ShortNumberField()->setText(QStringLiteral("9"));
    e.NameField()->setText(QStringLiteral("Ufficio"));
    e.NumberField()->setText(QStringLiteral("+39 06"));
    e.Choice(RoutingChoice::kLine)->click();
    e.LineList()->setCurrentIndex(1);
    e.OkButton()->click();
  });
  p.NewButton()->click();
  // Written under the extension's own owner at kParamPrivateEntry plus the short number, holding
  // routing, number and name but no area. Line index 1 gives "4181".
  EXPECT_EQ(Fields(kOwnId, kParamPrivateEntry + 9),
            (std::vector<std::string>{"4181", "+39 06", "Ufficio"}));
  EXPECT_EQ(Column(0), (QStringList{"6607", "6609"}));

  SelectRow(QStringLiteral("6609"));
  sim->ClearReceived();
  QTest::keyClick(p.Table(), Qt::Key_Return);
  ASSERT_TRUE(test::WaitUntil([&] { return KeysSent().size() >= 4; }));
  // Dials the prefix "66" followed by the padded short number.
  EXPECT_EQ(KeysSent(), (std::vector<uint16_t>{'6', '6', '0', '9'}));
}

// --- Files and printing ---------------------------------------------------

TEST_F(DirectoryPanelTest, ExportThenReimportOverwritingGivesTheSameEntriesWithDefaultRouting) {
  Start();
  DirectoryPanel& p = Open(DirectoryKind::kSystem);
  // Yes to message 308: the header line first.
  p.ExportButton()->click();
  EXPECT_EQ(chosenTitles.last(), QStringLiteral("Esporta file di testo"));
  ASSERT_FALSE(boxes.calls.empty());
  EXPECT_EQ(boxes.calls.back().text,
            QStringLiteral("Vuoi salvare l'intestazione sulla prima riga del file?"));
  // The header question defaults to No.
  EXPECT_EQ(boxes.calls.back().defaultButton, QMessageBox::No);
  QFile file(exportPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  file.close();
  // The export separates fields with ";" and writes one line per entry in short-number order, with
  // areas one-based and routing left out.
  EXPECT_EQ(text, QByteArray("Numero breve;Nome;Numero di telefono;Area\n"
                             "5;Rossi Mario;0612345678;3\n"
                             "12;rosa fiori;0298765432;1\n"
                             "30;Bianchi;ro55;5\n"
                             "31;Linea dispari;0811111;1\n"));

  // A filter that the import resets.
  QTest::keyClicks(p.FilterField(FilterKind::kName), QStringLiteral("ro"));
  p.ClickHeader(2);
  boxes.calls.clear();
  WhenModal<CImport>([](CImport& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Importa agenda da file di testo"));
    // Separator index 1 and the header box match the exported file, as the count of 4 out of 4
    // below shows.
    d.SeparatorList()->setCurrentIndex(1);
    d.HeaderBox()->setChecked(true);
    EXPECT_EQ(d.FieldList(CImport::Field::kArea)->currentText(), QStringLiteral("Area"));
    // Overwriting is the default choice.
    EXPECT_TRUE(d.OverwriteChoice()->isChecked());
    d.OkButton()->click();
  });
  sim->ClearReceived();
  p.ImportButton()->click();
  EXPECT_EQ(chosenTitles.last(), QStringLiteral("Importa file di testo"));
  // Only the count message is shown.
  EXPECT_EQ(boxes.Texts(), (QStringList{QStringLiteral("Importate 4 voci su 4")}));
  // File area 3 is stored back as "2". The file carries no routing, so every entry, line entry 31
  // included, comes back with "7fff".
  for (const SystemRecord& r : kSystemEntries) {
    const auto fields = Fields(r.shortNumber, kParamDirEntry);
    ASSERT_EQ(fields.size(), 4u) << r.shortNumber;
    EXPECT_EQ(fields[0], "7fff");
    EXPECT_EQ(std::vector<std::string>(fields.begin() + 1, fields.end()),
              std::vector<std::string>(r.fields.begin() + 1, r.fields.end()));
  }
  // Overwriting deletes each existing entry and writes each line of the file: four of each.
  EXPECT_EQ(Frames(code::kDelete).size(), kSystemEntries.size());
  EXPECT_EQ(Frames(code::kWrite).size(), kSystemEntries.size());
  // The list without a filter, by short number.
  EXPECT_TRUE(p.FilterField(FilterKind::kName)->text().isEmpty());
  EXPECT_EQ(Column(0), (QStringList{"7005", "7012", "7030", "7031"}));
  EXPECT_EQ(p.Table()->horizontalHeader()->sortIndicatorSection(), 0);
}

TEST_F(DirectoryPanelTest, CancellingTheHeaderQuestionKeepsTheOldFile) {
  Start();
  DirectoryPanel& p = Open(DirectoryKind::kSystem);
  {
    // The file is closed when the block ends, before the export runs.
    QFile file(exportPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("vecchio\n");
  }
  // A second recorder, answering Cancel to the header question.
  test::MessageBoxRecorder cancel(QMessageBox::Cancel);
  p.ExportButton()->click();
  QFile file(exportPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Cancel stops the export before the file is touched.
  EXPECT_EQ(file.readAll(), QByteArray("vecchio\n"));
}

TEST_F(DirectoryPanelTest, ImportDialogChecksItsChoicesInOrderAndStaysOpen) {
  Start();
  DirectoryPanel& p = Open(DirectoryKind::kPrivate);
  {
    QFile file(importPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Comma-separated, CRLF line ends, two fields and no header.
    file.write("Ufficio,0612\r\nCasa,0331\r\n");
  }
  QStringList seen;
  WhenModal<CImport>([&](CImport& d) {
    // Two fields: with automatic numbers name and number are preset, the
    // area has no field left: 415.
    d.AutoNumberBox()->setChecked(true);
    // With automatic numbers, no field feeds the short number.
    EXPECT_FALSE(d.FieldList(CImport::Field::kShort)->isEnabled());
    EXPECT_EQ(d.FieldList(CImport::Field::kShort)->currentIndex(), -1);
    // The name list offers one item per field in the file.
    EXPECT_EQ(d.FieldList(CImport::Field::kName)->count(), 2);
    // The header box's change presets the lists again, for automatic numbers.
    d.HeaderBox()->setChecked(true);
    d.HeaderBox()->setChecked(false);
    EXPECT_EQ(d.FieldList(CImport::Field::kName)->currentText(), QStringLiteral("Campo 1"));
    EXPECT_EQ(d.FieldList(CImport::Field::kNumber)->currentText(), QStringLiteral("Campo 2"));
    EXPECT_EQ(d.FieldList(CImport::Field::kArea)->currentIndex(), -1);
    // Refused with message 415, because the area has no field.
    d.OkButton()->click();
    // Records visibility after OK: the dialog must stay open.
    seen << (d.isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
    // "Aggiorna agenda" turns automatic numbers off and disables them.
    d.UpdateChoice()->click();
    EXPECT_FALSE(d.AutoNumberBox()->isChecked());
    EXPECT_FALSE(d.AutoNumberBox()->isEnabled());
    d.OverwriteChoice()->click();
    EXPECT_TRUE(d.AutoNumberBox()->isEnabled());
    d.reject();
  });
  sim->ClearReceived();
  p.ImportButton()->click();
  // The OK ran once and left the dialog open.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("open")}));
  EXPECT_EQ(boxes.Texts(),
            (QStringList{QString::fromUtf8(
                "Selezionare un campo da cui prelevare\nl'informazione dell'area")}));
  // Rejecting the dialog leaves the PBX untouched.
  EXPECT_TRUE(Frames(code::kWrite).empty());
  EXPECT_TRUE(Frames(code::kDelete).empty());
}

TEST_F(DirectoryPanelTest, PrintsTheRowsShownToPdf) {
  Start();
  DirectoryPanel& p = Open(DirectoryKind::kSystem);
  // "zz" matches no name, so printing is disabled.
  QTest::keyClicks(p.FilterField(FilterKind::kName), QStringLiteral("zz"));
  EXPECT_FALSE(p.PrintButton()->isEnabled());
  p.FilterField(FilterKind::kName)->clear();
  // Typing and erasing a letter empties the field again and brings back every row.
  QTest::keyClick(p.FilterField(FilterKind::kName), Qt::Key_A);
  QTest::keyClick(p.FilterField(FilterKind::kName), Qt::Key_Backspace);
  ASSERT_TRUE(p.PrintButton()->isEnabled());
  p.PrintButton()->click();
  QFile pdf(pdfPath);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // Four rows fit on one page. The three endings count "/Type /Page" objects but not "/Type
  // /Pages", whose next byte is 's'.
  EXPECT_EQ(
      bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
}

// --- Screen reader and language --------------------------------------------

TEST_F(DirectoryPanelTest, EveryControlHasANameInBothLanguages) {
  Start();
  // The Italian pass runs first, then English; the switch lasts until TearDown.
  for (bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    }
    std::vector<std::unique_ptr<QDialog>> dialogs;
    Open(DirectoryKind::kSystem);
    // The panel moves out of the fixture, so it is destroyed with the other dialogs at the end of
    // each pass.
    dialogs.push_back(std::move(panel));
    // A new-entry editor, with no entry, on the system copy.
    dialogs.push_back(std::make_unique<CPbNumber>(
        PbNumberSetup{directories.system.Snapshot(), std::nullopt, model.routes.Snapshot(),
                      model.lines.Snapshot()}));
    // An import dialog given a header line of four fields.
    dialogs.push_back(std::make_unique<CImport>("a,b,c,d", DirectoryKind::kSystem));
    for (auto& d : dialogs) {
      SCOPED_TRACE(d->objectName().toStdString() + (english ? " (English)" : ""));
      d->show();
      EXPECT_FALSE(
          QAccessible::queryAccessibleInterface(d.get())->text(QAccessible::Name).isEmpty());
      for (QWidget* w : d->findChildren<QWidget*>()) {
        // A field's own clear button counts although it takes no focus and
        // shows only once the field has text: a screen reader lists it.
        const bool fieldButton =
            qobject_cast<QAbstractButton*>(w) && qobject_cast<QLineEdit*>(w->parentWidget());
        // Hidden and unfocusable widgets are skipped, except the line edits' clear buttons.
        if (!fieldButton && (!w->isVisibleTo(d.get()) || w->focusPolicy() == Qt::NoFocus)) {
          continue;
        }
        // The line edit inside a combo box is skipped; the combo box itself is checked.
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(iface, nullptr);
        EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString();
      }
    }
    if (english) {
      // dialogs[0] is the panel pushed first.
      auto* shown = static_cast<DirectoryPanel*>(dialogs[0].get());
      EXPECT_EQ(shown->windowTitle(), QStringLiteral("Directory"));
      EXPECT_EQ(shown->Table()->model()->headerData(0, Qt::Horizontal).toString(),
                QStringLiteral("Short number"));
      EXPECT_EQ(shown->FilterField(FilterKind::kName)->accessibleName(), QStringLiteral("By name"));
    }
  }
}

TEST_F(DirectoryPanelTest, AtItsLeastSizeEveryColumnTitleFitsAndEveryColumnShows) {
  // The program's look, where the titles are widest.
  ui::ApplyAppStyle();
  Start();
  struct Case {
    DirectoryKind kind;
    bool english;
  };
  // Both panel kinds in both languages.
  const Case cases[] = {{DirectoryKind::kSystem, false},
                        {DirectoryKind::kPrivate, false},
                        {DirectoryKind::kSystem, true},
                        {DirectoryKind::kPrivate, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind == DirectoryKind::kSystem ? "system" : "private") +
                 (c.english ? " english" : " italian"));
    if (c.english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    } else {
      ui::UiLanguage::Instance().SwitchToItalian();
    }
    DirectoryPanel& p = Open(c.kind);
    // Resizes to the least size the layout allows, then waits for the window to take it.
    p.resize(p.minimumSize());
    ASSERT_TRUE(test::WaitUntil([&] { return p.size() == p.minimumSize(); }));
    // Lets the header lay out its sections at the new size.
    QCoreApplication::processEvents();
    QHeaderView* header = p.Table()->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
      const QString title = p.Table()->model()->headerData(column, Qt::Horizontal).toString();
      // A section narrower than its size hint would cut its title.
      EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
          << title.toStdString();
    }
    // No column is pushed out of sight.
    EXPECT_LE(header->length(), p.Table()->viewport()->width());
  }
}

TEST_F(DirectoryPanelTest, Screenshots) {
  const QString out = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  // GTEST_SKIP returns from the test, so nothing below runs.
  if (out.isEmpty()) GTEST_SKIP() << "set ZY_SCREENSHOT_DIR to write the pictures";
  QDir().mkpath(out);
  ui::ApplyAppStyle();  // the program's look
  Start();
  // Each picture is placed at a fixed position, shown, waited on until exposed and given 150 ms to
  // paint, then grabbed to name.png in out.
  auto shoot = [&](QWidget& w, const QString& name) {
    w.move(30, 30);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(150);
    ASSERT_TRUE(w.grab().save(out + u'/' + name + QStringLiteral(".png")));
  };
  {
    DirectoryPanel& p = Open(DirectoryKind::kSystem);
    p.resize(520, 420);
    SelectRow(QStringLiteral("7012"));
    shoot(p, QStringLiteral("directory-system"));
    // Editor on entry 30, whose routing is a route.
    CPbNumber edit(PbNumberSetup{directories.system.Snapshot(),
                                 directories.system.FindByShortNumber(30), model.routes.Snapshot(),
                                 model.lines.Snapshot()});
    shoot(edit, QStringLiteral("editor-system"));
    // Import dialog set up as for the exported file with its header.
    CImport import("Numero breve;Nome;Numero di telefono;Area", DirectoryKind::kSystem);
    import.SeparatorList()->setCurrentIndex(1);
    import.HeaderBox()->setChecked(true);
    shoot(import, QStringLiteral("import"));
  }
  {
    DirectoryPanel& p = Open(DirectoryKind::kPrivate);
    p.resize(420, 300);
    shoot(p, QStringLiteral("directory-private"));
    // Editor for a new private entry.
    CPbNumber edit(PbNumberSetup{directories.personal.Snapshot(), std::nullopt,
                                 model.routes.Snapshot(), model.lines.Snapshot()});
    shoot(edit, QStringLiteral("editor-private"));
  }
  // English stays for the rest of the case; TearDown switches back.
  ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
  {
    DirectoryPanel& p = Open(DirectoryKind::kSystem);
    p.resize(520, 420);
    shoot(p, QStringLiteral("directory-system-english"));
  }
}

}  // namespace
}  // namespace zy
