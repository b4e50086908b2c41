// The lost-link warning: its text, its countdown and its two answers.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/WarningDlg.h"
#include "base/gui/Language.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

// Each test starts from the shared test application with Italian texts, so the Italian
// expectations hold even if an earlier test left English on.
class WarningDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    ui::UiLanguage::Instance().SwitchToItalian();
  }
};

TEST_F(WarningDlgTest, TextNamesTheFailureWithItsCode) {
  // The first argument picks the failure message and the second is the code, shown in hex with
  // eight digits: 111 appears as 0x0000006f.
  CWarningDlg dlg(157, 111, nullptr);
  EXPECT_EQ(dlg.windowTitle(), "Caduta del collegamento con il sistema");
  EXPECT_EQ(dlg.TextLabel()->text(),
            QString::fromUtf8("La connessione con il sistema non è attiva.\n\nErrore 0x0000006f: "
                              "impossibile connettersi al sistema\nProvare a ristabilire la "
                              "connessione?"));
  // The countdown starts at 60 and the retry button shows the seconds left after an equals sign.
  EXPECT_EQ(dlg.RetryButton()->text(), "Riprova = 60");
  EXPECT_EQ(dlg.CancelButton()->text(), "Annulla");

  CWarningDlg closed(153, -1, nullptr);
  EXPECT_TRUE(closed.TextLabel()->text().contains("\nConnessione abbattuta dal server\n"));
}

TEST_F(WarningDlgTest, CountdownRetriesByItselfAtZero) {
  CWarningDlg dlg(153, -1, nullptr);
  // Three ticks of 5 ms each, so exec reaches zero after about 15 ms and returns Accepted without
  // any click.
  dlg.SetCountdown(3, 5ms);
  EXPECT_EQ(dlg.RetryButton()->text(), "Riprova = 3");
  EXPECT_EQ(dlg.exec(), QDialog::Accepted);
  EXPECT_EQ(dlg.SecondsLeft(), 0);
}

TEST_F(WarningDlgTest, AnnullaGivesUp) {
  CWarningDlg dlg(153, -1, nullptr);
  // The zero-delay timer fires only once exec has started its modal event loop, so the click lands
  // inside it.
  QTimer::singleShot(0, &dlg, [&] { dlg.CancelButton()->click(); });
  EXPECT_EQ(dlg.exec(), QDialog::Rejected);
  // Still 60: no tick elapsed before the answer, and cancelling does not run the countdown down.
  EXPECT_EQ(dlg.SecondsLeft(), 60);
}

TEST_F(WarningDlgTest, EnglishTexts) {
  ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
  CWarningDlg dlg(153, -1, nullptr);
  EXPECT_EQ(dlg.RetryButton()->text(), "Retry = 60");
  EXPECT_TRUE(dlg.TextLabel()->text().startsWith("The connection to the system is not active."));
  EXPECT_EQ(dlg.windowTitle(), "Connection to the system lost");
  ui::UiLanguage::Instance().SwitchToItalian();
}

}  // namespace
}  // namespace zy
