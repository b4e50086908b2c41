// "Tasti programmabili" against the simulator: the rows of the loaded keys,
// the hotel view told to the PBX at opening and on each toggle, lamps and
// labels changing one row (and nothing when equal), the tick only while
// shown, presses on Enter, the menu request of the selection, the window
// record and the lamp images.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QListView>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "base/gui/AppStyle.h"
#include "base/gui/Language.h"
#include "link/Codes.h"
#include "operator/KeyLabels.h"
#include "operator/gui/KeyIcons.h"
#include "operator/gui/KeyListModel.h"
#include "operator/gui/PkeysDlg.h"
#include "phone/Session.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

// Fixture with a logged-in hotel-edition operator whose four programmed keys are loaded into
// `model` and `keys`, and whose label frames are collected in `events`.
class PkeysDlgTest : public SimLinkTest {
 protected:
  void SetUp() override {
    TestApp();
    ui::UiLanguage::Instance().SwitchToItalian();
    // Handlers and the model link are set up before the simulator starts and the model is loaded.
    ASSERT_TRUE(RegisterKeyHandlers(link, keys.route, events));
    AttachKeys(model, keys.info);
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x8010, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    op.grants.edition = pbxsim::edition::kHotel;
    // These keys become the rows P1 to P4: "18011" shows extension 0x8011 (201-Rossi), "18030" the
    // room 0x8030, "12001" the record 0x2001 set below.
    op.keys = {"18011", "18030", "14002", "12001"};
    auto& desk = s.AddExtension(0x8011, "201");
    desk.name = "Rossi";
    auto& room = s.AddExtension(0x8030, "101");
    room.name = "Camera 101";
    room.flags = "10";
    s.SetRecord(0x2001, 9217, "0612345678");
    s.SetSystemOptions(0x8);
    StartWith(std::move(s));
    LoginParams p{"200", "1", 20002, 8};
    ASSERT_TRUE(Login(link, p, flags).ok);
    ASSERT_TRUE(LoadModel(link, model, true));
  }

  std::unique_ptr<CPkeysDlg> Open() {
    // The hotel-functions flag comes from the login, so MainPath can assert it before relying on
    // the hotel box.
    auto dlg = std::make_unique<CPkeysDlg>(keys, link, store, flags.hotelFunctions, true);
    dlg->BuildList(model.extensions);
    return dlg;
  }

  // Every hotel-view frame received so far; tests wait on its count to see each new one.
  std::vector<pbxsim::Frame> HotelViewFrames() const {
    std::vector<pbxsim::Frame> out;
    for (const auto& f : sim->Received()) {
      if (f.code == code::kHotelView) out.push_back(f);
    }
    return out;
  }

  // Reads through the proxy, so rows hidden by the hotel view are not counted.
  QString Text(const CPkeysDlg& dlg, int row) const {
    return dlg.Proxy().index(row, 0).data().toString();
  }

  SessionFlags flags;
  PbxModel model;
  ProgrammableKeys keys{nullptr};
  MemorySettingsStore store;
};

