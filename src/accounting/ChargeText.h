// The texts of a charge record: the ten column texts of the charge panel
// (computed once per record and kept in it), the eleven fields of a line of
// the charge documentation file, and the number formats they use.
//
// Every number is formatted without the process locale: a cost is
// "0.8400" whatever LC_NUMERIC says.
//
// Threading: pure functions; the extension container is read under its own
// lock, so any thread may call them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "accounting/ChargeEntry.h"

namespace zy {

class CExtInfo;

inline constexpr size_t kChargeColumns = 10;
inline constexpr size_t kChargeDocumentationFields = 11;

// Column indices of the panel.
enum ChargeColumn : int {
  kColOwner = 0,
  kColTrunk = 1,
  kColNumber = 2,
  kColTransfer = 3,
  kColAccount = 4,
  kColStart = 5,
  kColWait = 6,
  kColDuration = 7,
  kColPulses = 8,
  kColCost = 9,
};

// "%02d:%02d:%02d" of hours, minutes, seconds.
std::string FormatChargeDuration(uint32_t seconds);
// "dd/mm/yy hh:mm:ss".
std::string FormatChargeStart(const ChargeDateTime& start);
// A cost in ten-thousandths as "%6.4lf" of cost / 10000 ("0.8400",
// "-12.5000"); the markers give "" and "???".
std::string FormatChargeCost(int32_t cost);
// A charge or credit in hundredths, signed: 5 -> "0,05", -5 -> "-0,05",
// -1250 -> "-12,50".
std::string FormatChargeAmount(int64_t amount);
// A total cost in ten-thousandths as "%6.2lf" of total / 10000.
std::string FormatChargeTotal(int64_t total);
// The cost column: by record code (amount for charges and credits, the
// cost for external calls, nothing for internal calls).
std::string ChargeCostText(const CChargeEntry& record);

// "%s-%s" number and name of an extension by id or by number; empty when
// the container does not know it.
std::string ExtensionLabelById(const CExtInfo& extensions, uint16_t id);
std::string ExtensionLabelByNumber(const CExtInfo& extensions, const std::string& number);

// The ten column texts of the panel.
std::array<std::string, kChargeColumns> ChargeColumnTexts(const CChargeEntry& record,
                                                          const CExtInfo& extensions,
                                                          int maskLength);
// Sets record.columnTexts.
void ComputeChargeColumnTexts(CChargeEntry& record, const CExtInfo& extensions, int maskLength);

// One line of the charge documentation file: eleven fields separated by
// ';' and a line feed.
std::string ChargeDocumentationLine(const CChargeEntry& record, const CExtInfo& extensions,
                                    int maskLength);

}  // namespace zy
