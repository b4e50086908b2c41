// "Chiamate in coda" against the simulator: the panel pops up hidden-empty
// at the first queued call, the two filters rebuild the list, Enter picks a
// call up (0xFE1C with the reference, then '$') and the row goes when the
// PBX reports that the call left; the window record's floor and minimum.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>
#include <QTreeView>

#include "base/gui/Language.h"
#include "directory/DirectoryCopy.h"
#include "link/Codes.h"
#include "operator/QueueInfo.h"
#include "operator/gui/PqueueDlg.h"
#include "operator/gui/QueueListModel.h"
#include "phone/Session.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

class PqueueDlgTest : public SimLinkTest {
 protected:
  void SetUp() override {
    TestApp();
    ui::UiLanguage::Instance().SwitchToItalian();
    ASSERT_TRUE(RegisterQueueHandlers(link, queue, events));
    AttachDirectories(model, directories);
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x8010, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    op.grants.edition = pbxsim::edition::kHotel;
    auto& desk = s.AddExtension(0x8011, "201");
    desk.name = "Rossi";
    pbxsim::DirectorySection dir;
    dir.digits = 3;
    dir.entries.push_back({1, "Hotel Roma", "0611111111", 1, 0x7FFF});
    s.SetDirectory(dir);
    StartWith(std::move(s));
    LoginParams p{"200", "1", 20002, 8};
    ASSERT_TRUE(Login(link, p, flags).ok);
    ASSERT_TRUE(LoadModel(link, model, true));
    dlg = std::make_unique<CPqueueDlg>(queue, link, store, &directories.system, 3);
    dlg->hide();
  }

  void TearDown() override {
    dlg.reset();
    SimLinkTest::TearDown();
  }

  // Hands the posted queue changes to the panel until `done` holds.
  bool PumpUntil(const std::function<bool()>& done) {
    return WaitUntil([&] {
      std::vector<QueueEvent> changes;
      {
        std::lock_guard lock(events.mutex);
        changes.swap(events.queue);
      }
      for (const auto& e : changes) dlg->OnQueueEvent(e);
      return done();
    });
  }

  QStringList Rows() const {
    QStringList rows;
    for (int r = 0; r < dlg->Model().rowCount(); ++r) {
      rows << dlg->Model().index(r, 0).data().toString();
    }
    return rows;
  }

  SessionFlags flags;
  PbxModel model;
  Directories directories;
  CQueueInfo queue;
  MemorySettingsStore store;
  std::unique_ptr<CPqueueDlg> dlg;
};

TEST_F(PqueueDlgTest, PopsUpEmptyThenTheFiltersRebuildTheList) {
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(dlg->ExternalBox()->isChecked());
  EXPECT_FALSE(dlg->InternalBox()->isChecked());
  ASSERT_TRUE(sim->QueueIn("0612345678", true));
  ASSERT_TRUE(PumpUntil([&] { return queue.Size() == 1 && dlg->isVisible(); }));
  // Shown without the focus, and nothing listed while both boxes are off.
  EXPECT_EQ(dlg->Model().rowCount(), 0);
  EXPECT_TRUE(dlg->testAttribute(Qt::WA_ShowWithoutActivating));
  ASSERT_TRUE(sim->QueueIn("201", false));
  ASSERT_TRUE(sim->QueueIn("0611111111", true));
  ASSERT_TRUE(PumpUntil([&] { return queue.Size() == 3; }));
  EXPECT_EQ(Rows(), QStringList{});

  struct {
    bool external, internal;
    QStringList rows;
  } const cases[] = {
      {true, false, {"0612345***", "Hotel Roma"}},
      // Masked too: an extension's number whose second character is a digit.
      {true, true, {"0612345***", "***", "Hotel Roma"}},
      {false, true, {"***"}},
      {false, false, {}},
  };
  for (const auto& c : cases) {
    dlg->ExternalBox()->setChecked(c.external);
    dlg->InternalBox()->setChecked(c.internal);
    EXPECT_EQ(Rows(), c.rows) << c.external << c.internal;
  }
  // Added while shown: appended only when its origin is shown.
  dlg->InternalBox()->setChecked(true);
  ASSERT_TRUE(sim->QueueIn("0622222222", true));
  ASSERT_TRUE(sim->QueueIn("202", false));
  ASSERT_TRUE(PumpUntil([&] { return queue.Size() == 5; }));
  EXPECT_EQ(Rows(), (QStringList{"***", "***"}));
}

