/*
 * Builds the room status dialog and its printout. The constructor installs a model over an empty
 * RoomView, so the table and Relabel have a model before Load. Load queries the PBX, reads the
 * check-in credentials, fills in the column texts, replaces the model with one over the events and
 * then enables export and print. Sorting goes through ClickColumn, from a header click or Ctrl+S,
 * and UpdateSortIndicator keeps the header in step with the view. Export and Print both work on
 * View(), and PrintRooms lays out pages with the same RoomPageLayout that RoomPrintPages uses to
 * count them.
 */
#include "hotel/gui/ProomDlg.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "accounting/ChargeInfo.h"
#include "base/StringIds.h"
#include "base/gui/BusyCursor.h"
#include "base/gui/ExportDialogs.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "base/gui/PrintRange.h"
#include "hotel/RoomCommands.h"
#include "hotel/gui/RoomTableModel.h"
#include "model/ExtInfo.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

QString Loaded(int id) { return ui::UiLanguage::Instance().Text(id); }

QPrinter& SavedPrinter() {
  // One printer for the whole process, so the settings chosen in the print dialog carry over to
  // the next printout.
  static QPrinter printer;
  return printer;
}

}  // namespace

CProomDlg::CProomDlg(RoomPanelContext context, std::vector<uint16_t> rooms, bool clear,
                     QWidget* parent)
    : QDialog(parent), context_(std::move(context)), rooms_(std::move(rooms)), clear_(clear) {
  setObjectName(QStringLiteral("Proom"));
  setSizeGripEnabled(true);
  // A placeholder model over an empty view. Load replaces it.
  model_ = new RoomTableModel(RoomView(), ui::UiLanguage::Instance().Current(), this);
  table_ = new QTableView(this);
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setTabKeyNavigation(false);
  table_->setWordWrap(false);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows have a fixed height of the font height plus 6 px.
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setSectionsClickable(true);
  table_->horizontalHeader()->setSortIndicatorShown(true);
  table_->horizontalHeader()->setHighlightSections(false);
  for (int c = 0; c < static_cast<int>(kRoomColumns); ++c) {
    table_->setColumnWidth(c, RoomTableModel::ColumnWidth(c));
  }
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { ClickColumn(column); });
  // The keyboard's header click: the column of the current cell.
  auto* sortKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), table_, nullptr, nullptr,
                                Qt::WidgetShortcut);
  connect(sortKey, &QShortcut::activated, this, [this] {
    const QModelIndex current = table_->currentIndex();
    // Without a current cell, Ctrl+S clicks the column the view is sorted by now.
    ClickColumn(current.isValid() ? current.column() : View().SortColumn());
  });

  export_ = new QPushButton(this);
  print_ = new QPushButton(this);
  close_ = new QPushButton(this);
  // Export and print stay disabled until Load finds rows. They are not auto-default, so Enter does
  // not trigger them.
  for (QPushButton* b : {export_, print_}) {
    b->setAutoDefault(false);
    b->setEnabled(false);
  }
  connect(export_, &QPushButton::clicked, this, [this] { Export(); });
  connect(print_, &QPushButton::clicked, this, [this] { Print(); });
  // Close accepts the dialog.
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(print_);
  bottom->addWidget(export_);
  bottom->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addLayout(bottom);
  setTabOrder(table_, print_);
  setTabOrder(print_, export_);
  setTabOrder(export_, close_);
  // Every column in view at the usual font.
  resize(1140, 380);
  Relabel();
}

CProomDlg::~CProomDlg() = default;

const RoomView& CProomDlg::View() const { return model_->View(); }

bool CProomDlg::Load() {
  RoomStatusResult result;
  std::unordered_map<uint16_t, RoomCredentials> wifi;
  {
    const ui::BusyCursor busy;
    // clear_ is passed to the query as its clear flag. The credentials are read only when the
    // query succeeds, because they are read from its events.
    result = QueryRoomStatus(context_.link, context_.rooms, context_.charges, rooms_, clear_);
    if (result.ok) wifi = ReadCheckInCredentials(context_.link, result.events);
  }
  // Cleared on the PBX: the caller shows them whatever became of the rest.
  if (clear_) clearedCharges_ = std::move(result.charges);
  if (!result.ok) {
    ui::ShowError(this, Loaded(kStrCannotLoadLists));
    return false;
  }
  const Language language = ui::UiLanguage::Instance().Current();
  // The column texts are computed into the events before the events are moved into the new model's
  // view.
  ComputeRoomColumnTexts(result.events, context_.extensions, wifi, context_.planDescription,
                         language);
  auto* model = new RoomTableModel(RoomView(std::move(result.events)), language, this);
  // The table is switched to the new model before the old model is deleted, so the view never
  // points at a freed model.
  table_->setModel(model);
  delete model_;
  model_ = model;
  const bool any = model_->rowCount() > 0;
  export_->setEnabled(any);
  print_->setEnabled(any);
  // The fresh view may have its own sort, so the header indicator is set from it.
  UpdateSortIndicator();
  if (any) table_->selectRow(0);
  return true;
}