TEST_F(PkeysDlgTest, MainPath) {
  auto dlg = Open();
  ASSERT_TRUE(flags.hotelFunctions);
  // Opening tells the PBX the view read from parameter 274 (absent: off).
  ASSERT_TRUE(WaitUntil([&] { return HotelViewFrames().size() == 1; }));
  EXPECT_EQ(HotelViewFrames()[0].param1, 0);
  EXPECT_FALSE(dlg->HotelBox()->isHidden());
  const QStringList expected = {"P1 201-Rossi", "P2 101-Camera 101", "P3 Urbana:  2",
                                "P4 0612345678"};
  ASSERT_EQ(dlg->Proxy().rowCount(), expected.size());
  for (int r = 0; r < expected.size(); ++r) EXPECT_EQ(Text(*dlg, r), expected[r]);
  EXPECT_EQ(dlg->Proxy().index(1, 0).data(Qt::ToolTipRole).toString(), "Camera: spento");

  // Hidden: no tick, no labels.
  EXPECT_FALSE(dlg->TickTimer().isActive());
  EXPECT_FALSE(keys.route.PanelVisible());
  dlg->show();
  EXPECT_TRUE(dlg->TickTimer().isActive());
  EXPECT_EQ(dlg->TickTimer().interval(), 800);
  EXPECT_TRUE(keys.route.PanelVisible());

  // Lamps and labels change one row, and nothing when equal.
  QSignalSpy changed(&dlg->Model(), &QAbstractItemModel::dataChanged);
  struct Step {
    std::function<void()> act;
    int changes;
    int row;
    QString text;
  };
  // Repeating a lamp or label changes nothing, an index outside the keys (77) is ignored, and a
  // missing label restores the row's own text.
  const Step steps[] = {
      {[&] { dlg->OnLamp(0, 5); }, 1, 0, "P1 201-Rossi"},
      {[&] { dlg->OnLamp(0, 5); }, 0, 0, "P1 201-Rossi"},
      {[&] { dlg->OnLamp(77, 1); }, 0, 0, "P1 201-Rossi"},
      {[&] { dlg->OnLabel(0, "P1 Bianchi"); }, 1, 0, "P1 Bianchi"},
      {[&] { dlg->OnLabel(0, "P1 Bianchi"); }, 0, 0, "P1 Bianchi"},
      {[&] { dlg->OnLabel(0, std::nullopt); }, 1, 0, "P1 201-Rossi"},
      {[&] { dlg->Tick(); }, 1, 0, "P1 201-Rossi"},  // state 5 goes dark
      {[&] { dlg->Tick(); }, 0, 0, "P1 201-Rossi"},
  };
  for (const Step& s : steps) {
    // The spy is cleared before each step so its count belongs to that step alone.
    changed.clear();
    s.act();
    EXPECT_EQ(changed.size(), s.changes) << s.text.toStdString();
    if (s.changes) {
      // The first dataChanged signal's top-left index names the row that changed.
      EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), s.row);
    }
    EXPECT_EQ(Text(*dlg, s.row), s.text);
  }
  // A label from the PBX reaches the panel while it is visible.
  ASSERT_TRUE(sim->SendKeyLabel(0x2001, "0699"));
  ASSERT_TRUE(events.WaitFor([&] { return !events.labels.empty(); }));
  dlg->OnLabel(events.labels[0].keyIndex, events.labels[0].label);
  EXPECT_EQ(Text(*dlg, 3), "P4 0699");

  // The hotel view: only the room, and the PBX hears it.
  QTest::mouseClick(dlg->HotelBox(), Qt::LeftButton, {}, QPoint(8, dlg->HotelBox()->height() / 2));
  EXPECT_TRUE(dlg->HotelView());
  ASSERT_EQ(dlg->Proxy().rowCount(), 1);
  EXPECT_EQ(Text(*dlg, 0), "P2 101-Camera 101");
  ASSERT_TRUE(WaitUntil([&] { return HotelViewFrames().size() == 2; }));
  EXPECT_EQ(HotelViewFrames()[1].param1, 1);
  // The view is reported against the operator's own extension, 0x8010.
  EXPECT_EQ(HotelViewFrames()[1].subject, 0x8010);

  // Enter presses the current row's key.
  dlg->SetHotelView(false);
  dlg->View()->setFocus();
  dlg->View()->setCurrentIndex(dlg->Proxy().index(2, 0));
  QTest::keyClick(dlg->View(), Qt::Key_Return);
  EXPECT_TRUE(sim->WaitForFrame(
      [](const pbxsim::Frame& f) { return f.code == code::kKey && f.subject == 0x8002; }, 2s));

  // The menu key asks for the menu of the selection.
  std::vector<uint16_t> asked;
  // The hook receives the key indices of the selected rows; selecting rows 0 and 1 must give {0,
  // 1}.
  dlg->menuRequested = [&](const std::vector<uint16_t>& k, QPoint) { asked = k; };
  dlg->View()->clearSelection();
  dlg->View()->selectionModel()->select(dlg->Proxy().index(0, 0), QItemSelectionModel::Select);
  dlg->View()->selectionModel()->select(dlg->Proxy().index(1, 0), QItemSelectionModel::Select);
  QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                         dlg->View()->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(dlg->View(), &menu);
  EXPECT_EQ(asked, (std::vector<uint16_t>{0, 1}));

  dlg->hide();
  EXPECT_FALSE(dlg->TickTimer().isActive());
  EXPECT_FALSE(keys.route.PanelVisible());
}

TEST_F(PkeysDlgTest, WithoutHotelFunctionsTheBoxIsHiddenAndThePbxHearsOff) {
  auto dlg = std::make_unique<CPkeysDlg>(keys, link, store, false, false);
  // Even with the box hidden, opening still sends one hotel-view frame with view off, and turning
  // the view on is refused.
  EXPECT_TRUE(dlg->HotelBox()->isHidden());
  ASSERT_TRUE(WaitUntil([&] { return HotelViewFrames().size() == 1; }));
  EXPECT_EQ(HotelViewFrames()[0].param1, 0);
  dlg->SetHotelView(true);
  EXPECT_FALSE(dlg->HotelView());
}

