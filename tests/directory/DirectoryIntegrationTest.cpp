// Both directories against the simulator: the load at login, changes
// checked in the PBX's memory and frames, reloads after other stations'
// changes and lost writes, deletes after a reconnection, files exported and
// imported again.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "directory/DirectoryCopy.h"
#include "directory/DirectoryCsv.h"
#include "directory/DirectoryEdit.h"
#include "link/Codes.h"
#include "link/FrameBuilders.h"
#include "phone/Session.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using Entries = std::vector<pbxsim::DirectoryEntry>;

// Speed dials are kept per extension id, and kOtherId owns a speed dial 7 of its own that the
// private copy must not pick up.
constexpr uint16_t kOwnId = 0x0012;
constexpr uint16_t kOtherId = 0x0013;

class DirectoryTest : public SimLinkTest {
 protected:
  // Simulator entries are listed as short number, name, number, area, routing, while CDirEntry is
  // short number, routing, name, number, area. The simulator's area is 1-based, so Rossi's 3 is
  // loaded as 2. The system directory uses 3 digits and prefix "7"; speed dials use prefix "66".
  static pbxsim::Scenario Pbx() {
    pbxsim::Scenario s;
    auto& e = s.AddExtension(kOwnId, "201");
    e.password = "42";
    e.speedDials = {{7, "Casa", "0611", 0, 0x7FFF}, {12, "Ufficio", "0622", 0, 0x4105}};
    auto& other = s.AddExtension(kOtherId, "202");
    other.speedDials = {{7, "Altro", "0699", 0, 0x7FFF}};
    pbxsim::DirectorySection d;
    d.digits = 3;
    d.prefix = "7";
    d.speedDialPrefix = "66";
    d.entries = {{5, "Rossi", "0612", 3, 0x7FFF}, {12, "Bianchi", "0655", 1, 0x0302}};
    s.SetDirectory(d);
    s.AddMediaService(pbxsim::MediaService{});  // an echo on 600
    return s;
  }

  // The directories are attached to the model before LoadModel, so the load fills them.
  void LogInAndLoad(pbxsim::Scenario s = Pbx()) {
    StartWith(std::move(s));
    ASSERT_TRUE(LogIn());
    AttachDirectories(model, dirs);
    ASSERT_TRUE(LoadModel(link, model, true));
  }

  bool LogIn() {
    LoginParams p;
    p.extension = "201";
    p.password = "42";
    return Login(link, p, flags).ok;
  }

  // The frames of a code the phone sent since the last ClearReceived.
  std::vector<pbxsim::Frame> Sent(uint16_t c) const {
    std::vector<pbxsim::Frame> out;
    // Frames are kept in the order the simulator got them, so the result keeps the order of
    // sending.
    for (const auto& f : sim->Received())
      if (f.code == c) out.push_back(f);
    return out;
  }

  // Writes and deletes are not answered: a read behind them makes sure the
  // simulator has handled them.
  void Settle() { (void)link.ReadParameter(0, 1); }

  SessionFlags flags;
  PbxModel model;
  Directories dirs;
};

// Private short numbers are shown with 2 digits, so speed dial 7 with prefix "66" is displayed as
// "6607".
TEST_F(DirectoryTest, LoginLoadsBothDirectoriesAndAReconnectionOnlyWhatIsMissing) {
  LogInAndLoad();
  const auto sys = dirs.system.Snapshot();
  ASSERT_TRUE(sys->Loaded());
  EXPECT_EQ(sys->Prefix(), "7");
  EXPECT_EQ(sys->Digits(), 3);
  EXPECT_EQ(sys->Entries(), (std::vector<CDirEntry>{{5, 0x7FFF, "Rossi", "0612", 2},
                                                    {12, 0x0302, "Bianchi", "0655", 0}}));
  const auto priv = dirs.personal.Snapshot();
  EXPECT_EQ(priv->Prefix(), "66");
  // The other extension's speed dial 7 is not ours.
  EXPECT_EQ(priv->Entries(), (std::vector<CDirEntry>{{7, 0x7FFF, "Casa", "0611", 0},
                                                     {12, 0x4105, "Ufficio", "0622", 0}}));
  EXPECT_EQ(priv->DisplayShortNumber(7), "6607");
  EXPECT_EQ(dirs.system.NameByNumber("0655"), "Bianchi");

  // A reconnection with the copies loaded reads no directory again.
  sim->ClearReceived();
  // A reconnection (true = false here) with both copies loaded sends no range read. After the
  // private copy is cleared, exactly one range read goes out, carrying param2 0x0300.
  ASSERT_TRUE(LoadModel(link, model, false));
  EXPECT_TRUE(Sent(code::kRangeRead).empty());
  dirs.personal.Clear();
  ASSERT_TRUE(LoadModel(link, model, false));
  ASSERT_EQ(Sent(code::kRangeRead).size(), 1u);
  EXPECT_EQ(Sent(code::kRangeRead)[0].param2, 0x0300);
}

