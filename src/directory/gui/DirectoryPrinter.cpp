/*
 * Paints a directory view's rows onto a paged device as a table and returns the page count, or 0
 * when painting cannot begin. Column edges come from the view's column widths, scaled to the page
 * width. Each page repeats the large title, the bold column titles and a rule, then holds up to a
 * fixed number of body rows. Cell text goes through FromCp1252 and is elided at the right to fit
 * its cell.
 */
#include "directory/gui/DirectoryPrinter.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "platform/qt/QtText.h"

namespace zy {

int PrintDirectory(QPagedPaintDevice& device, const DirectoryView& view, const QString& title,
                   Language language) {
  QPainter p;
  if (!p.begin(&device)) return 0;
  const QRect page(0, 0, device.width(), device.height());
  QFont body(QStringLiteral("Sans Serif"));
  body.setPointSizeF(10);
  QFont bold = body;
  bold.setBold(true);
  QFont big = bold;
  big.setPointSizeF(16);
  // Row height is 1.2 times the body font height on the device; for example, a 20-pixel font gives
  // 24.
  const int line = QFontMetrics(body, &device).height() * 6 / 5;
  const int titleHeight = QFontMetrics(big, &device).height() * 2;

  // The panel's column widths, spread over the page.
  const int columns = view.ColumnCount();
  int total = 0;
  for (int c = 0; c < columns; ++c) total += DirectoryView::ColumnWidth(c);
  // The vector holds columns + 1 edges, so column c spans x[c] to x[c+1]. Integer division can
  // leave the last edge a little short of the page width: three equal columns on 1000 pixels give
  // 0, 333, 666, 999.
  std::vector<int> x(static_cast<size_t>(columns) + 1, 0);
  for (int c = 0; c < columns; ++c) {
    x[static_cast<size_t>(c) + 1] =
        x[static_cast<size_t>(c)] + page.width() * DirectoryView::ColumnWidth(c) / total;
  }
  // Subtracts the title and two row heights, which leave room for the header row and the half-row
  // gap below the rule. Example: (1000 - 60 - 48) / 24 = 37 rows. The result is never below 1, so
  // `first` always advances.
  const int rowsPerPage = std::max(1, (page.height() - titleHeight - line * 2) / line);

  const size_t rows = view.RowCount();
  int pages = 0;
  // The `pages == 0` test makes an empty view still print one page with the title and headers.
  for (size_t first = 0; first < rows || pages == 0; first += static_cast<size_t>(rowsPerPage)) {
    // A new page is requested only before the second and later pages. If the device refuses one,
    // printing stops and the pages done so far are returned.
    if (pages > 0 && !device.newPage()) break;
    ++pages;
    p.setFont(big);
    p.drawText(QRect(0, 0, page.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    int y = titleHeight;
    p.setFont(bold);
    for (int c = 0; c < columns; ++c) {
      p.drawText(QRect(x[static_cast<size_t>(c)], y, x[static_cast<size_t>(c) + 1] - x[c], line),
                 Qt::AlignLeft | Qt::AlignVCenter,
                 FromCp1252(DirectoryView::ColumnTitle(c, language)));
    }
    y += line;
    p.drawLine(0, y, page.width(), y);
    y += line / 2;
    p.setFont(body);
    // This clamps the last page; for example, 80 rows at 37 per page leaves rows 74 to 79 on page
    // 3.
    const size_t last = std::min(rows, first + static_cast<size_t>(rowsPerPage));
    for (size_t r = first; r < last; ++r) {
      for (int c = 0; c < columns; ++c) {
        const QRect cell(x[static_cast<size_t>(c)], y,
                         x[static_cast<size_t>(c) + 1] - x[static_cast<size_t>(c)], line);
        // Four pixels are kept free so elided text does not touch the next column.
        p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(FromCp1252(view.Cell(r, c)), Qt::ElideRight,
                                              cell.width() - 4));
      }
      y += line;
    }
    if (rows == 0) break;
  }
  p.end();
  return pages;
}

}  // namespace zy