TEST_F(PqueueDlgTest, EnterPicksTheCallUpAndTheRowGoesWhenTheCallLeaves) {
  dlg->ExternalBox()->setChecked(true);
  const auto first = sim->QueueIn("0612345678", true);
  const auto second = sim->QueueIn("0633333333", true);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(PumpUntil([&] { return dlg->Model().rowCount() == 2; }));
  sim->ClearReceived();

  dlg->View()->setFocus();
  dlg->View()->setCurrentIndex(dlg->Model().index(1, 0));
  QTest::keyClick(dlg->View(), Qt::Key_Return);
  ASSERT_TRUE(sim->WaitForFrame([](const pbxsim::Frame& f) { return f.code == code::kKey; },
                                std::chrono::seconds(5)));
  std::vector<pbxsim::Frame> sent;
  for (const auto& f : sim->Received()) {
    if (f.code == code::kPickUpQueued || f.code == code::kKey) sent.push_back(f);
  }
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].code, code::kPickUpQueued);
  EXPECT_EQ(sent[0].subject, 79);
  EXPECT_EQ(sent[0].payload, std::vector<uint8_t>(second->begin(), second->end()));
  EXPECT_EQ(sent[1].code, code::kKey);
  EXPECT_EQ(sent[1].subject, '$');

  // The PBX reports the picked-up call leaving: its row goes, the other stays.
  ASSERT_TRUE(PumpUntil([&] { return dlg->Model().rowCount() == 1; }));
  EXPECT_EQ(Rows(), QStringList{"0612345***"});
  // The caller is put through to the phone.
  EXPECT_TRUE(sim->WaitForCall(
      [](const pbxsim::CallInfo& c) { return c.state == pbxsim::CallState::kRinging; },
      std::chrono::seconds(5)));

  // Leaving on its own; a leave for a call no longer queued changes nothing.
  ASSERT_TRUE(sim->QueueOut(*first));
  ASSERT_TRUE(PumpUntil([&] { return dlg->Model().rowCount() == 0; }));
  EXPECT_FALSE(sim->QueueOut(*first));
  EXPECT_EQ(queue.Size(), 0u);
}

TEST_F(PqueueDlgTest, DoubleClickPicksUpToo) {
  dlg->InternalBox()->setChecked(true);
  const auto ref = sim->QueueIn("201", false);
  ASSERT_TRUE(ref);
  ASSERT_TRUE(PumpUntil([&] { return dlg->Model().rowCount() == 1; }));
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  const QRect cell = dlg->View()->visualRect(dlg->Model().index(0, 0));
  QTest::mouseClick(dlg->View()->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(dlg->View()->viewport(), Qt::LeftButton, {}, cell.center());
  const auto pick = sim->WaitForCode(code::kPickUpQueued, std::chrono::seconds(5));
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->payload, std::vector<uint8_t>(ref->begin(), ref->end()));
  // One pick-up for one double click.
  ASSERT_TRUE(PumpUntil([&] { return dlg->Model().rowCount() == 0; }));
  EXPECT_EQ(CountReceived(code::kPickUpQueued), 1u);
}

TEST(PqueueDlgRecord, StoredRectanglesGetTheFloorAndTheMinimum) {
  struct {
    std::optional<WindowRect> saved;
    QRect rect;
  } const cases[] = {
      {std::nullopt, QRect(QPoint(282, 17), QPoint(645, 239))},
      {WindowRect{10, 20, 400, 300}, QRect(10, 20, 390, 280)},
      // Narrower than 100: 100, then the minimum 220 x 223.
      {WindowRect{10, 20, 50, 60}, QRect(10, 20, 220, 223)},
      {WindowRect{10, 20, 260, 150}, QRect(10, 20, 250, 223)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CPqueueDlg::RectFromRecord(c.saved), c.rect);
  }
}

TEST(PqueueDlgLook, EveryControlHasAnAccessibleName) {
  TestApp();
  ui::UiLanguage::Instance().SwitchToItalian();
  CQueueInfo queue;
  LinkClient link;
  MemorySettingsStore store;
  CPqueueDlg dlg(queue, link, store, nullptr, -1);
  EXPECT_EQ(dlg.windowTitle(), "Chiamate in coda");
  EXPECT_EQ(dlg.Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Chiamata da");
  for (QWidget* w :
       std::initializer_list<QWidget*>{dlg.View(), dlg.ExternalBox(), dlg.InternalBox()}) {
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
  }
  EXPECT_EQ(dlg.ExternalBox()->text(), "Chiamate esterne");
  EXPECT_EQ(dlg.InternalBox()->text(), "Chiamate interne");
  ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
  QCoreApplication::processEvents();
  EXPECT_EQ(dlg.windowTitle(), "Queued calls");
  EXPECT_EQ(dlg.ExternalBox()->accessibleName(), "External calls");
  ui::UiLanguage::Instance().SwitchToItalian();
}

// With ZY_SCREENSHOT_DIR set (under Xvfb): the queue panel with an external,
// an internal and a named call, both origins shown, in Italian and English.
TEST_F(PqueueDlgTest, Screenshots) {
  const QString out = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "ZY_SCREENSHOT_DIR is not set";
  ASSERT_TRUE(sim->QueueIn("0612345678", true));
  ASSERT_TRUE(sim->QueueIn("201", false));
  ASSERT_TRUE(sim->QueueIn("0611111111", true));
  ASSERT_TRUE(PumpUntil([&] { return queue.Size() == 3; }));
  for (bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
      dlg = std::make_unique<CPqueueDlg>(queue, link, store, &directories.system, 3);
    }
    dlg->ExternalBox()->setChecked(true);
    dlg->InternalBox()->setChecked(true);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QTest::qWait(100);
    EXPECT_TRUE(dlg->grab().save(out + (english ? "/queue-en.png" : "/queue-it.png")));
  }
  ui::UiLanguage::Instance().SwitchToItalian();
}

}  // namespace
}  // namespace zy::test