TEST_F(DirectoryTest, AMissingPrefixFailsTheLoadAndTheLogin) {
  // Erasing record 0x2501 under owner 15 breaks the system load, and under 19 the private load.
  // Either way nothing is loaded and the entries are empty. Each pass starts a new simulator and
  // stops it at the end.
  for (uint16_t owner : {uint16_t{15}, uint16_t{19}}) {
    StartWith(Pbx());
    sim->EraseRecord(owner, 0x2501);
    ASSERT_TRUE(LogIn());
    PbxModel m;
    Directories d;
    AttachDirectories(m, d);
    EXPECT_FALSE(LoadModel(link, m, true)) << owner;
    EXPECT_FALSE((owner == 15 ? d.system.IsLoaded() : d.personal.IsLoaded()));
    EXPECT_TRUE((owner == 15 ? d.system.Snapshot()->Entries().empty()
                             : d.personal.Snapshot()->Entries().empty()));
    link.Close();
    sim->Stop();
  }
}

TEST_F(DirectoryTest, AddEditAndDeleteReachThePbx) {
  LogInAndLoad();
  sim->ClearReceived();
  // New entry 6 with a line as its routing.
  CDirEntry e{6, 0x4105, "Citt\xE0", "0633", 4};
  // A save with no old short number adds the entry. It takes one write, with the short number in
  // param1, 0x2D20 in param2 and the system record as payload. The stored area 4 shows as 5 in the
  // simulator.
  ASSERT_EQ(SaveEntry(link, dirs.system, std::nullopt, e), (ChangeResult{true, 0}));
  auto writes = Sent(code::kWrite);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].param1, 6);
  EXPECT_EQ(writes[0].param2, 0x2D20);
  const std::string bytes =
      "4105\0"
      "4\0"
      "0633\0Citt\xE0\0"s;
  EXPECT_EQ(writes[0].payload, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_EQ(dirs.system.FindByShortNumber(6), e);

  // Edit 5 -> 6 is refused (293); 5 -> 8 writes 8 before deleting 5.
  EXPECT_EQ(CheckShortNumber(*dirs.system.Snapshot(), 5, 6), 293);
  sim->ClearReceived();
  ASSERT_TRUE(SaveEntry(link, dirs.system, 5, CDirEntry{8, 0x7FFF, "Rossi", "0612", 2}).ok);
  const auto frames = sim->Received();
  std::vector<std::pair<uint16_t, uint16_t>> changes;  // code, owner
  for (const auto& f : frames)
    if (f.code == code::kWrite || f.code == code::kDelete) changes.emplace_back(f.code, f.param1);
  EXPECT_EQ(changes,
            (std::vector<std::pair<uint16_t, uint16_t>>{{code::kWrite, 8}, {code::kDelete, 5}}));
  // An unchanged short number: only the write.
  sim->ClearReceived();
  ASSERT_TRUE(SaveEntry(link, dirs.system, 8, CDirEntry{8, 0, "Rossi", "0613", 2}).ok);
  EXPECT_EQ(Sent(code::kWrite).size(), 1u);
  EXPECT_TRUE(Sent(code::kDelete).empty());

  ASSERT_TRUE(DeleteEntry(link, dirs.system, 12).ok);
  EXPECT_EQ(sim->DirectoryEntries(),
            (Entries{{6, "Citt\xE0", "0633", 5, 0x4105}, {8, "Rossi", "0613", 3, 0}}));

  // A record that does not fit is refused and nothing is sent.
  sim->ClearReceived();
  // The record would be "7fff\0" (5) + "0\0" (2) + "0612\0" (5) + 90 letters + NUL (1) = 103
  // bytes, over 100. So the save fails with 61835 before anything is sent.
  const ChangeResult tooLong = SaveEntry(link, dirs.system, std::nullopt,
                                         CDirEntry{9, 0x7FFF, std::string(90, 'n'), "0612", 0});
  EXPECT_EQ(tooLong, (ChangeResult{false, 61835}));
  // A missing write can only be trusted once the simulator has handled everything sent before the
  // read.
  Settle();
  EXPECT_TRUE(Sent(code::kWrite).empty());

  // Private: under the extension's own id.
  ASSERT_TRUE(SaveEntry(link, dirs.personal, 7, CDirEntry{9, 0x7FFF, "Casa", "0611", 0}).ok);
  EXPECT_EQ(sim->SpeedDials(kOwnId),
            (Entries{{9, "Casa", "0611", 0, 0x7FFF}, {12, "Ufficio", "0622", 0, 0x4105}}));
  EXPECT_EQ(sim->SpeedDials(kOtherId).size(), 1u);
}