TEST_F(PkeysDlgTest, TheWindowRecordIsKeptWithinItsRules) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    std::optional<WindowRect> stored;
    QRect expected;
  };
  const Case cases[] = {
      {std::nullopt, CPkeysDlg::kDefaultRect},
      {WindowRect{10, 20, 410, 320}, QRect(10, 20, 400, 300)},
      // Narrow and low: widened, and never below the minimum size.
      {WindowRect{10, 20, 60, 40}, QRect(10, 20, 266, 120)},
      // Off every screen: back on the primary one.
      {WindowRect{90000, 90000, 90400, 90300}, QRect(screen.topLeft(), QSize(400, 300))},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty store so an earlier rectangle cannot leak in.
    store.Clear();
    if (c.stored) {
      ASSERT_TRUE(WriteWindowRect(store, kPkeysWindow, *c.stored).ok());
    }
    CPkeysDlg dlg(keys, link, store, true, true);
    EXPECT_EQ(dlg.geometry(), c.expected);
    dlg.SaveWindowRecord();
    const auto saved = ReadWindowRect(store, kPkeysWindow);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->left, c.expected.left());
    // The saved right edge is left plus width, one past QRect::right().
    EXPECT_EQ(saved->right, c.expected.left() + c.expected.width());
  }
  // A failed write says which value.
  MessageBoxRecorder boxes;
  // Only the "Left" value fails, so exactly one box is expected and it names that value.
  store.SetWriteFailure(SettingsRoot::User, MemorySettingsStore::WriteFailure::SetValue, "Left");
  CPkeysDlg dlg(keys, link, store, true, true);
  dlg.SaveWindowRecord();
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_EQ(boxes.Texts()[0], "Errore nell'impostazione del valore Left nel registro di sistema");
}

// Pictures of the panel for the screenshots script: both views, both
// languages, at 1x and 2x.
TEST_F(PkeysDlgTest, Screenshots) {
  const QString out = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "set ZY_SCREENSHOT_DIR to write the pictures";
  QDir().mkpath(out);
  ui::ApplyAppStyle();
  for (const bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    } else {
      ui::UiLanguage::Instance().SwitchToItalian();
    }
    auto dlg = Open();
    dlg->OnLamp(0, 1);
    dlg->OnLamp(1, 1);
    dlg->OnLamp(2, 2);
    dlg->OnLamp(3, 7);
    dlg->OnLabel(3, "P4 Farmacia");
    dlg->resize(300, 260);
    dlg->move(30, 30);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->View()->setCurrentIndex(dlg->Proxy().index(1, 0));
    for (const bool hotel : {false, true}) {
      dlg->SetHotelView(hotel);
      QTest::qWait(100);
      for (const int scale : {1, 2}) {
        // The pixmap has scale times the pixels and that device pixel ratio, so render draws at
        // logical size and the 2x picture is sharper, not larger.
        QPixmap picture(dlg->size() * scale);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        dlg->render(&picture);
        const QString name = QStringLiteral("keys-%1-%2-%3x.png")
                                 .arg(hotel ? "hotel" : "all", english ? "en" : "it")
                                 .arg(scale);
        ASSERT_TRUE(picture.save(out + u'/' + name));
      }
    }
  }
  // Italian is restored for the tests that run after this one.
  ui::UiLanguage::Instance().SwitchToItalian();
}

// Icons are indexed block * 6 + offset, five blocks of six states; at ratio 2.0 each is 32 by 32
// pixels but 16 by 16 logical.
TEST(KeyIcons, StatesDifferInShapeAndImagesAreSharpAtTwice) {
  TestApp();
  for (int block = 0; block < 5; ++block) {
    std::vector<QImage> masks;
    for (int offset = 0; offset < 6; ++offset) {
      const QPixmap p = ui::KeyIconPixmap(block * 6 + offset, 2.0);
      EXPECT_EQ(p.size(), QSize(32, 32));
      EXPECT_EQ(p.deviceIndependentSize(), QSizeF(16, 16));
      // The shape alone (alpha), without colours.
      masks.push_back(p.toImage().convertToFormat(QImage::Format_Alpha8));
    }
    // Every pair of states within a block must differ in shape alone.
    for (int a = 0; a < 6; ++a) {
      for (int b = a + 1; b < 6; ++b) {
        EXPECT_NE(masks[a], masks[b]) << block << ": " << a << " and " << b;
      }
    }
  }
  // Classes differ in their mark, not only in colour.
  const QImage extension =
      ui::KeyIconPixmap(1, 1.0).toImage().convertToFormat(QImage::Format_Alpha8);
  // Indices 1 and 13 lie in different blocks of six (0 and 2), so their alpha masks must differ.
  const QImage trunk = ui::KeyIconPixmap(13, 1.0).toImage().convertToFormat(QImage::Format_Alpha8);
  EXPECT_NE(extension, trunk);
}

}  // namespace
}  // namespace zy::test
