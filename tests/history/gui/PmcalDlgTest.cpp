// "Chiamate non servite" against the simulator and a private database: the
// rows of the own groups appear within one check and keep their selection
// across reloads, activating a free row claims it and dials '0' and the
// number, another operator's claim is refused, deleting asks and needs the
// settings password, a name goes into the phone book table, and the popup,
// the layout, the heartbeat digit and the window record.
#include <gtest/gtest.h>
#include <mysql.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "history/CallHandlerDb.h"
#include "history/CallInfo.h"
#include "history/MissedCalls.h"
#include "history/gui/MissedCallModel.h"
#include "history/gui/PbNum.h"
#include "history/gui/PmcalDlg.h"
#include "link/Codes.h"
#include "phone/Session.h"
#include "support/DbServer.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

// Object ids of the scenario's two extensions. The own one logs in as 201 with password 42, and
// the other is 202. The tables store them in node-qualified form (see Qualified).
constexpr uint16_t kOwnId = 0x0012;
constexpr uint16_t kOtherId = 0x0013;
constexpr uint16_t kOwnGroup = 0x0301;    // the own extension is a member
constexpr uint16_t kOtherGroup = 0x0302;  // it is not

// Holds a table locked on a connection of the test's own until it goes.
class TableLock {
 public:
  // Opens a separate TCP connection to the test schema and takes a WRITE lock on `table`. Ok() is
  // false if either the connect or the LOCK TABLES fails. Other connections that read the table
  // wait until this object goes.
  TableLock(const DbServer& server, const std::string& schema, const char* table) {
    handle_ = mysql_init(nullptr);
    // Forces TCP, so the connection does not use a local socket even when the host is local.
    unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(handle_, MYSQL_OPT_PROTOCOL, &protocol);
    ok_ = mysql_real_connect(handle_, server.host.c_str(), server.user.c_str(),
                             server.password.c_str(), schema.c_str(), server.port, nullptr,
                             0) != nullptr &&
          mysql_query(handle_, (std::string("LOCK TABLES `") + table + "` WRITE").c_str()) == 0;
  }
  // Closing the connection ends its session, and that releases the lock. The handle from
  // mysql_init is closed even when the connect failed.
  ~TableLock() { mysql_close(handle_); }
  // Not copyable, because two owners would close the same handle twice.
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
  bool Ok() const { return ok_; }

 private:
  MYSQL* handle_ = nullptr;
  bool ok_ = false;
};

