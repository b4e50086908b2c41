// "Documentazione addebiti" from the phone window's view menu against the
// simulator: the option check (message 323, nothing asked of the PBX), the
// selection an operator makes, the own extension of a plain station, the
// clearing box only for a privileged one, and the window's modal flag
// raised from the selection to the panel's end.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <QTimer>

#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "accounting/gui/ChooseAcc.h"
#include "accounting/gui/ChooseExt.h"
#include "accounting/gui/PchrgDlg.h"
#include "app/DalmoDlg.h"
#include "app/UiLinkEventSink.h"
#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

// The own extension; the plain-station test expects the charge request's subject to be this id.
constexpr uint16_t kOwnId = 0x0010;

// Designated initializers in the tests override these defaults, so Open({}) is a plain station
// with the option on.
struct Station {
  bool isOperator = false;
  bool privileged = false;
  bool optionOn = true;
};

class ChargeMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { test::TestApp(); }
  void TearDown() override {
    if (window) {
      window->CloseNow();
      window.reset();
    }
    link.Close();
    if (sim) sim->Stop();
  }

  void Open(Station station) {
    pbxsim::Scenario s;
    auto& own = s.AddExtension(kOwnId, "200");
    own.name = "Centralino";
    own.password = "1234";
    own.grants.operatorFlag = station.isOperator;
    own.grants.privileged = station.privileged;
    s.AddExtension(0x0011, "201").name = "Bar";
    s.AddExtension(0x0012, "202").name = "Spa";
    // With the option off the system options are 0, and the option test then expects only message
    // kStrServiceNotActive and no request.
    s.SetSystemOptions(station.optionOn ? 0x400 : 0);
    const pbxsim::ChargeTime day{2026, 12, 10, 9, 0, 0};
    // One record each for 200, 201 and 202. Choosing 201 and 202 gives a panel of 2 rows; a plain
    // station sees only its own, 1 row.
    s.AddCharge(pbxsim::ExternalCharge(kOwnId, day, "0612", 60, 70, 1, 7));
    s.AddCharge(pbxsim::ExternalCharge(0x0011, day, "0212345", 60, 70, 2, 7));
    s.AddCharge(pbxsim::InternalCharge(0x0012, day, "201", 30, 40));
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
    ASSERT_TRUE(RegisterChargeHandlers(link, info, charging, session.model.extensions));
    link.SetReplyTimeout(2000ms);
    link.SetPbxAddress("127.0.0.1", sim->Port());
    ASSERT_TRUE(link.OpenLink());
    ASSERT_TRUE(sim->WaitForClient(5s));
    session.settings.extension = "200";
    session.settings.password = "1234";
    LoginParams params;
    params.extension = "200";
    params.password = "1234";
    ASSERT_TRUE(zy::Login(link, params, session.flags).ok);
    ASSERT_TRUE(LoadModel(link, session.model, true));
    context = std::make_unique<PhoneWindowContext>(PhoneWindowContext{
        store, link, session, sink, nullptr, nullptr, nullptr, nullptr, &info, &charging});
    window = std::make_unique<CDalmoDlg>(*context);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  // A depth-first search into submenus that returns the first action whose data matches `id`. It
  // returns null when none matches, hence the ASSERT_NE checks before use.
  static QAction* Find(QMenu& menu, int id) {
    for (QAction* a : menu.actions()) {
      if (a->data().toInt() == id) return a;
      if (a->menu()) {
        if (QAction* inner = Find(*a->menu(), id)) return inner;
      }
    }
    return nullptr;
  }

  // Acts on each modal dialog of type T once it is shown.
  template <class T, class F>
  void WhenModal(F act) {
    test::WhenModal<T>(pollers, std::move(act));
  }

  // Counts frames of either request code, so an unchanged count proves that nothing was asked of
  // the PBX.
  size_t Requests() const {
    size_t n = 0;
    for (const auto& f : sim->Received()) n += f.code == 0xFE16 || f.code == 0xFE17;
    return n;
  }

  // What the panel showed, read while it was open.
  struct Shown {
    bool opened = false;
    QString title;
    // -1 marks "never read", so it is distinguishable from a panel that opened with zero rows.
    int rows = -1;
    bool modalFlag = false;
  };
  void ReadPanelAndClose(Shown& shown) {
    // The panel is modal, so this must be armed before the menu command is triggered. Accepting
    // closes the panel so the trigger call can return.
    WhenModal<CPchrgDlg>([this, &shown](CPchrgDlg& panel) {
      shown.opened = true;
      shown.title = panel.windowTitle();
      shown.rows = panel.Table()->model()->rowCount();
      shown.modalFlag = window->ModalFlag().load();
      panel.accept();
    });
  }

  test::MessageBoxRecorder boxes;
  MemorySettingsStore store;
  ui::UiLinkEventSink sink;
  CChargeInfo info;
  CChargeData charging;
  // `link` takes the address of `sink`, declared before it.
  LinkClient link{&sink};
  AppSession session;
  std::unique_ptr<pbxsim::Simulator> sim;
  std::unique_ptr<PhoneWindowContext> context;
  std::unique_ptr<CDalmoDlg> window;
  std::vector<std::unique_ptr<QTimer>> pollers;
};

