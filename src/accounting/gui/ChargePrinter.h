// Printing the charge panel: every page shows the panel's title in bold,
// the column headers and the rows as a grid; after the last row two
// summary rows give the total pulses and the total cost (their names in
// the pulses column, the totals in the cost column).
//
// Threading: window thread.
#pragma once

#include <QString>

#include "accounting/ChargeView.h"
#include "base/StringTable.h"

class QPagedPaintDevice;

namespace zy {

// The pages a printout of `rows` rows (the two summary rows included) takes
// on `device`.
int ChargePrintPages(QPagedPaintDevice& device, size_t rows);

// Prints the view on `device` (a QPrinter, or a QPdfWriter in tests):
// pages `fromPage` to `toPage` (1-based; 0 for the first or last page).
// Returns the number of pages printed; 0 when the device cannot be painted
// on.
int PrintCharges(QPagedPaintDevice& device, const ChargeView& view, const QString& title,
                 Language language, int fromPage = 0, int toPage = 0);

}  // namespace zy