// The simulator's program with its call handler on the test's schema;
// commands go to its standard input.
class SimProgram {
 public:
  // Asks the program to stop and kills it if it has not finished within 5 s. The second wait
  // collects it after a kill.
  ~SimProgram() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      if (!process_.waitForFinished(5000)) process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // Starts it with `scenario` and waits until it listens and its call
  // handler runs.
  bool Start(const pbxsim::Scenario& scenario, const DbServer& server, const std::string& schema) {
    // The scenario goes to a JSON file in a temporary folder that lives as long as this object, so
    // the program can still read it after Start returns.
    const QString file = folder_.filePath(QStringLiteral("scenario.json"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(QByteArray::fromStdString(scenario.ToJson()));
    out.close();
    // The program is found relative to the folder of the test binary.
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/pbxsim/pbxsim");
    // The call handler gets its database as one host:port:user:password:schema string.
    const QString handler =
        QString::fromStdString(server.host + ":" + std::to_string(server.port) + ":" + server.user +
                               ":" + server.password + ":" + schema);
    // Port 0 leaves the choice to the program, which reports the port it took in its output.
    // --commands makes it take commands on standard input.
    process_.start(
        program, {QStringLiteral("--scenario"), file, QStringLiteral("--port"), QStringLiteral("0"),
                  QStringLiteral("--commands"), QStringLiteral("--call-handler"), handler});
    if (!process_.waitForStarted(5000)) return false;
    // Output is accumulated across polls because a line may arrive in pieces. The port comes from
    // a match such as "listening on host:40123". Start succeeds only once "call handler on" has
    // also appeared, so the handler is running before any test writes through it.
    const QRegularExpression listening(QStringLiteral("listening on [^:]+:(\\d+)"));
    return test::WaitUntil(
        [&] {
          output_ += process_.readAllStandardOutput();
          const auto m = listening.match(QString::fromUtf8(output_));
          if (m.hasMatch()) port_ = static_cast<uint16_t>(m.captured(1).toUInt());
          return port_ != 0 && output_.contains("call handler on");
        },
        10s);
  }
  uint16_t Port() const { return port_; }
  // Runs a command; its one-line answer.
  QString Command(const QString& line) {
    output_.clear();
    process_.write((line + u'\n').toUtf8());
    (void)test::WaitUntil(
        [&] {
          output_ += process_.readAllStandardOutput();
          return output_.contains('\n');
        },
        10s);
    return QString::fromUtf8(output_).trimmed();
  }

 private:
  QTemporaryDir folder_;
  QProcess process_;
  // Everything read from standard output since the last command, or since the start while the port
  // is awaited.
  QByteArray output_;
  // Stays zero until the listening line has been matched.
  uint16_t port_ = 0;
};

// Each test gets a fresh schema, a call handler database on it, a session logged in as extension
// 201, the missed calls limited to the own groups, and the panel under test. The panel's hooks
// record password prompts and call back results.
class PmcalDlgTest : public SimLinkTest {
 protected:
  // By default the simulator runs inside this process.
  void SetUp() override { Start(false); }
  // With the simulator in this process, or as its program with the call
  // handler (`asProgram`).
  void Start(bool asProgram) {
    TestApp();
    ui::UiLanguage::Instance().SwitchToItalian();
    ZY_REQUIRE_DB_SERVER(server);
    schema = SchemaNameForTest();
    // Each test starts from an empty schema of its own, so rows of earlier tests cannot show up.
    ASSERT_TRUE(FreshSchema(server, schema));
    // The probe is a separate connection. Tests use it to write rows the way the call handler does
    // and to read back what the panel wrote.
    probe.emplace(server, schema);
    WriteCallHandlerSettings(store, server, schema);
    db = std::make_unique<CallHandlerDb>(store, &link.State(), DbTimeouts{1s, 5s, 5s});
    ASSERT_EQ(db->InitCallHandlerDb(), 1);

    // Two extensions and two groups. The own extension is only in RIC, while the other extension
    // is in both. So exactly one group belongs to the own extension, which is checked below.
    pbxsim::Scenario s;
    auto& own = s.AddExtension(kOwnId, "201");
    own.name = "Ricevimento";
    own.password = "42";
    own.grants.minVersion = 2;
    own.grants.maxVersion = 4;
    s.AddExtension(kOtherId, "202").name = "Portineria";
    s.AddGroup(pbxsim::Group{kOwnGroup, "RIC", "Reception", {kOtherId, kOwnId}});
    s.AddGroup(pbxsim::Group{kOtherGroup, "DIR", "Direzione", {kOtherId}});
    // The program variant also runs the call handler, which then writes the missed and dalmcalls
    // rows itself. The link reaches it over TCP with a 2 s reply timeout.
    if (asProgram) {
      program.emplace();
      ASSERT_TRUE(program->Start(s, server, schema));
      link.SetReplyTimeout(2000ms);
      link.SetPbxAddress("127.0.0.1", program->Port());
      ASSERT_TRUE(link.OpenLink());
    } else {
      StartWith(std::move(s));
    }
    // Logs in as 201 with password 42. The node number handed out at login is kept because ids are
    // stored qualified by it.
    SessionFlags flags;
    LoginParams p{"201", "42", 20002, 8};
    ASSERT_TRUE(Login(link, p, flags).ok);
    node = link.State().nodeNumber.load();

    missed = std::make_unique<MissedCalls>(*db);
    // A 40 ms period keeps the timer tests short. ShowLoaded checks that the panel's timer took
    // this period.
    missed->SetCheckPeriod(40ms);
    // The owner is what a claim writes into ExtId, ExtNum and ExtName.
    missed->SetOwner(MissedOwner{kOwnId, node, "201", "Ricevimento"});
    // Only the groups the own extension belongs to are loaded, which is RIC alone. Rows of DIR are
    // therefore never shown.
    auto groups = LoadMissedGroups(link, kOwnId);
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->size(), 1u);
    missed->SetGroups(std::move(*groups));
    CPmcalDlg::Hooks hooks;
    // The password prompt is replaced. It counts the calls, records whether the panel's modal flag
    // was up while it ran, and answers with passwordRight, so each test chooses the outcome
    // without a dialog.
    hooks.askPassword = [this](QWidget*) {
      ++passwordAsked;
      modalDuringPassword = modal.load();
      return passwordRight;
    };
    // The panel raises this flag while one of its own modal dialogs is open. Tests read it from
    // inside those dialogs.
    hooks.modalFlag = &modal;
    dlg = std::make_unique<CPmcalDlg>(*missed, *db, link, store, std::move(hooks));
    // Every call back outcome is collected here for the tests to wait on.
    dlg->onCallBack = [this](const CallBackResult& r) { callBacks.push_back(r); };
  }
  // The order matters. The panel goes before the missed-calls object it refers to, and both go
  // before the database is stopped. The program is stopped last.
  void TearDown() override {
    dlg.reset();
    missed.reset();
    if (db) db->Stop();
    SimLinkTest::TearDown();
    program.reset();
  }

  // Turns an object id into the form stored in the tables, combined with this session's node
  // number.
  uint16_t Qualified(uint16_t id) const { return QualifyObjectId(id, node); }

  // A row of `missed` as the call handler writes it; its Id.
  std::string AddRow(const std::string& number, const std::string& name, uint16_t group,
                     const std::string& time = "2026-12-13 10:00:00", int flags = 0, int extId = 0,
                     const char* callId = "0") {
    // Inserts one row with Occurrences 1 through the probe and returns the highest Id. That Id is
    // the new row as long as rows are added one at a time. Text values go between single quotes as
    // they are, so they must not hold a quote. callId is pasted in as a raw SQL value. Flags 0
    // shows as free, flags 2 as claimed, and flags 1 as served by the extension in ExtId.
    EXPECT_TRUE(probe->Exec(
        "INSERT INTO `missed` (`CallerNumber`,`CallerName`,`CallTime`,`ExtId`,`Flags`,`GroupId`,"
        "`Occurrences`,`CallId`) VALUES ('" +
        number + "','" + name + "','" + time + "'," + std::to_string(extId) + "," +
        std::to_string(flags) + "," + std::to_string(Qualified(group)) + ",1," + callId + ")"));
    return probe->Value("SELECT MAX(`Id`) FROM `missed`").value_or("");
  }
  // Raises the change counter in missed_flag, creating it at 1 on first use. The panel reads rows
  // again only when this counter has moved, so every row written through the probe needs a Bump
  // before it can be seen.
  void Bump() {
    ASSERT_TRUE(
        probe->Exec("INSERT INTO `missed_flag` VALUES (1,1) ON DUPLICATE KEY UPDATE "
                    "`TimeStamp`=`TimeStamp`+1"));
  }
  // Shows the panel and waits for its first load; the timer is stopped so
  // that each check is the test's own.
  void ShowLoaded() {
    dlg->show();
    // Showing the panel starts its periodic check at the 40 ms set in Start.
    EXPECT_TRUE(dlg->CheckTimer().isActive());
    EXPECT_EQ(dlg->CheckTimer().interval(), 40);
    // Stopping the timer leaves each later check to CheckOnce, so a test's rows appear at a known
    // point.
    dlg->CheckTimer().stop();
    // Pending() counts the database jobs the panel still waits for. Zero means the first load has
    // been applied to the model.
    ASSERT_TRUE(WaitUntil([&] { return dlg->Pending() == 0; }));
  }
  // One check, waited for.
  void CheckOnce() {
    dlg->Check();
    ASSERT_TRUE(WaitUntil([&] { return dlg->Pending() == 0; }));
  }
  // Display texts of one column in row order. The tests read column 0 as the number, 1 as the
  // name, 2 as the time, 3 as the occurrences and 4 as the group label.
  QStringList Column(int column) const {
    QStringList out;
    const auto& m = dlg->Model();
    for (int r = 0; r < m.rowCount(); ++r) out << m.index(r, column).data().toString();
    return out;
  }
  // Digits sent to the simulator as key frames, in order. Each kKey frame carries one character in
  // its subject, which shows what a call back dialled.
  std::string Keys() const {
    std::string keys;
    for (const auto& f : sim->Received()) {
      if (f.code == code::kKey) keys += static_cast<char>(f.subject);
    }
    return keys;
  }
  // Replaces the selection with whole rows and makes the first of them current without touching
  // the selection, as a click would leave it. An empty list only clears the selection.
  void Select(std::initializer_list<int> rows) {
    QItemSelectionModel* sel = dlg->View()->selectionModel();
    sel->clearSelection();
    for (int r : rows) {
      sel->select(dlg->Model().index(r, 0),
                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (rows.size() > 0) {
      sel->setCurrentIndex(dlg->Model().index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
    }
  }
  template <class Pred>
  static bool WaitUntil(Pred pred) {
    // Shorthand with a 10 s limit. It returns false on a timeout, so callers assert on the result.
    return test::WaitUntil(pred, 10s);
  }
  // Answers the next modal dialog of type T with `act` once it is shown.
  template <class T, class F>
  void WhenModal(F act) {
    // The poller timer is kept in `pollers`, so it lives as long as the fixture.
    test::WhenModal<T>(pollers, std::move(act));
  }

  DbServer server;
  std::string schema;
  std::optional<DbProbe> probe;
  MemorySettingsStore store;
  std::unique_ptr<CallHandlerDb> db;
  std::unique_ptr<MissedCalls> missed;
  std::unique_ptr<CPmcalDlg> dlg;
  // The node number from the login, zero until then.
  uint8_t node = 0;
  // Atomic because the panel sets it and tests read it from inside modal dialogs and hooks.
  std::atomic<bool> modal{false};
  bool modalDuringPassword = false;
  int passwordAsked = 0;
  bool passwordRight = true;
  std::vector<CallBackResult> callBacks;
  std::vector<std::unique_ptr<QTimer>> pollers;
  // Set only by PmcalDlgProgramTest. The in-process variant uses the fixture's own simulator.
  std::optional<SimProgram> program;
};

// The same fixture with the simulator as a separate program that runs the call handler, so rows
// come from the handler rather than from AddRow.
class PmcalDlgProgramTest : public PmcalDlgTest {
 protected:
  void SetUp() override { Start(true); }
};

// Calls through the simulator's program become the call handler's
// `dalmcalls` rows of the extension, and the call list loads them from the
// database: a ring nobody answered (missed) and a record of a made call.
TEST_F(PmcalDlgProgramTest, CallRecordsOfTheProgramLoadIntoTheCallList) {
  // A ring that is hung up without an answer becomes a missed-call record of the extension.
  EXPECT_EQ(program->Command("ring 0612345678 Bianchi"), "ok");
  EXPECT_EQ(program->Command("hangup"), "ok");
  // Records a made call to 5551234 with party 0x13. The answer is "record <id>", and the id is
  // read after that 7-character prefix.
  const QString made = program->Command("record 3 5551234 0x13");
  ASSERT_TRUE(made.startsWith("record "));
  const uint32_t madeId = made.mid(7).toUInt();
  EXPECT_NE(madeId, 0u);
  // The handler writes on its own schedule, so the test waits until both rows of the own extension
  // exist.
  ASSERT_TRUE(WaitUntil([&] {
    return probe->Value("SELECT COUNT(*) FROM `dalmcalls` WHERE `ObjId`=" +
                        std::to_string(kOwnId)) == "2";
  }));

  struct Case {
    bool expanded;
  };
  // The same two rows load in both modes. Only whether the call ids are read differs.
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.expanded ? "expanded" : "grouped");
    CCallInfo calls(db.get());
    ASSERT_TRUE(calls.DatabaseActive());
    calls.SetExpanded(c.expanded);
    ASSERT_EQ(calls.LoadCalls(kOwnId), CallStoreLoad::kLoaded);
    auto entries = calls.Snapshot();
    ASSERT_EQ(entries.size(), 2u);
    // Sorting by type keeps the checks independent of the load order, with the missed entry first.
    std::sort(entries.begin(), entries.end(),
              [](const CCallEntry& a, const CCallEntry& b) { return a.type < b.type; });
    EXPECT_EQ(entries[0].type, kCallMissed);
    EXPECT_EQ(entries[0].number, "0612345678");
    EXPECT_EQ(entries[0].occurrences, 1);
    EXPECT_EQ(entries[1].type, kCallMade);
    EXPECT_EQ(entries[1].number, "5551234");
    EXPECT_EQ(entries[1].partyId, 0x13);
    EXPECT_EQ(entries[1].occurrences, 1);
    // Only the expanded load reads the call ids.
    EXPECT_EQ(entries[1].callId, c.expanded ? madeId : 0u);
    if (c.expanded) {
      EXPECT_NE(entries[0].callId, 0u);
    }
    // Month() comes from the stored call time, so a nonzero month shows that the time was read.
    EXPECT_NE(entries[0].Month(), 0);
  }
}

// The call handler records a group call nobody answered: the open panel
// shows it at its next check; a claim takes it, another operator's claim on
// the next one makes it refused here, and the claims go back on idle.
TEST_F(PmcalDlgProgramTest, AGroupRingIsShownWithinOneCheckAndClaimedOnce) {
  ShowLoaded();
  EXPECT_EQ(dlg->Model().rowCount(), 0);
  // One ring for the own group and one for the other group. Only the first may show.
  EXPECT_TRUE(program->Command("ring-group 0x301 0612345678 Bianchi").startsWith("missed "));
  EXPECT_TRUE(program->Command("ring-group 0x302 0698765432 Verdi").startsWith("missed "));
  CheckOnce();
  EXPECT_EQ(Column(0), QStringList{"0612345678"});
  EXPECT_EQ(Column(1), QStringList{"Bianchi"});
  EXPECT_EQ(Column(4), QStringList{"Reception"});

  // Claimed and dialled from here.
  dlg->CallBackRow(0);
  ASSERT_TRUE(WaitUntil([&] { return callBacks.size() == 1; }));
  EXPECT_EQ(callBacks[0].status, CallBackResult::kDial);
  EXPECT_EQ(callBacks[0].digits, "0612345678");
  const std::string id = probe
                             ->Value("SELECT `Id` FROM `missed` WHERE `GroupId`=" +
                                     std::to_string(Qualified(kOwnGroup)))
                             .value_or("");
  EXPECT_EQ(probe->Value("SELECT `Flags` FROM `missed` WHERE `Id`=" + id), "2");
  // The claim raised the counter, so the next check shows the row as claimed.
  CheckOnce();
  EXPECT_EQ(dlg->Model().index(0, 0).data(MissedCallModel::kIconRole).toInt(),
            static_cast<int>(MissedIcon::kClaimed));

  // The next call: the other operator (202) claims it before this panel
  // has reloaded.
  const QString next = program->Command("ring-group 0x301 0611111111");
  ASSERT_TRUE(next.startsWith("missed "));
  CheckOnce();
  ASSERT_EQ(dlg->Model().rowCount(), 2);
  // The program claims the row for 202 after this panel loaded it as free. The panel's claim must
  // fail at the database rather than trust its model.
  EXPECT_EQ(program->Command("claim " + next.mid(7) + " 202"), "ok");
  dlg->CallBackRow(1);
  ASSERT_TRUE(WaitUntil([&] { return callBacks.size() == 2; }));
  EXPECT_EQ(callBacks[1].status, CallBackResult::kRefused);

  // The phone goes idle: its claims go back, the other's stays.
  EXPECT_EQ(db->ReleaseClaimedMissedCalls(kOwnId, node), 1u);
  CheckOnce();
  EXPECT_EQ(dlg->Model().index(0, 0).data(MissedCallModel::kIconRole).toInt(),
            static_cast<int>(MissedIcon::kFree));
  EXPECT_EQ(dlg->Model().index(1, 0).data(MissedCallModel::kIconRole).toInt(),
            static_cast<int>(MissedIcon::kClaimed));
}

TEST_F(PmcalDlgTest, RowsOfTheOwnGroupsComeWithinOneCheckAndKeepTheirSelection) {
  AddRow("0612345678", "Bianchi", kOwnGroup, "2026-12-13 10:00:00");
  AddRow("0698765432", "Verdi", kOtherGroup, "2026-12-13 10:01:00");
  Bump();
  ShowLoaded();
  EXPECT_EQ(Column(0), QStringList{"0612345678"}) << "the other group's row is not shown";
  EXPECT_EQ(Column(1), QStringList{"Bianchi"});
  EXPECT_EQ(Column(2), QStringList{"2026-12-13 10:00:00"});
  EXPECT_EQ(Column(3), QStringList{"1"});
  EXPECT_EQ(Column(4), QStringList{"Reception"});

  Select({0});
  const QAbstractItemModel& model = dlg->Model();
  int resets = 0;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  struct Step {
    const char* what;
    const char* number;
    const char* time;
    bool bump;
    QStringList numbers;
    // The row that holds the first selected caller after the step.
    int selectedRow;  // where the first row's caller is now
  };
  // Rows are ordered by call time. An earlier call is inserted above the selection and pushes it
  // from row 0 to row 1. A row added without a Bump stays unseen.
  const Step steps[] = {
      {"a later call goes to the end",
       "0611111111",
       "2026-12-13 11:00:00",
       true,
       {"0612345678", "0611111111"},
       0},
      {"an earlier call goes before the selection",
       "0622222222",
       "2026-12-13 09:00:00",
       true,
       {"0622222222", "0612345678", "0611111111"},
       1},
      {"without a bump nothing is read",
       "0633333333",
       "2026-12-13 12:00:00",
       false,
       {"0622222222", "0612345678", "0611111111"},
       1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Rows added here have an empty name.
    AddRow(s.number, "", kOwnGroup, s.time);
    if (s.bump) Bump();
    CheckOnce();
    EXPECT_EQ(Column(0), s.numbers);
    // The selection and the current index follow the caller rather than the row number.
    EXPECT_EQ(dlg->SelectedRows(), std::vector<int>{s.selectedRow});
    EXPECT_EQ(dlg->View()->currentIndex().row(), s.selectedRow);
  }
  // A row another program deleted goes; the selection stays on its row.
  ASSERT_TRUE(probe->Exec("DELETE FROM `missed` WHERE `CallerNumber`='0622222222'"));
  Bump();
  CheckOnce();
  EXPECT_EQ(Column(0), (QStringList{"0612345678", "0611111111", "0633333333"}));
  EXPECT_EQ(dlg->SelectedRows(), std::vector<int>{0});
  // The model changes rows in place. A reset would have lost the selection that the checks above
  // keep finding.
  EXPECT_EQ(resets, 0) << "reloads change rows, never reset the table";

  // Hidden: no more checks, no rows.
  dlg->show();
  dlg->CheckTimer().start();
  dlg->hide();
  EXPECT_FALSE(dlg->CheckTimer().isActive());
  // A check started before hiding may still be out. The test waits for it so the empty model is
  // final.
  ASSERT_TRUE(WaitUntil([&] { return dlg->Pending() == 0; }));
  EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(PmcalDlgTest, TheTimerChecksByItselfWhileShown) {
  dlg->show();
  ASSERT_TRUE(WaitUntil([&] { return dlg->Pending() == 0; }));
  AddRow("0612345678", "Bianchi", kOwnGroup);
  Bump();
  // The 40 ms timer of the test finds it without help.
  ASSERT_TRUE(WaitUntil([&] { return dlg->Model().rowCount() == 1; }));
}

TEST_F(PmcalDlgTest, ActivatingARowCallsBackOnlyAFreeOne) {
  // After a successful claim, ExtId holds the own id in its stored form.
  const std::string own = std::to_string(Qualified(kOwnId));
  const std::string other = std::to_string(Qualified(kOtherId));
  struct Case {
    const char* number;
    int flags;
    // Refers to `own` or `other` above, which outlive the array.
    const std::string& extId;
    MissedIcon icon;
    std::string keys;  // sent; empty: nothing
    std::string flagsAfter;
  };
  // Only the first row is free and gets dialled: "0" and then its number, so the keys are
  // "00612345678" and its flags become 2. "Privato" is free and gets a call back result, but
  // nothing is sent and its flags stay 0. Claimed and served rows are not tried.
  const Case cases[] = {
      {"0612345678", 0, other, MissedIcon::kFree, "00612345678", "2"},
      {"3471234567", 2, other, MissedIcon::kClaimed, "", "2"},
      {"0299999999", 1, own, MissedIcon::kServedOwn, "", "1"},
      {"0288888888", 1, other, MissedIcon::kServedOther, "", "1"},
      {"Privato", 0, other, MissedIcon::kFree, "", "0"},
  };
  std::vector<std::string> ids;
  for (const Case& c : cases) {
    ids.push_back(
        AddRow(c.number, "", kOwnGroup, "2026-12-13 10:00:00", c.flags, std::stoi(c.extId)));
  }
  Bump();
  ShowLoaded();
  ASSERT_EQ(dlg->Model().rowCount(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.number);
    const int row = static_cast<int>(i);
    EXPECT_EQ(dlg->Model().index(row, 0).data(MissedCallModel::kIconRole).toInt(),
              static_cast<int>(c.icon));
    const size_t sentBefore = Keys().size();
    const size_t callBacksBefore = callBacks.size();
    // Enter on the row, as the user does.
    dlg->View()->setFocus();
    dlg->View()->setCurrentIndex(dlg->Model().index(row, 0));
    QTest::keyClick(dlg->View(), Qt::Key_Return);
    // A row that is not free starts no database job, so Pending is already 0 here.
    if (c.icon != MissedIcon::kFree) {
      EXPECT_EQ(dlg->Pending(), 0) << "a row that is not free is not even tried";
    } else {
      ASSERT_TRUE(WaitUntil([&] { return callBacks.size() == callBacksBefore + 1; }));
    }
    if (!c.keys.empty()) {
      ASSERT_TRUE(WaitUntil([&] { return Keys().size() >= sentBefore + c.keys.size(); }));
      EXPECT_EQ(Keys().substr(sentBefore), c.keys);
      // The claim records who took the row: the own qualified id and the number and name given to
      // SetOwner.
      EXPECT_EQ(probe->Value("SELECT `ExtId` FROM `missed` WHERE `Id`=" + ids[i]), own);
      EXPECT_EQ(probe->Value("SELECT `ExtNum` FROM `missed` WHERE `Id`=" + ids[i]), "201");
      EXPECT_EQ(probe->Value("SELECT `ExtName` FROM `missed` WHERE `Id`=" + ids[i]), "Ricevimento");
    } else {
      EXPECT_EQ(Keys().size(), sentBefore);
    }
    EXPECT_EQ(probe->Value("SELECT `Flags` FROM `missed` WHERE `Id`=" + ids[i]), c.flagsAfter);
  }
  // The claim raised the change counter once: the next check shows it taken.
  CheckOnce();
  EXPECT_EQ(dlg->Model().index(0, 0).data(MissedCallModel::kIconRole).toInt(),
            static_cast<int>(MissedIcon::kClaimed));
}

TEST_F(PmcalDlgTest, AnotherOperatorsClaimSinceTheLastReloadIsRefused) {
  const std::string id = AddRow("0612345678", "Bianchi", kOwnGroup);
  Bump();
  ShowLoaded();
  // The panel loaded the row as free, before the other operator's claim below.
  ASSERT_EQ(dlg->Model().index(0, 0).data(MissedCallModel::kIconRole).toInt(), 0);
  // The other operator claims it; this panel has not reloaded yet.
  const std::string other = std::to_string(Qualified(kOtherId));
  // The claim is written behind the panel's back, so its model still shows the row as free.
  ASSERT_TRUE(probe->Exec("UPDATE `missed` SET `Flags`=2, `ExtId`=" + other + " WHERE `Id`=" + id));
  dlg->CallBackRow(0);
  ASSERT_TRUE(WaitUntil([&] { return callBacks.size() == 1; }));
  // The claim checks the row in the database and leaves it to the other operator. Nothing is
  // dialled and ExtId is unchanged.
  EXPECT_EQ(callBacks[0].status, CallBackResult::kRefused);
  EXPECT_EQ(Keys(), "");
  EXPECT_EQ(probe->Value("SELECT `ExtId` FROM `missed` WHERE `Id`=" + id), other);
}

TEST_F(PmcalDlgTest, DeleteAsksThenNeedsTheSettingsPassword) {
  struct Case {
    const char* what;
    QMessageBox::StandardButton answer;
    bool password;
    int asked;
    bool deleted;
  };
  // The cases run in order on the same rows. The first two keep all three rows, and the third
  // deletes the two selected ones.
  const Case cases[] = {
      {"No keeps the rows", QMessageBox::No, true, 0, false},
      {"a wrong or cancelled password keeps them", QMessageBox::Yes, false, 1, false},
      {"Yes and the password delete them", QMessageBox::Yes, true, 1, true},
  };
  // Row 77 in `calls` lets the test see the delete mark the call linked through CallId. CallId 78
  // has no `calls` row at all.
  ASSERT_TRUE(probe->Exec("INSERT INTO `calls` (`Id`,`CallTime`,`Number`) VALUES (77,NOW(),'x')"));
  const std::string withCall =
      AddRow("0612345678", "Bianchi", kOwnGroup, "2026-12-13 10:00:00", 0, 0, "77");
  const std::string withoutCall =
      AddRow("0698765432", "", kOwnGroup, "2026-12-13 10:01:00", 0, 0, "78");
  const std::string kept = AddRow("0611111111", "", kOwnGroup, "2026-12-13 10:02:00");
  Bump();
  ShowLoaded();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageBoxRecorder boxes(c.answer);
    passwordAsked = 0;
    passwordRight = c.password;
    // The counter is read before each attempt so that its rise can be compared afterwards.
    const std::string flagBefore = probe->Value("SELECT `TimeStamp` FROM `missed_flag`").value();
    Select({0, 1});
    dlg->View()->setFocus();
    // The Delete key first asks the question. The password is asked only after Yes.
    QTest::keyClick(dlg->View(), Qt::Key_Delete);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, "Vuoi veramente cancellare i record selezionati?");
    // The question defaults to No.
    EXPECT_EQ(boxes.calls[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(passwordAsked, c.asked);
    if (c.asked) {
      // The password was asked while the panel's modal flag was up, and the flag is down again
      // once both dialogs are gone.
      EXPECT_TRUE(modalDuringPassword);
    }
    EXPECT_FALSE(modal.load());
    ASSERT_TRUE(WaitUntil([&] { return dlg->Pending() == 0; }));
    const auto rows = probe->Column("SELECT `Id` FROM `missed` ORDER BY `Id`");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), c.deleted ? 1u : 3u);
    // A delete sets Flags 5 on the linked `calls` row. The missing call 78 does not stop the
    // delete.
    EXPECT_EQ(probe->Value("SELECT `Flags` FROM `calls` WHERE `Id`=77"), c.deleted ? "5" : "0");
    const std::string flagAfter = probe->Value("SELECT `TimeStamp` FROM `missed_flag`").value();
    // A real delete raises the change counter by exactly one, so the next check reloads.
    EXPECT_EQ(std::stoul(flagAfter), std::stoul(flagBefore) + (c.deleted ? 1 : 0));
  }
  // The rows go at the next check; the one not selected stays.
  CheckOnce();
  EXPECT_EQ(Column(0), QStringList{"0611111111"});
  EXPECT_EQ(probe->Value("SELECT `Id` FROM `missed`"), kept);

  // A delete that does not reach the database is said.
  ASSERT_TRUE(probe->Exec("RENAME TABLE `missed` TO `missed_away`"));
  MessageBoxRecorder boxes(QMessageBox::Yes);
  Select({0});
  dlg->DeleteSelected();
  ASSERT_TRUE(WaitUntil([&] { return dlg->Pending() == 0; }));
  // Lets queued events run, so a message raised after the failed job has been shown before the
  // boxes are read.
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes.Texts(), (QStringList{"Vuoi veramente cancellare i record selezionati?",
                                        ui::UiLanguage::Instance().Text(kStrMissedNotDeleted)}));
  ASSERT_TRUE(probe->Exec("RENAME TABLE `missed_away` TO `missed`"));
  EXPECT_EQ(probe->Value("SELECT `Id` FROM `missed`"), kept);
  (void)withCall;
  (void)withoutCall;
}

TEST_F(PmcalDlgTest, AddNameWritesThePhoneBookAndShowsTheNameOnlyAfterTheInsert) {
  AddRow("0612345678", "", kOwnGroup);
  Bump();
  ShowLoaded();
  Select({0});
  struct Case {
    const char* what;
    const char* name;
    bool tableThere;
    QStringList messages;
    QString shown;
  };
  // First the phone book table is renamed away: the insert fails, a message shows and the name
  // column stays empty. Then the table is back: the name is written, apostrophe included, and only
  // then shown.
  const Case cases[] = {
      {"the table is gone: a message, no name",
       "Rossi",
       false,
       {ui::UiLanguage::Instance().Text(kStrMissedNameNotAdded)},
       ""},
      {"written: the name shows", "Rossi d'Este", true, {}, "Rossi d'Este"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.tableThere) {
      ASSERT_TRUE(probe->Exec("RENAME TABLE `newbook` TO `newbook_away`"));
    } else {
      ASSERT_TRUE(probe->Exec("RENAME TABLE `newbook_away` TO `newbook`"));
    }
    MessageBoxRecorder boxes;
    bool modalWhileOpen = false;
    // The add-name dialog opens modally. This handler runs once the dialog is shown, fills in the
    // name and presses OK.
    WhenModal<CPbNum>([&](CPbNum& dialog) {
      modalWhileOpen = modal.load();
      EXPECT_EQ(dialog.windowTitle(), "Aggiungi nome in elenco");
      EXPECT_EQ(dialog.NumberField()->text(), "0612345678");
      EXPECT_TRUE(dialog.NumberField()->isReadOnly());
      dialog.NameField()->setText(QString::fromUtf8(c.name));
      dialog.OkButton()->click();
    });
    // Returns only after the dialog has closed, so the modal flag can be checked right after.
    dlg->AddNameToSelected();
    EXPECT_TRUE(modalWhileOpen);
    EXPECT_FALSE(modal.load());
    ASSERT_TRUE(WaitUntil([&] { return dlg->Pending() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.Texts(), c.messages);
    EXPECT_EQ(Column(1), QStringList{c.shown});
  }
  // The apostrophe reached the table intact.
  EXPECT_EQ(probe->Value("SELECT `Name` FROM `newbook` WHERE `Number`='0612345678'"),
            "Rossi d'Este");
  // Cancelled: nothing written.
  WhenModal<CPbNum>([](CPbNum& dialog) {
    dialog.NameField()->setText("Altro");
    dialog.CancelButton()->click();
  });
  dlg->AddNameToSelected();
  // Cancel starts no database job, and the phone book keeps its one row.
  EXPECT_EQ(dlg->Pending(), 0);
  EXPECT_EQ(probe->Value("SELECT COUNT(*) FROM `newbook`"), "1");
}

TEST_F(PmcalDlgTest, PopupHoldsCallBackAddAndDeleteForTheSelectedRow) {
  AddRow("0612345678", "Bianchi", kOwnGroup);
  AddRow("3471234567", "", kOwnGroup, "2026-12-13 11:00:00", 2, Qualified(kOtherId));
  Bump();
  ShowLoaded();
  // With nothing selected, no menu is built.
  dlg->View()->selectionModel()->clearSelection();
  EXPECT_EQ(dlg->BuildPopup(), nullptr) << "no selection, no menu";
  struct Case {
    int row;
    QString first;
    bool callBackEnabled;
  };
  for (const Case& c : {Case{0, "0612345678", true}, Case{1, "3471234567", false}}) {
    Select({c.row});
    std::unique_ptr<QMenu> menu = dlg->BuildPopup();
    ASSERT_NE(menu, nullptr);
    QList<int> ids;
    QStringList texts;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      ids << a->data().toInt();
      texts << a->text();
    }
    // Each action keeps its command id in its data. The ids are checked as they stand, in menu
    // order.
    EXPECT_EQ(ids, (QList<int>{32831, 32829, 32830}));
    // The first item shows the row's number. It is disabled for the row claimed by the other
    // extension.
    EXPECT_EQ(texts, (QStringList{c.first, "&Aggiungi in elenco", "&Elimina"}));
    EXPECT_EQ(menu->actions().front()->isEnabled(), c.callBackEnabled);
  }
  // The popup's first item calls the row back.
  Select({0});
  std::unique_ptr<QMenu> menu = dlg->BuildPopup();
  // Triggering it dials "0" and then the number, as activating the row does.
  menu->actions().front()->trigger();
  ASSERT_TRUE(WaitUntil([&] { return Keys() == "00612345678"; }));
}

TEST_F(PmcalDlgTest, OneCheckAtATimeAndTheWindowGoesOnMeanwhile) {
  ShowLoaded();
  {
    // The server holds the change counter: the check waits on the database
    // thread, not here.
    TableLock lock(server, schema, "missed_flag");
    ASSERT_TRUE(lock.Ok());
    // Blocked by the lock, this check stays out, so Pending is 1.
    dlg->Check();
    EXPECT_EQ(dlg->Pending(), 1);
    // Further checks while one is out are dropped, not queued.
    dlg->Check();
    dlg->Check();
    EXPECT_EQ(dlg->Pending(), 1) << "ticks while a check is out are skipped";
    // The GUI thread is not blocked: its event loop runs for these 20 ms while the query waits.
    QTest::qWait(20);  // the window's loop runs
    EXPECT_EQ(dlg->Pending(), 1);
  }
  // The lock went at the end of the block, so the held check can finish.
  ASSERT_TRUE(WaitUntil([&] { return dlg->Pending() == 0; }));
}

TEST_F(PmcalDlgTest, HeartbeatDigitFollowsEachCheck) {
  ShowLoaded();
  EXPECT_EQ(dlg->Indicator()->text(), "0");
  struct Step {
    std::optional<uint32_t> tick;
    QString digit;
  };
  // Each step feeds the handler one poll tick and reads the digit after the next check. The first
  // tick 5 shows 1, the same tick again shows 3, the new tick 6 shows 2, and no tick leaves 2.
  const Step steps[] = {{5u, "1"}, {5u, "3"}, {6u, "2"}, {std::nullopt, "2"}};
  for (const Step& s : steps) {
    (void)db->PollStep(s.tick);
    CheckOnce();
    EXPECT_EQ(dlg->Indicator()->text(), s.digit);
    // The accessible name ends with the same digit, so assistive tools read the state too.
    EXPECT_TRUE(dlg->Indicator()->accessibleName().endsWith(s.digit));
  }
}

TEST_F(PmcalDlgTest, LayoutWindowRecordAndNamesInBothLanguages) {
  // Without a record: the default rectangle.
  EXPECT_EQ(dlg->geometry(), CPmcalDlg::kDefaultRect);
  EXPECT_EQ(dlg->minimumSize(), CPmcalDlg::kMinimumSize);
  dlg->show();
  // At 500x300 the view spans x 7 to 493 (7 + 486 + 7 = 500) and y 32 to 252. The indicator sits
  // just below it at y 254.
  dlg->setGeometry(300, 200, 500, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(dlg->View()->geometry(), QRect(7, 32, 486, 220));
  EXPECT_EQ(dlg->Indicator()->pos(), QPoint(14, 254));
  // Closing stores the window rectangle in the settings, and a new panel opens at that size.
  dlg->close();
  const auto saved = ReadWindowRect(store, kPmcalWindow);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->right - saved->left, 500);
  EXPECT_EQ(saved->bottom - saved->top, 300);
  // Default hooks are enough, because this panel is only measured and translated.
  CPmcalDlg again(*missed, *db, link, store, {});
  EXPECT_EQ(again.size(), QSize(500, 300));

  struct Lang {
    bool english;
    QString title, header0, header4, indicator;
  };
  // Italian, then English, then Italian again, so retranslation is seen in both directions.
  const Lang langs[] = {
      {false, "Chiamate non servite", "Numero chiamante", "Gruppo", "Stato del gestore"},
      {true, "Unanswered calls", "Caller number", "Group", "Call handler state"},
      {false, "Chiamate non servite", "Numero chiamante", "Gruppo", "Stato del gestore"},
  };
  for (const Lang& l : langs) {
    if (l.english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    } else {
      ui::UiLanguage::Instance().SwitchToItalian();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(again.windowTitle(), l.title);
    EXPECT_EQ(again.Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), l.header0);
    EXPECT_EQ(again.Model().headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), l.header4);
    EXPECT_EQ(again.View()->accessibleName(), l.title);
    EXPECT_FALSE(again.View()->accessibleDescription().isEmpty());
    EXPECT_TRUE(again.Indicator()->accessibleName().startsWith(l.indicator));
    EXPECT_FALSE(again.Indicator()->accessibleDescription().isEmpty());
    // An add-name dialog is built for each language to check its title and accessible texts.
    CPbNum pb("0612345678", "", &again);
    for (QWidget* w : std::initializer_list<QWidget*>{pb.NumberField(), pb.NameField(),
                                                      pb.OkButton(), pb.CancelButton()}) {
      EXPECT_FALSE(w->accessibleName().isEmpty());
      EXPECT_FALSE(w->accessibleDescription().isEmpty());
    }
    EXPECT_EQ(pb.windowTitle(),
              l.english ? "Add name to the directory" : "Aggiungi nome in elenco");
  }
}

}  // namespace
}  // namespace zy::test

