/*
 * Shows the charge records of chosen extensions or account codes in a sortable table with pulse
 * and cost totals, and offers a filter, export to a text file and printing. SetSelection stores
 * the mode, items and clear flag and sets the title; Load then queries the PBX through the link
 * and passes the records to ShowRecords, which swaps in a new ChargeTableModel. Filtering,
 * sorting, totals, export and printing all go through the model's ChargeView, and each change is
 * followed by UpdateTotals or UpdateSortIndicator so the totals and the header arrow stay in step.
 * The window rectangle is read from the settings store at construction and written back in done
 * whenever the dialog closes.
 */
#include "accounting/gui/PchrgDlg.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "accounting/ChargeData.h"
#include "accounting/ChargeText.h"
#include "accounting/gui/ChargePrinter.h"
#include "accounting/gui/ChargeTableModel.h"
#include "accounting/gui/ChrgFilterDlg.h"
#include "base/StringIds.h"
#include "base/gui/BusyCursor.h"
#include "base/gui/ExportDialogs.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "base/gui/PrintRange.h"
#include "model/ExtInfo.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

QString Loaded(int id) { return ui::UiLanguage::Instance().Text(id); }

// The printer settings chosen last, kept for the next printout.
QPrinter& SavedPrinter() {
  // A function-local static, created on first use and kept for the program's life, so the print
  // dialog's choices carry over from one printout to the next.
  static QPrinter printer;
  return printer;
}

}  // namespace

// The dialog starts with an empty view, so it can be built and shown before any Load.
CPchrgDlg::CPchrgDlg(ChargePanelContext context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("Pchrg"));
  setSizeGripEnabled(true);
  model_ = new ChargeTableModel(ChargeView(), ui::UiLanguage::Instance().Current(), this);
  table_ = new QTableView(this);
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setTabKeyNavigation(false);
  table_->setWordWrap(false);
  table_->verticalHeader()->hide();
  // Fixed row heights: the view never measures a row's contents.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  // Header clicks go to ClickColumn, and the model does the ordering; the view's own sorting is
  // not turned on.
  table_->horizontalHeader()->setSectionsClickable(true);
  table_->horizontalHeader()->setSortIndicatorShown(true);
  table_->horizontalHeader()->setHighlightSections(false);
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { ClickColumn(column); });
  // The keyboard's header click: the column of the current cell.
  auto* sortKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), table_, nullptr, nullptr,
                                Qt::WidgetShortcut);
  // A widget shortcut, so Ctrl+S works only while the table has focus; with no current cell it
  // clicks the column already sorted on.
  connect(sortKey, &QShortcut::activated, this, [this] {
    const QModelIndex current = table_->currentIndex();
    ClickColumn(current.isValid() ? current.column() : View().SortColumn());
  });

  pulsesLabel_ = new QLabel(this);
  costLabel_ = new QLabel(this);
  pulses_ = new QLineEdit(this);
  cost_ = new QLineEdit(this);
  // Read-only but still in the tab order below, so keyboard users can reach the totals.
  for (QLineEdit* field : {pulses_, cost_}) {
    field->setReadOnly(true);
    field->setAlignment(Qt::AlignRight);
    field->setMaximumWidth(140);
  }
  pulsesLabel_->setBuddy(pulses_);
  costLabel_->setBuddy(cost_);

  filter_ = new QPushButton(this);
  export_ = new QPushButton(this);
  print_ = new QPushButton(this);
  close_ = new QPushButton(this);
  for (QPushButton* b : {filter_, export_, print_}) b->setAutoDefault(false);
  connect(filter_, &QPushButton::clicked, this, [this] { OpenFilter(); });
  connect(export_, &QPushButton::clicked, this, [this] { Export(); });
  connect(print_, &QPushButton::clicked, this, [this] { Print(); });
  // Close goes through accept and so through done, which saves the window's geometry.
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);

  auto* totals = new QGridLayout;
  totals->addWidget(pulsesLabel_, 0, 0);
  totals->addWidget(pulses_, 0, 1);
  totals->addWidget(costLabel_, 1, 0);
  totals->addWidget(cost_, 1, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(totals);
  bottom->addStretch();
  bottom->addWidget(filter_);
  bottom->addWidget(export_);
  bottom->addWidget(print_);
  bottom->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addLayout(bottom);
  setTabOrder(table_, pulses_);
  setTabOrder(pulses_, cost_);
  setTabOrder(cost_, filter_);
  setTabOrder(filter_, export_);
  setTabOrder(export_, print_);
  setTabOrder(print_, close_);

  Relabel();
  FitColumns();
  UpdateTotals();
  // Disabled until ShowRecords brings rows; the geometry is restored last, so the saved rectangle
  // overrides the layout's size.
  filter_->setEnabled(false);
  RestoreWindowRecord();
}

CPchrgDlg::~CPchrgDlg() = default;

const ChargeView& CPchrgDlg::View() const { return model_->View(); }

