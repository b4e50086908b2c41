// The charge panel's table model: headers in the current language, the
// view's texts and order, rows reset by a filter.
#include <gtest/gtest.h>

#include "accounting/gui/ChargeTableModel.h"

namespace zy {
namespace {

// Builds an external-call entry with only the owner and pulses columns filled. day sets the start
// date, so a later day means a newer row.
CChargeEntry Row(const char* owner, uint32_t pulses, uint8_t day) {
  CChargeEntry r;
  r.recordCode = kChargeExternalCall;
  r.pulses = pulses;
  r.start = ChargeDateTime{2026, 12, day, 10, 0, 0};
  r.columnTexts[kColOwner] = owner;
  r.columnTexts[kColPulses] = std::to_string(pulses);
  return r;
}

TEST(ChargeTableModelTest, HeadersTextsOrderAndFilter) {
  const struct {
    Language language;
    const char* first;
    const char* last;
  } languages[] = {{Language::Italian, "Interno", "Costo"}, {Language::English, nullptr, nullptr}};
  // Italian checks the first and last header texts word for word. English only checks that header
  // 0 is non-empty and equals string 192 of the English table.
  for (const auto& l : languages) {
    // "\xe0" is a single byte, not UTF-8; the model must show it as "à".
    ChargeTableModel model(ChargeView({Row("201-Bar", 3, 1), Row("202-Spa\xe0", 20, 2)}),
                           l.language);
    ASSERT_EQ(model.columnCount(), 10);
    ASSERT_EQ(model.rowCount(), 2);
    const QString first = model.headerData(0, Qt::Horizontal).toString();
    const QString last = model.headerData(9, Qt::Horizontal).toString();
    if (l.first) {
      EXPECT_EQ(first, QString::fromUtf8(l.first));
      EXPECT_EQ(last, QString::fromUtf8(l.last));
    } else {
      EXPECT_FALSE(first.isEmpty());
      EXPECT_EQ(first.toStdString(), LoadString(192, Language::English));
    }
    // Newest first; Windows-1252 texts shown as they are meant.
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QString::fromUtf8("202-Spa\u00e0"));
    // Column 5 starts descending, so one click reverses the rows and puts the day-1 row first.
    EXPECT_EQ(model.headerData(5, Qt::Horizontal, Qt::InitialSortOrderRole).toInt(),
              Qt::DescendingOrder);
    model.ClickColumn(5);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QString("201-Bar"));
    ChargeFilter f;
    f.flags = kFilterPulses;
    f.threshold = 10;
    // A threshold of 10 on pulses keeps the 20-pulse row and drops the 3-pulse one; the view's
    // totals follow the filter.
    model.SetFilter(f);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, kColPulses)).toString(), QString("20"));
    EXPECT_EQ(model.View().TotalPulsesText(), "20");
    // Row 5 lies past the one remaining row, so the model returns an invalid QVariant.
    EXPECT_FALSE(model.data(model.index(5, 0)).isValid());
  }
  // A static width, checked without a model.
  EXPECT_EQ(ChargeTableModel::ColumnWidth(2), 105);
}

}  // namespace
}  // namespace zy
