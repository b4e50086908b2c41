/*
 * Prints the charge view as a paged grid. MakeLayout derives the fonts, the line height, the title
 * band and the rows per page from the device. ChargePrintPages uses that layout to count pages,
 * and PrintCharges builds the same layout again, so its page split matches that count. Each
 * printed page draws the title, a bold header row and its own slice of rows.
 */
#include "accounting/gui/ChargePrinter.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "accounting/gui/ChargeTableModel.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

struct Layout {
  QFont body;
  QFont bold;
  int line = 0;
  int titleHeight = 0;
  int rowsPerPage = 1;
};

Layout MakeLayout(QPagedPaintDevice& device) {
  Layout l;
  l.body = QFont(QStringLiteral("Sans Serif"));
  l.body.setPointSizeF(8);
  l.bold = l.body;
  l.bold.setBold(true);
  QFont title = l.bold;
  title.setPointSizeF(12);
  l.line = QFontMetrics(l.body, &device).height() * 3 / 2;
  l.titleHeight = QFontMetrics(title, &device).height() * 2;
  l.rowsPerPage = std::max(1, (device.height() - l.titleHeight - l.line) / std::max(1, l.line));
  return l;
}

}  // namespace

int ChargePrintPages(QPagedPaintDevice& device, size_t rows) {
  const Layout l = MakeLayout(device);
  const size_t per = static_cast<size_t>(l.rowsPerPage);
  // Rounded-up division with at least one page, so an empty view still prints its headers; 61 rows
  // at 30 a page give 3 pages.
  return std::max<int>(1, static_cast<int>((rows + per - 1) / per));
}

int PrintCharges(QPagedPaintDevice& device, const ChargeView& view, const QString& title,
                 Language language, int fromPage, int toPage) {
  const auto rows = view.PrintRows(language);
  const auto headers = ChargeView::Headers(language);
  const int pages = ChargePrintPages(device, rows.size());
  // A page of 0 means the first or the last page, and a toPage past the end is cut to the last
  // page; an empty range returns 0 before the painter is opened.
  const int first = fromPage > 0 ? fromPage : 1;
  const int last = std::min(pages, toPage > 0 ? toPage : pages);
  if (first > last) return 0;

  QPainter p;
  if (!p.begin(&device)) return 0;
  const Layout l = MakeLayout(device);
  QFont titleFont = l.bold;
  titleFont.setPointSizeF(12);
  const int width = device.width();
  // The panel's column widths, spread over the page.
  int total = 0;
  for (int c = 0; c < static_cast<int>(kChargeColumns); ++c) {
    total += ChargeTableModel::ColumnWidth(c);
  }
  std::vector<int> x(kChargeColumns + 1, 0);
  for (size_t c = 0; c < kChargeColumns; ++c) {
    // Widths scale from the panel's total of 730 pixels, so on a page 7300 wide column 0 spans
    // 0-700; the last edge is pinned to width - 1 so integer rounding leaves no gap and the right
    // border stays on the page.
    x[c + 1] = x[c] + width * ChargeTableModel::ColumnWidth(static_cast<int>(c)) / total;
  }
  x[kChargeColumns] = width - 1;

  const auto drawRow = [&](int y, const std::array<std::string, kChargeColumns>& cells) {
    for (size_t c = 0; c < kChargeColumns; ++c) {
      const QRect cell(x[c], y, x[c + 1] - x[c], l.line);
      p.drawRect(cell);
      const QRect inner = cell.adjusted(3, 0, -3, 0);
      // Text is elided with the painter's current font, so the font must be set before each
      // drawRow call.
      p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                 p.fontMetrics().elidedText(FromCp1252(cells[c]), Qt::ElideRight, inner.width()));
    }
  };

  const size_t per = static_cast<size_t>(l.rowsPerPage);
  int printed = 0;
  for (int page = first; page <= last; ++page) {
    // A new page is opened only between pages; if the device cannot open one, the pages printed so
    // far are returned.
    if (printed > 0 && !device.newPage()) break;
    p.setFont(titleFont);
    p.drawText(QRect(0, 0, width, l.titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    int y = l.titleHeight;
    p.setFont(l.bold);
    drawRow(y, headers);
    y += l.line;
    p.setFont(l.body);
    const size_t begin = static_cast<size_t>(page - 1) * per;
    const size_t end = std::min(rows.size(), begin + per);
    for (size_t r = begin; r < end; ++r) {
      drawRow(y, rows[r]);
      y += l.line;
    }
    ++printed;
  }
  p.end();
  return printed;
}

}  // namespace zy