// Only stores the choice and retitles; Load must be called to fetch the records.
void CPchrgDlg::SetSelection(ChargeMode mode, std::vector<uint16_t> items, bool clear) {
  mode_ = mode;
  items_ = std::move(items);
  clear_ = clear;
  Relabel();
}

bool CPchrgDlg::Load() {
  std::vector<CChargeEntry> records;
  ChargeRequestResult result;
  {
    const ui::BusyCursor busy;
    ChargeQuery query(context_.info);
    result = query.Request(context_.link, mode_, items_, clear_);
    // A failed query leaves the container empty; a good one keeps the
    // records until the next query.
    records = result ? query.Snapshot() : query.Take();
  }
  if (!result) {
    ui::ShowError(this, Loaded(kStrCannotLoadLists));
    // What the PBX cleared after sending it exists nowhere else.
    if (!(clear_ && result.answered > 0)) return false;
  }
  ShowRecords(std::move(records));
  return true;
}

void CPchrgDlg::ShowRecords(std::vector<CChargeEntry> records) {
  const int mask = context_.charging.MaskLength();
  // Column texts are computed once here, with the charging mask length, before the model takes the
  // records.
  for (CChargeEntry& record : records) ComputeChargeColumnTexts(record, context_.extensions, mask);
  auto* model = new ChargeTableModel(ChargeView(std::move(records)),
                                     ui::UiLanguage::Instance().Current(), this);
  QItemSelectionModel* oldSelection = table_->selectionModel();
  table_->setModel(model);
  // setModel does not delete the old selection model, so it is deleted here; the old model is
  // deleted only after the view has been switched to the new one.
  delete oldSelection;
  delete model_;
  model_ = model;
  FitColumns();
  UpdateTotals();
  // The filter is offered when there was something to filter at opening.
  filter_->setEnabled(model_->rowCount() > 0);
  UpdateSortIndicator();
  // Selecting the first row puts the keyboard cursor in the list.
  if (model_->rowCount() > 0) table_->selectRow(0);
}

