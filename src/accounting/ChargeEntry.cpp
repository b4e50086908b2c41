/*
 * Checks charge dates for validity and derives their weekday from the civil date using integer
 * arithmetic only.
 */
#include "accounting/ChargeEntry.h"

namespace zy {
namespace {

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

}  // namespace

bool IsValidChargeDateTime(const ChargeDateTime& t) {
  // The month range is checked first because DaysInMonth indexes its table with month - 1.
  if (t.month < 1 || t.month > 12) return false;
  if (t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return false;
  return t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

int WeekdayOf(const ChargeDateTime& t) {
  // Days since 1970-01-01 (a Thursday) of the civil date.
  const int y = t.year - (t.month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // March becomes month 0 of this shifted year, so the leap day falls at the year's end.
  const int mp = (t.month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + t.day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For example, 2000-03-01 gives y 2000, era 5, yoe 0, mp 0, doy 0 and days 11017; then (11017 +
  // 4) % 7 = 3, a Wednesday.
  const long days = static_cast<long>(era) * 146097 + doe - 719468;
  const long weekday = (days + 4) % 7;
  // Dates before 1970 leave a negative remainder, which is moved into 0 to 6 here.
  return static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
}

}  // namespace zy