TEST_F(ChargeMenuTest, AnOperatorChoosesExtensionsAndThePanelShowsThem) {
  Open({.isOperator = true});
  auto menu = window->BuildMenu(control::kView);
  ASSERT_NE(Find(*menu, 32796), nullptr);
  ASSERT_NE(Find(*menu, 32795), nullptr);
  EXPECT_TRUE(Find(*menu, 32795)->isEnabled());
  bool clearingOffered = true;
  bool flagWhileChoosing = false;
  WhenModal<CChooseExt>([&](CChooseExt& choose) {
    clearingOffered = !choose.ClearBox()->isHidden();
    flagWhileChoosing = window->ModalFlag().load();
    // Selects only the rows whose text starts with 201 or 202, then moves them to the chosen list
    // before accepting.
    for (int r = 0; r < choose.Available()->count(); ++r) {
      const QString text = choose.Available()->item(r)->text();
      choose.Available()->item(r)->setSelected(text.startsWith("201") || text.startsWith("202"));
    }
    choose.AddSelected();
    choose.accept();
  });
  Shown shown;
  ReadPanelAndClose(shown);
  Find(*menu, 32796)->trigger();
  // The clearing box stays hidden here because the station is an operator without the privileged
  // grant.
  EXPECT_FALSE(clearingOffered) << "an operator without the privileged flag does not clear";
  EXPECT_TRUE(flagWhileChoosing);
  ASSERT_TRUE(shown.opened);
  EXPECT_EQ(shown.title,
            ui::UiLanguage::Instance().Text(kStrChargesByExtension) + " 201-Bar 202-Spa");
  EXPECT_EQ(shown.rows, 2);
  EXPECT_TRUE(shown.modalFlag);
  EXPECT_FALSE(window->ModalFlag().load()) << "lowered when the panel closed";
  EXPECT_TRUE(boxes.calls.empty());

  // Per account code, with nothing chosen: no request, no panel.
  const size_t before = Requests();
  WhenModal<CChooseAcc>([](CChooseAcc& choose) { choose.reject(); });
  Find(*menu, 32795)->trigger();
  EXPECT_EQ(Requests(), before);
}

TEST_F(ChargeMenuTest, APlainStationSeesItsOwnExtensionWithoutChoosing) {
  Open({});
  auto menu = window->BuildMenu(control::kView);
  EXPECT_FALSE(Find(*menu, 32795)->isEnabled()) << "per code only for operators";
  Shown shown;
  ReadPanelAndClose(shown);
  Find(*menu, 32796)->trigger();
  ASSERT_TRUE(shown.opened);
  EXPECT_EQ(shown.title,
            ui::UiLanguage::Instance().Text(kStrChargesByExtension) + " 200-Centralino");
  EXPECT_EQ(shown.rows, 1);
  const auto frames = sim->Received();
  // The last request of this code is searched from the end, and its param2 must be 1 here, against
  // 3 in the clearing test.
  const auto request =
      std::find_if(frames.rbegin(), frames.rend(), [](const auto& f) { return f.code == 0xFE16; });
  ASSERT_NE(request, frames.rend());
  EXPECT_EQ(request->subject, kOwnId);
  EXPECT_EQ(request->param2, 1) << "never cleared";
}

TEST_F(ChargeMenuTest, WithoutTheOptionNothingIsAsked) {
  Open({.isOperator = true, .optionOn = false});
  auto menu = window->BuildMenu(control::kView);
  // With the option off, the command stops at the message box, and the modal flag is never left
  // raised.
  Find(*menu, 32796)->trigger();
  EXPECT_EQ(boxes.Texts(), QStringList{ui::UiLanguage::Instance().Text(kStrServiceNotActive)});
  EXPECT_EQ(Requests(), 0u);
  EXPECT_FALSE(window->ModalFlag().load());
}

TEST_F(ChargeMenuTest, APrivilegedStationMayClear) {
  Open({.privileged = true});
  auto menu = window->BuildMenu(control::kView);
  bool clearingOffered = false;
  WhenModal<CChooseExt>([&](CChooseExt& choose) {
    clearingOffered = !choose.ClearBox()->isHidden();
    // Chooses the second available extension and checks the clearing box, which is shown only to a
    // privileged station.
    choose.Available()->item(1)->setSelected(true);
    choose.AddSelected();
    choose.ClearBox()->setChecked(true);
    choose.accept();
  });
  Shown shown;
  ReadPanelAndClose(shown);
  Find(*menu, 32796)->trigger();
  EXPECT_TRUE(clearingOffered);
  ASSERT_TRUE(shown.opened);
  // The last received frame is the charge request, and its param2 is 3 with clearing checked. The
  // simulator then holds one record fewer than the three added in Open.
  EXPECT_EQ(sim->Received().back().param2, 3);
  EXPECT_EQ(sim->Charges().size(), 2u) << "the chosen extension's record was cleared";
}

}  // namespace
}  // namespace zy