TEST_F(DirectoryTest, ReloadShowsWhatThePbxHoldsNow) {
  LogInAndLoad();
  // Another station deletes 12 and adds 30; this phone's write of 40 is
  // lost by the PBX.
  sim->DeleteDirectoryEntry(12);
  sim->SetDirectoryEntry({30, "Verdi", "0677", 2, 0x7FFF});
  // Writes with param2 0x2D20, the system directory's writes, are dropped. The local write of 40
  // then succeeds, and only the reload shows that the PBX never kept it.
  sim->SetDropWrites(0x2D20, true);
  ASSERT_EQ(dirs.system.Write(link, CDirEntry{40, 0x7FFF, "Perso", "0688", 0}), WriteStatus::kOk);
  Settle();
  // Reload replaces the copy with what the PBX holds now: 12 is gone, 30 has appeared, and 40 is
  // not there.
  ASSERT_TRUE(dirs.system.Reload(link));
  std::vector<uint16_t> shorts;
  for (const auto& e : dirs.system.Snapshot()->Entries()) shorts.push_back(e.shortNumber);
  EXPECT_EQ(shorts, (std::vector<uint16_t>{5, 30}));
}

TEST_F(DirectoryTest, DeleteAfterAReconnectionReachesThePbx) {
  LogInAndLoad();
  // A reconnection logs in again with an empty cache; the copy stays.
  link.Close();
  // Only the link is reopened; dirs keeps its copies, and LoadModel(false) then does not read them
  // again.
  ASSERT_TRUE(link.OpenLink());
  ASSERT_TRUE(sim->WaitForConnection(2, 5s));
  ASSERT_TRUE(LogIn());
  ASSERT_TRUE(LoadModel(link, model, false));
  // Both deletes must still reach the PBX after a new login. The PBX and the local copy each end
  // with one entry.
  ASSERT_TRUE(DeleteEntry(link, dirs.system, 5).ok);
  ASSERT_TRUE(DeleteEntry(link, dirs.personal, 7).ok);
  EXPECT_EQ(sim->DirectoryEntries().size(), 1u);
  EXPECT_EQ(sim->SpeedDials(kOwnId).size(), 1u);
  EXPECT_EQ(dirs.system.Snapshot()->Entries().size(), 1u);
}

class DirectoryFileTest : public DirectoryTest {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "zydirXXXXXX").string();
    dir_ = ::mkdtemp(t.data());
  }
  // The base TearDown runs first, then the temporary folder is removed.
  void TearDown() override {
    DirectoryTest::TearDown();
    fs::remove_all(dir_);
  }
  // Writes the bytes in binary mode under the temporary folder and returns the path, so NUL and CR
  // in a case reach the file unchanged.
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = (fs::path(dir_) / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string dir_;
};

TEST_F(DirectoryFileTest, ExportedDirectoryImportsBackWithDefaultRouting) {
  LogInAndLoad();
  const std::string path = (fs::path(dir_) / "rubrica.csv").string();
  ASSERT_EQ(ExportDirectory(*dirs.system.Snapshot(), path, true), ExportResult::kOk);
  ImportOptions o;
  o.separator = ';';
  o.header = true;
  sim->ClearReceived();
  // Overwrite is on by default. The two old entries are deleted before the rows are written back,
  // and because routing is not exported, Bianchi's 0x0302 returns as 0x7FFF.
  const ImportResult r = ImportFile(link, dirs.system, path, o);
  EXPECT_EQ(r.messages, std::vector<int>{218});
  EXPECT_EQ(r.SummaryText(), "Importate 2 voci su 2");
  EXPECT_TRUE(r.reloaded);
  EXPECT_EQ(Sent(code::kDelete).size(), 2u);
  EXPECT_EQ(sim->DirectoryEntries(),
            (Entries{{5, "Rossi", "0612", 3, 0x7FFF}, {12, "Bianchi", "0655", 1, 0x7FFF}}));
}