void CPchrgDlg::OpenFilter() {
  // The filter dialog starts from the current filter; on Cancel the view is left unchanged.
  CChrgFilterDlg dialog(View().Filter(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  SetFilter(dialog.Result());
}

void CPchrgDlg::SetFilter(const ChargeFilter& filter) {
  // Totals are recomputed because the filter changes which rows are counted.
  model_->SetFilter(filter);
  UpdateTotals();
  UpdateSortIndicator();
}

void CPchrgDlg::ClickColumn(int column) {
  // Guards the column range before the model is asked to sort.
  if (column < 0 || column >= static_cast<int>(kChargeColumns)) return;
  model_->ClickColumn(column);
  UpdateSortIndicator();
}

void CPchrgDlg::FitColumns() {
  // The panel's widths, widened where the header or a date would be cut
  // in the font in use (no row is measured: the widest texts are known).
  const QFontMetrics metrics = table_->fontMetrics();
  const QFontMetrics header = table_->horizontalHeader()->fontMetrics();
  for (int c = 0; c < static_cast<int>(kChargeColumns); ++c) {
    int width = ChargeTableModel::ColumnWidth(c);
    width =
        std::max(width, header.horizontalAdvance(model_->headerData(c, Qt::Horizontal).toString()) +
                            28);  // the sort arrow
    if (c == kColStart) {
      // A worked case: the start column is at least the width of "00/00/00 00:00:00" plus 12, even
      // when its header is narrower; every header also gets 28 extra pixels for the arrow.
      width = std::max(width, metrics.horizontalAdvance(QStringLiteral("00/00/00 00:00:00")) + 12);
    }
    if (c == kColWait || c == kColDuration) {
      width = std::max(width, metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 12);
    }
    table_->setColumnWidth(c, width);
  }
}

void CPchrgDlg::UpdateSortIndicator() {
  // Column and direction are read back from the view, because the model decides them on each
  // click.
  const int column = View().SortColumn();
  table_->horizontalHeader()->setSortIndicator(
      column, View().Ascending(column) ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CPchrgDlg::UpdateTotals() {
  pulses_->setText(FromCp1252(View().TotalPulsesText()));
  cost_->setText(FromCp1252(View().TotalCostText()).trimmed());
  // Export and print follow the rows the current filter leaves, while the filter button follows
  // what was loaded.
  const bool any = View().RowCount() > 0;
  export_->setEnabled(any);
  print_->setEnabled(any);
}

void CPchrgDlg::Export() {
  // The result is discarded here; ExportTo already reports the failures it recognises.
  if (const auto path = ui::AskExportFile(this)) (void)ExportTo(*path);
}

ChargeExportResult CPchrgDlg::ExportTo(const QString& path) {
  const auto ask = [this] {
    const auto answer = ui::AskExportHeader(this, QMessageBox::Cancel);
    // Any answer other than Yes or No, Cancel included, becomes kCancel.
    return answer == QMessageBox::Yes  ? ExportHeaderChoice::kYes
           : answer == QMessageBox::No ? ExportHeaderChoice::kNo
                                       : ExportHeaderChoice::kCancel;
  };
  const ChargeExportResult result =
      View().Export(path.toLocal8Bit().toStdString(), ui::UiLanguage::Instance().Current(), ask);
  // Only open and write failures show a message; every other result returns silently.
  if (result == ChargeExportResult::kCannotOpen || result == ChargeExportResult::kWriteFailed) {
    ui::ShowExportError(this, result == ChargeExportResult::kCannotOpen);
  }
  return result;
}

void CPchrgDlg::Print() {
  QPrinter& printer = SavedPrinter();
  printer.setDocName(Loaded(kStrChargeDocument));
  int from = 0;
  int to = 0;
  // The page count passed for the range dialog is computed for the row count plus two.
  if (!ui::AskPrintRange(printer, this, ChargePrintPages(printer, View().RowCount() + 2), from,
                         to)) {
    return;
  }
  // Zero pages printed counts as a failure.
  if (PrintTo(printer, from, to) == 0) ui::ShowError(this, Loaded(kStrPrintFailed));
}

int CPchrgDlg::PrintTo(QPagedPaintDevice& device, int fromPage, int toPage) {
  const ui::BusyCursor busy;
  return PrintCharges(device, View(), title_, ui::UiLanguage::Instance().Current(), fromPage,
                      toPage);
}

void CPchrgDlg::Relabel() {
  std::string title;
  const Language language = ui::UiLanguage::Instance().Current();
  if (mode_ == ChargeMode::kPerExtension) {
    title = LoadString(kStrChargesByExtension, language);
    // Each item is appended after a space: in code mode, items 12 and 40 give the loaded text
    // followed by " 12 40".
    for (const uint16_t id : items_) title += " " + ExtensionLabelById(context_.extensions, id);
  } else {
    title = LoadString(kStrChargesByCode, language);
    for (const uint16_t code : items_) title += " " + std::to_string(code);
  }
  title_ = FromCp1252(title);
  setWindowTitle(title_);
  setAccessibleName(Loaded(kStrChargeDocument));
  table_->setAccessibleName(Loaded(kStrChargeDocument));
  table_->setAccessibleDescription(tr("Ctrl+S o un clic su un'intestazione ordina per la colonna"));
  pulsesLabel_->setText(tr("Totale &scatti:"));
  costLabel_->setText(tr("Totale c&osto:"));
  pulses_->setAccessibleName(tr("Totale scatti"));
  cost_->setAccessibleName(tr("Totale costo"));
  filter_->setText(tr("Imposta &filtro"));
  filter_->setAccessibleName(tr("Imposta filtro"));
  filter_->setAccessibleDescription(tr("Sceglie quali addebiti mostrare"));
  export_->setText(tr("&Esporta..."));
  export_->setAccessibleName(tr("Esporta"));
  export_->setAccessibleDescription(tr("Salva le righe in un file di testo"));
  print_->setText(tr("S&tampa..."));
  print_->setAccessibleName(tr("Stampa"));
  print_->setAccessibleDescription(tr("Stampa le righe con i totali"));
  close_->setText(tr("&Chiudi"));
  close_->setAccessibleName(tr("Chiudi"));
}

void CPchrgDlg::changeEvent(QEvent* event) {
  // Captions change with the language and so does their width, so the columns are fitted again.
  if (event->type() == QEvent::LanguageChange) {
    Relabel();
    FitColumns();
  }
  QDialog::changeEvent(event);
}

void CPchrgDlg::done(int result) {
  // done runs for accept, reject and Escape alike, so the geometry is saved on every way of
  // closing.
  SaveWindowRecord();
  QDialog::done(result);
}

void CPchrgDlg::RestoreWindowRecord() {
  QRect r = kDefaultRect;
  if (const auto saved = ReadWindowRect(context_.store, kPchrgWindow)) {
    // The stored right and bottom are exclusive, while QRect's corners are inclusive: left 10,
    // right 810 gives a width of 800; the size is then raised to at least 200 by 150.
    r = QRect(QPoint(saved->left, saved->top), QPoint(saved->right - 1, saved->bottom - 1));
    if (r.width() < 200) r.setWidth(200);
    if (r.height() < 150) r.setHeight(150);
  }
  setGeometry(r);
}

void CPchrgDlg::SaveWindowRecord() {
  const QRect r = geometry();
  // Written back as left plus width, the exclusive form that RestoreWindowRecord reads.
  const WindowRect rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  const SettingsWriteResult written = WriteWindowRect(context_.store, kPchrgWindow, rect);
  // A failed write only shows its message; the dialog still closes.
  if (!written.ok()) {
    ui::ShowErrorCp1252(this, SettingsWriteText(written, ui::UiLanguage::Instance().Current()));
  }
}

}  // namespace zy