namespace zy::test {
namespace {

// With ZY_SCREENSHOT_DIR set (and a real display, e.g. under Xvfb): the
// panel with rows in each state, its popup menu and the add-name dialog, in
// Italian and in English.
TEST_F(PmcalDlgTest, Screenshots) {
  const QString dir = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "set ZY_SCREENSHOT_DIR to write the pictures";
  const int own = Qualified(kOwnId);
  const int other = Qualified(kOtherId);
  // One row in each state: free, claimed by the other extension, served by the own one, served by
  // the other, and free without a number.
  AddRow("0612345678", "Bianchi Mario", kOwnGroup, "2026-12-13 09:12:40");
  AddRow("3471234567", "", kOwnGroup, "2026-12-13 09:40:05", 2, other);
  AddRow("0299887766", "Hotel Centrale", kOwnGroup, "2026-12-13 10:02:11", 1, own);
  AddRow("0550011223", "Verdi Anna", kOwnGroup, "2026-12-13 10:31:57", 1, other);
  AddRow("Privato", "", kOwnGroup, "2026-12-13 11:05:00");
  Bump();
  (void)db->PollStep(5u);
  (void)db->PollStep(6u);
  ShowLoaded();
  // A wider window, so every column is readable in the picture.
  dlg->setGeometry(80, 80, 700, 260);
  CheckOnce();
  Select({0});
  for (const char* lang : {"it", "en"}) {
    if (QString::fromLatin1(lang) == "en") {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    } else {
      ui::UiLanguage::Instance().SwitchToItalian();
    }
    QCoreApplication::processEvents();
    dlg->View()->setFocus();
    // Lets the widgets lay out and paint before the grab.
    QTest::qWait(100);
    ASSERT_TRUE(dlg->grab().save(dir + QStringLiteral("/missed-panel-%1.png").arg(lang)));
    std::unique_ptr<QMenu> menu = dlg->BuildPopup();
    ASSERT_NE(menu, nullptr);
    // The menu opens near the top of the view, as a right click on the selected row would open it.
    menu->popup(dlg->View()->viewport()->mapToGlobal(QPoint(60, 30)));
    QTest::qWait(100);
    ASSERT_TRUE(menu->grab().save(dir + QStringLiteral("/missed-popup-%1.png").arg(lang)));
    menu->close();
    // Parented to the panel, as the panel's own add-name dialog is.
    CPbNum pb("0612345678", "Bianchi Mario", dlg.get());
    pb.show();
    QTest::qWait(100);
    ASSERT_TRUE(pb.grab().save(dir + QStringLiteral("/missed-add-name-%1.png").arg(lang)));
    pb.close();
  }
  // Back to Italian, the language the fixture starts each test in.
  ui::UiLanguage::Instance().SwitchToItalian();
}

}  // namespace
}  // namespace zy::test