void CProomDlg::ClickColumn(int column) {
  // Columns outside the table are ignored, so the model never sees an out-of-range column.
  if (column < 0 || column >= static_cast<int>(kRoomColumns)) return;
  model_->ClickColumn(column);
  UpdateSortIndicator();
}

void CProomDlg::UpdateSortIndicator() {
  table_->horizontalHeader()->setSortIndicator(
      View().SortColumn(), View().Ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CProomDlg::Export() {
  if (const auto path = ui::AskExportFile(this)) (void)ExportTo(*path);
}

ChargeExportResult CProomDlg::ExportTo(const QString& path) {
  const auto ask = [this] {
    // No is the default answer to the header-line question.
    const auto answer = ui::AskExportHeader(this, QMessageBox::No);
    // Any answer other than Yes or No, such as closing the box, cancels the export.
    return answer == QMessageBox::Yes  ? ExportHeaderChoice::kYes
           : answer == QMessageBox::No ? ExportHeaderChoice::kNo
                                       : ExportHeaderChoice::kCancel;
  };
  const ChargeExportResult result =
      View().Export(path.toLocal8Bit().toStdString(), ui::UiLanguage::Instance().Current(), ask);
  // A message is shown only when the file cannot be opened or a write fails, and the flag picks
  // which message. A cancelled export returns without any message.
  if (result == ChargeExportResult::kCannotOpen || result == ChargeExportResult::kWriteFailed) {
    ui::ShowExportError(this, result == ChargeExportResult::kCannotOpen);
  }
  return result;
}

void CProomDlg::Print() {
  QPrinter& printer = SavedPrinter();
  printer.setDocName(Loaded(kStrRoomStatusDocument));
  int from = 0;
  int to = 0;
  // The page count uses the saved printer's current settings, so the dialog offers the right
  // range. The dialog writes the chosen pages into from and to.
  if (!ui::AskPrintRange(printer, this, RoomPrintPages(printer, View().PrintRows().size()), from,
                         to)) {
    return;
  }
  (void)PrintTo(printer, from, to);
}

int CProomDlg::PrintTo(QPagedPaintDevice& device, int fromPage, int toPage) {
  // The busy cursor stays up for the whole printout.
  const ui::BusyCursor busy;
  return PrintRooms(device, View(), title_, ui::UiLanguage::Instance().Current(), fromPage, toPage);
}

void CProomDlg::Relabel() {
  const Language language = ui::UiLanguage::Instance().Current();
  std::string title = LoadString(kStrRoomStatusTitle, language);
  // The title is the string-table title followed by each room's label, each with a space in front.
  for (uint16_t id : rooms_) title += " " + RoomLabelOf(id, context_.extensions);
  title_ = FromCp1252(title);
  setWindowTitle(title_);
  // The model is given the new language along with the window title.
  model_->SetLanguage(language);
  setAccessibleName(Loaded(kStrRoomStatusDocument));
  table_->setAccessibleName(title_);
  table_->setAccessibleDescription(tr("Ctrl+S o un clic su un'intestazione ordina per la colonna"));
  export_->setText(tr("&Esporta..."));
  export_->setAccessibleName(tr("Esporta"));
  export_->setAccessibleDescription(tr("Salva le righe in un file di testo"));
  print_->setText(tr("S&tampa..."));
  print_->setAccessibleName(tr("Stampa"));
  print_->setAccessibleDescription(tr("Stampa le righe"));
  close_->setText(tr("&Chiudi"));
  close_->setAccessibleName(tr("Chiudi"));
}

void CProomDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

namespace {

// Rows of the body font, one and a half lines high, under a title twice
// the title font's height and the header row.
struct RoomPageLayout {
  explicit RoomPageLayout(QPagedPaintDevice& device) {
    body.setPointSizeF(8);
    bold = body;
    bold.setBold(true);
    titleFont = bold;
    titleFont.setPointSizeF(12);
    line = QFontMetrics(body, &device).height() * 3 / 2;
    titleHeight = QFontMetrics(titleFont, &device).height() * 2;
    // Fonts are measured against the device, so every size is in device pixels. For example, a
    // height of 1000 with a title of 60 and a line of 30 fits (1000-60-30)/30 = 30 rows per page,
    // and there is always at least 1.
    per = std::max(1, (device.height() - titleHeight - line) / std::max(1, line));
  }
  QFont body{QStringLiteral("Sans Serif")};
  QFont bold;
  QFont titleFont;
  int line = 0;
  int titleHeight = 0;
  int per = 1;
};

}  // namespace

int RoomPrintPages(QPagedPaintDevice& device, size_t rows) {
  const size_t per = static_cast<size_t>(RoomPageLayout(device).per);
  // Ceiling division, with at least one page even for zero rows. For example, 61 rows at 30 per
  // page gives (61+29)/30 = 3 pages.
  return std::max<int>(1, static_cast<int>((rows + per - 1) / per));
}

int PrintRooms(QPagedPaintDevice& device, const RoomView& view, const QString& title,
               Language language, int fromPage, int toPage) {
  const auto rows = view.PrintRows();
  const int pages = RoomPrintPages(device, rows.size());
  const int first = fromPage > 0 ? fromPage : 1;
  // A 0 means the first or the last page, and a toPage past the end is clamped. For example, with
  // 3 pages, 0 and 5 print pages 1 to 3, while a fromPage of 4 prints nothing.
  const int last = std::min(pages, toPage > 0 ? toPage : pages);
  if (first > last) return 0;
  QPainter p;
  // A device that cannot be painted on prints no pages.
  if (!p.begin(&device)) return 0;
  const RoomPageLayout layout(device);
  const QFont& body = layout.body;
  const QFont& bold = layout.bold;
  const QFont& titleFont = layout.titleFont;
  const int line = layout.line;
  const int titleHeight = layout.titleHeight;
  const int per = layout.per;
  const int width = device.width();
  int total = 0;
  for (int c = 0; c < static_cast<int>(kRoomColumns); ++c) total += RoomTableModel::ColumnWidth(c);
  std::array<int, kRoomColumns + 1> x{};
  for (size_t c = 0; c < kRoomColumns; ++c) {
    // Screen column widths are scaled to the page width. For example, a column of 100 out of a
    // total of 400 takes 250 px of a 1000 px page.
    x[c + 1] = x[c] + width * RoomTableModel::ColumnWidth(static_cast<int>(c)) / total;
  }
  // The last edge is pinned one pixel inside the page, which takes up the rounding of the
  // divisions and keeps the right border drawn.
  x[kRoomColumns] = width - 1;
  const auto drawRow = [&](int y, const std::array<std::string, kRoomColumns>& cells) {
    for (size_t c = 0; c < kRoomColumns; ++c) {
      const QRect cell(x[c], y, x[c + 1] - x[c], line);
      p.drawRect(cell);
      // Text has 3 px of padding on each side and is cut with an ellipsis to fit the cell.
      const QRect inner = cell.adjusted(3, 0, -3, 0);
      p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                 p.fontMetrics().elidedText(FromCp1252(cells[c]), Qt::ElideRight, inner.width()));
    }
  };
  const auto headers = RoomColumnHeaders(language);
  int printed = 0;
  for (int page = first; page <= last; ++page) {
    // A new page starts only between pages. If it fails, printing stops, and the result counts
    // only the pages already done.
    if (printed > 0 && !device.newPage()) break;
    // The first row index of the page. For example, page 2 at 30 rows per page starts at row 30.
    const size_t begin = static_cast<size_t>(page - 1) * static_cast<size_t>(per);
    p.setFont(titleFont);
    p.drawText(QRect(0, 0, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    int y = titleHeight;
    p.setFont(bold);
    drawRow(y, headers);
    y += line;
    p.setFont(body);
    // The last page may hold fewer rows than per.
    const size_t end = std::min(rows.size(), begin + static_cast<size_t>(per));
    for (size_t r = begin; r < end; ++r, y += line) drawRow(y, rows[r]);
    ++printed;
  }
  p.end();
  return printed;
}

}  // namespace zy
