// The selection dialog of extensions (and of the rooms that reuse it):
// moves keep the order of the source list and append at the end of the
// other, OK follows the chosen list, the clearing box exists only when
// offered and never reports clearing while hidden.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include "accounting/gui/ChooseExt.h"
#include "support/QtTestApp.h"

namespace zy::test {
namespace {

std::vector<ChooseItem> Items() {
  return {{0x10, "200-Reception"}, {0x11, "201-Bar"}, {0x12, "202-Spa\xe0"}, {0x13, "203-"}};
}

void Select(QListWidget* list, std::initializer_list<int> rows) {
  list->clearSelection();
  for (int r : rows) list->item(r)->setSelected(true);
}

TEST(ChooseExtTest, MovesAppendInSourceOrderAndOkFollowsTheChosenList) {
  TestApp();
  CChooseExt dialog(Items(), false);
  EXPECT_EQ(dialog.windowTitle(), QString("Seleziona gli interni"));
  ASSERT_EQ(dialog.Available()->count(), 4);
  EXPECT_EQ(dialog.Available()->item(2)->text(), QString::fromUtf8("202-Spa\u00e0"));
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  EXPECT_FALSE(dialog.AddButton()->isEnabled());

  // Selected 3 then 1: they arrive as 1, 3.
  dialog.Available()->item(3)->setSelected(true);
  dialog.Available()->item(1)->setSelected(true);
  EXPECT_TRUE(dialog.AddButton()->isEnabled());
  dialog.AddButton()->click();
  EXPECT_EQ(dialog.ChosenIds(), (std::vector<uint16_t>{0x11, 0x13}));
  EXPECT_TRUE(dialog.OkButton()->isEnabled());
  // Then 0: appended at the end, not sorted in.
  Select(dialog.Available(), {0});
  dialog.AddSelected();
  EXPECT_EQ(dialog.ChosenIds(), (std::vector<uint16_t>{0x11, 0x13, 0x10}));
  // Back to the left: at its end.
  Select(dialog.ChosenList(), {0});
  dialog.RemoveButton()->click();
  EXPECT_EQ(dialog.ChosenIds(), (std::vector<uint16_t>{0x13, 0x10}));
  ASSERT_EQ(dialog.Available()->count(), 2);
  EXPECT_EQ(dialog.Available()->item(1)->text(), QString("201-Bar"));
  Select(dialog.ChosenList(), {0, 1});
  dialog.RemoveSelected();
  EXPECT_TRUE(dialog.Chosen().empty());
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
}

TEST(ChooseExtTest, ClearingOnlyWhenOffered) {
  TestApp();
  const struct {
    bool offered;
    bool ticked;
    bool clears;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    CChooseExt dialog(Items(), c.offered, nullptr, QStringLiteral("Seleziona le camere"));
    EXPECT_EQ(dialog.windowTitle(), QString("Seleziona le camere"));
    EXPECT_EQ(dialog.ClearBox()->isHidden(), !c.offered);
    dialog.ClearBox()->setChecked(c.ticked);
    EXPECT_EQ(dialog.ClearAfterReading(), c.clears) << c.offered << c.ticked;
  }
}

TEST(ChooseExtTest, EveryControlHasAnAccessibleName) {
  TestApp();
  CChooseExt dialog(Items(), true);
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    if (qobject_cast<QListWidget*>(w) || qobject_cast<QPushButton*>(w) ||
        qobject_cast<QCheckBox*>(w)) {
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
    }
  }
}

}  // namespace
}  // namespace zy::test
