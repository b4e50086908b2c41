// The printer's dialog with a choice of pages, shared by the panels that
// print their rows. The caller links the print support module.
//
// Threading: window thread.
#pragma once

#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

namespace zy::ui {

// Shows the dialog for `printer` with pages 1 to `pages` to choose from.
// False when the user cancels; otherwise the range chosen in `fromPage` and
// `toPage` (1-based), both 0 for all pages.
[[nodiscard]] inline bool AskPrintRange(QPrinter& printer, QWidget* parent, int pages,
                                        int& fromPage, int& toPage) {
  QPrintDialog dialog(&printer, parent);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setMinMax(1, std::max(1, pages));
  if (dialog.exec() != QDialog::Accepted) return false;
  fromPage = 0;
  toPage = 0;
  if (printer.printRange() == QPrinter::PageRange) {
    fromPage = printer.fromPage();
    toPage = printer.toPage();
  }
  return true;
}

}  // namespace zy::ui