TEST_F(DirectoryFileTest, ImportRules) {
  struct Case {
    const char* what;
    std::string file;
    bool update;
    bool autoNumber;
    std::vector<int> messages;
    Entries after;
    // When set, this entry is put into the PBX after the load, so the import meets an entry its
    // copy does not know.
    std::optional<pbxsim::DirectoryEntry> otherStation = std::nullopt;  // added after the load
  };
  // In the first case no line is accepted: "x,y" has too few fields, the empty line is refused,
  // and the last has no number. 61836 is added, and the old entries stay instead of being wiped.
  // In the automatic case the byte-order mark is dropped and "bad" uses no number, so Due gets 1.
  const Case cases[] = {
      {"overwrite with nothing accepted leaves the PBX alone",
       "x,y\n\n0,Nome,,1\n",
       false,
       false,
       {218, 61836},
       {{5, "Rossi", "0612", 3, 0x7FFF}, {12, "Bianchi", "0655", 1, 0x0302}}},
      {"the same number under another short number: that entry goes",
       "30,Bianchi,0655,2\r\n",
       true,
       false,
       {218},
       {{5, "Rossi", "0612", 3, 0x7FFF}, {30, "Bianchi", "0655", 2, 0x7FFF}}},
      {"automatic numbers count from 0 over accepted lines",
       "\xEF\xBB\xBFUno,01,1\nbad\nDue,+39 02,16\n",
       false,
       true,
       {218},
       {{0, "Uno", "01", 1, 0x7FFF}, {1, "Due", "003902", 16, 0x7FFF}}},
      {"a line holding NUL is refused",
       "7,Ro\0ssi,06,1\n8,Neri,0644,1"s,
       true,
       false,
       {218},
       {{5, "Rossi", "0612", 3, 0x7FFF},
        {8, "Neri", "0644", 1, 0x7FFF},
        {12, "Bianchi", "0655", 1, 0x0302}}},
      {"overwrite deletes what another station added since the load",
       "1,Uno,01,1\n",
       false,
       false,
       {218},
       {{1, "Uno", "01", 1, 0x7FFF}},
       pbxsim::DirectoryEntry{40, "Nuovo", "0640", 1, 0x7FFF}},
  };
  int i = 0;
  for (const auto& c : cases) {
    // Every case starts a new simulator and a freshly loaded copy, so no case sees another's
    // changes.
    StartWith(Pbx());
    ASSERT_TRUE(LogIn());
    Directories d;
    ASSERT_TRUE(LoadDirectories(link, d, true));
    if (c.otherStation) sim->SetDirectoryEntry(*c.otherStation);
    ImportOptions o;
    SetOverwrite(o, !c.update);
    SetAutoNumber(o, c.autoNumber);
    // Automatic numbers use preset 3 (name, number, area); the others use preset 4, with the short
    // number first.
    PresetMapping(o, c.autoNumber ? 3 : 4);
    const ImportResult r = ImportFile(link, d.system, File("f" + std::to_string(i++), c.file), o);
    EXPECT_EQ(r.messages, c.messages) << c.what;
    Settle();
    EXPECT_EQ(sim->DirectoryEntries(), c.after) << c.what;
    link.Close();
    sim->Stop();
  }
}

TEST_F(DirectoryTest, DiallingTheDisplayShortNumberCallsTheEntry) {
  pbxsim::Scenario s = Pbx();
  // Entry 1 points at the echo on 600. The display short number is prefix "7" plus 1 padded to 3
  // digits, "7001", typed one key at a time.
  s.Directory().entries.push_back({1, "Eco", "600", 1, 0x7FFF});
  // The dial pause is set to 0ms, so the typed digits are not held back before the PBX places the
  // call.
  s.SetDialPause(0ms);
  LogInAndLoad(std::move(s));
  for (char c : dirs.system.DisplayShortNumber(1)) ASSERT_TRUE(SendKey(link, c));
  EXPECT_TRUE(sim->WaitForCall(
      [](const pbxsim::CallInfo& c) {
        return c.state == pbxsim::CallState::kTalking && c.number == "600";
      },
      5s));
}

TEST_F(DirectoryTest, ReadersNeverSeeAHalfLoadedCopy) {
  pbxsim::Scenario s = Pbx();
  // 500 entries make each reload long enough for the reader to overlap it many times.
  s.GenerateDirectory(500, 0);
  LogInAndLoad(std::move(s));
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  // The reader checks every snapshot it gets while five reloads run. Each must be loaded, hold all
  // 500 entries and find a generated number, so a copy that is being filled must never be handed
  // out.
  std::thread reader([&] {
    while (!stop) {
      const auto snap = dirs.system.Snapshot();
      if (!snap->Loaded() || snap->Entries().size() != 500 || !dirs.system.NameByNumber("06000499"))
        ++bad;
    }
  });
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(dirs.system.Reload(link));
  stop = true;
  reader.join();
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace zy::test
