/*
 * Builds the call-list panel: a CallListModel over the shared CCallInfo, a CallListProxy that
 * filters by call type and sorts, and a table view over the proxy, with check boxes and buttons
 * below. Each command first changes CCallInfo (type mask, expanded mode, saving, loading,
 * deleting) and then brings the model up to date. List changes from any thread reach the model
 * through a queued call on the application object. Button enabling follows the proxy's row count
 * through its signals. The window rectangle is read from the settings store at creation and
 * written on close.
 */
#include "history/gui/PcalsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "base/StringIds.h"
#include "base/gui/BusyCursor.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "history/CallDisplay.h"
#include "history/gui/CallListModel.h"

namespace zy {

namespace {
// Position i pairs check box i with its call-type bit; Relabel names the boxes in the same order.
constexpr uint16_t kTypeBits[3] = {kCallMissed, kCallReceived, kCallMade};
constexpr int kTitleBand = 24;
}  // namespace

CPcalsDlg::CPcalsDlg(CCallInfo& calls, LinkClient& link, SettingsStore& store, QWidget* parent)
    : QWidget(parent, Qt::Tool), calls_(calls), link_(link), store_(store) {
  setObjectName("Pcals");
  setMinimumSize(kMinimumSize);

  model_ = new CallListModel(calls_, this);
  proxy_ = new CallListProxy(this);
  proxy_->setSourceModel(model_);
  // The proxy starts from the list's stored mask, the same mask that sets the boxes below.
  proxy_->SetTypeMask(calls_.TypeMask());

  title_ = new QLabel(this);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  title_->setFixedHeight(kTitleBand);

  view_ = new QTableView(this);
  view_->setModel(proxy_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  view_->setShowGrid(false);
  view_->setTabKeyNavigation(false);
  view_->setColumnWidth(0, 130);
  view_->setColumnWidth(1, 140);
  view_->setColumnWidth(2, 80);
  view_->horizontalHeader()->setSectionsClickable(true);
  view_->horizontalHeader()->setSortIndicatorShown(true);
  // The proxy changes its sort on a click; the indicator is then read back from the proxy instead
  // of being set from the header.
  connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    proxy_->HeaderClicked(column);
    UpdateSortIndicator();
  });
  connect(view_, &QAbstractItemView::activated, this,
          [this](const QModelIndex& index) { (void)DialRow(index.row()); });

  auto* boxes = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    types_[i] = new QCheckBox(this);
    types_[i]->setChecked((calls_.TypeMask() & kTypeBits[i]) != 0);
    connect(types_[i], &QCheckBox::toggled, this,
            [this, i](bool on) { SetTypeShown(kTypeBits[i], on); });
    boxes->addWidget(types_[i]);
  }
  expanded_ = new QCheckBox(this);
  expanded_->setChecked(calls_.Expanded());
  connect(expanded_, &QCheckBox::toggled, this, [this](bool on) { SetExpanded(on); });

  delete_ = new QPushButton(this);
  print_ = new QPushButton(this);
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteHistory(); });
  connect(print_, &QPushButton::clicked, this, [this] { Print(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(expanded_);
  buttons->addStretch();
  buttons->addWidget(delete_);
  buttons->addWidget(print_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title_);
  layout->addWidget(view_, 1);
  layout->addLayout(boxes);
  layout->addLayout(buttons);

  // Any change in the proxy's rows can cross the empty and non-empty boundary that enables Delete
  // and Print.
  connect(proxy_, &QAbstractItemModel::rowsInserted, this, [this] { UpdateButtons(); });
  connect(proxy_, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateButtons(); });
  connect(proxy_, &QAbstractItemModel::modelReset, this, [this] { UpdateButtons(); });
  connect(proxy_, &QAbstractItemModel::layoutChanged, this, [this] { UpdateButtons(); });

  // The list's changes come from the receive thread too: queued here.
  // Queued through the application object, which outlives every panel: a
  // change heard while the panel goes away finds it gone and does nothing.
  calls_.SetObserver([panel = QPointer<CPcalsDlg>(this)](const CallsChange& change) {
    QMetaObject::invokeMethod(
        qApp,
        [panel, change] {
          if (panel) panel->model_->OnChange(change);
        },
        Qt::QueuedConnection);
  });

  // The initial sort is applied before the header indicator is read from the proxy.
  proxy_->ApplySort();
  UpdateSortIndicator();
  UpdateButtons();
  Relabel();
  RestoreWindowRecord();
}

// Clears the observer so that the list no longer calls into this panel.
CPcalsDlg::~CPcalsDlg() { calls_.SetObserver({}); }

void CPcalsDlg::SetMaskLength(int maskLength) { model_->SetMaskLength(maskLength); }

void CPcalsDlg::SetNameLookup(NameByNumberFn lookup) {
  model_->SetNameLookup(std::move(lookup));
  // Sorting by name depends on the lookup, so the order is applied again.
  proxy_->ApplySort();
}

int CPcalsDlg::ShownRows() const { return proxy_->rowCount(); }

void CPcalsDlg::SetTypeShown(uint16_t bit, bool shown) {
  // Sets or clears only the given bit; the other type bits keep their state.
  const uint16_t mask = shown ? (calls_.TypeMask() | bit) : (calls_.TypeMask() & ~bit);
  calls_.SetTypeMask(mask);
  proxy_->SetTypeMask(mask);
  for (int i = 0; i < 3; ++i) {
    if (kTypeBits[i] == bit && types_[i]->isChecked() != shown) {
      // The blocker keeps setChecked from re-entering SetTypeShown when the call does not come
      // from the box itself.
      const QSignalBlocker block(types_[i]);
      types_[i]->setChecked(shown);
    }
  }
  UpdateButtons();
}

void CPcalsDlg::SetExpanded(bool expanded) {
  if (expanded_->isChecked() != expanded) {
    const QSignalBlocker block(expanded_);
    expanded_->setChecked(expanded);
  }
  // The busy cursor stays for the whole save, load and reload.
  ui::BusyCursor busy;
  // The calls merged since the login are stored before the store is read
  // again, and the PBX's records are merged after the load in the new mode.
  (void)calls_.SaveCalls();  // a failure keeps the old store and is traced
  // The mode changes only after the save, so the merged calls are written in the mode they were
  // merged under.
  calls_.SetExpanded(expanded);
  (void)calls_.LoadCalls(link_.State().ownId);
  model_->Reload();
  (void)calls_.RequestCallRecords(link_);  // without a link the list is what the store holds
}

void CPcalsDlg::DeleteHistory() {
  ui::MessageBoxCall ask;
  ask.icon = QMessageBox::Question;
  ask.title = ui::UiLanguage::Instance().Text(kStrCallList);
  ask.text = ui::UiLanguage::Instance().Text(kStrDeleteCallsQuestion);
  ask.buttons = QMessageBox::Yes | QMessageBox::No;
  // Any answer but Yes, including closing the box, leaves the history untouched.
  if (ui::ShowMessageBox(this, ask) != QMessageBox::Yes) return;
  ui::BusyCursor busy;
  if (!calls_.DeleteCalls(link_)) {
    ui::ShowError(this, ui::UiLanguage::Instance().Text(kStrCallsNotDeleted));
    return;
  }
  // The local list is cleared only after the PBX deletion succeeded; on failure both are kept.
  calls_.ClearCalls();
  model_->Reload();
  (void)calls_.RequestCallRecords(link_);  // the PBX has forgotten them or sends them again
}

void CPcalsDlg::Print() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  // Page numbers from 1 to 9999 can be entered; PrintTo clamps them to the pages that exist.
  dialog.setMinMax(1, 9999);
  if (dialog.exec() != QDialog::Accepted) return;
  (void)PrintTo(printer);
}

int CPcalsDlg::PrintTo(QPrinter& printer) {
  QPainter p;
  // A printer that cannot be opened prints 0 pages.
  if (!p.begin(&printer)) return 0;
  const QRect page = p.viewport();
  QFont titleFont = font();
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  const QFont rowFont = font();
  p.setFont(rowFont);
  const int rowHeight = p.fontMetrics().height() * 3 / 2;
  // Column widths are 40, 40 and 20 percent of the page width.
  const int widths[3] = {page.width() * 40 / 100, page.width() * 40 / 100, page.width() * 20 / 100};
  p.setFont(titleFont);
  const int titleHeight = p.fontMetrics().height() * 2;
  // The title and one header row come off each page. Example: height 1000, title 40, row 30 gives
  // (1000-40-30)/30 = 31 rows per page.
  const int perPage = std::max(1, (page.height() - titleHeight - rowHeight) / rowHeight);
  const int rows = proxy_->rowCount();
  // Rounds up, and an empty list still gives one page with the title and the header. Example: 70
  // rows at 31 per page give 3 pages.
  const int pages = std::max(1, (rows + perPage - 1) / perPage);
  int from = 1, to = pages;
  // With a page range, to is clamped to the page count; a from past the last page leaves the loop
  // empty and returns 0.
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    from = printer.fromPage();
    to = std::min(pages, printer.toPage() > 0 ? printer.toPage() : pages);
  }
  int printed = 0;
  for (int pageNo = from; pageNo <= to; ++pageNo) {
    // A new page is started only between printed pages, never before the first.
    if (printed > 0) printer.newPage();
    p.setFont(titleFont);
    p.drawText(QRect(0, 0, page.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               ui::UiLanguage::Instance().Text(kStrCallList));
    p.setFont(rowFont);
    int y = titleHeight;
    // Draws three bordered cells with 4 px side padding and moves y down one row.
    auto cells = [&](const QString texts[3], bool header) {
      int x = 0;
      QFont f = rowFont;
      f.setBold(header);
      p.setFont(f);
      for (int c = 0; c < 3; ++c) {
        const QRect cell(x, y, widths[c], rowHeight);
        p.drawRect(cell);
        p.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, texts[c]);
        x += widths[c];
      }
      y += rowHeight;
    };
    QString head[3];
    for (int c = 0; c < 3; ++c) head[c] = proxy_->headerData(c, Qt::Horizontal).toString();
    cells(head, true);
    // The rows of this page, in proxy order, so the printout follows the shown filter and sort.
    for (int r = (pageNo - 1) * perPage; r < std::min(rows, pageNo * perPage); ++r) {
      QString texts[3];
      for (int c = 0; c < 3; ++c) texts[c] = proxy_->index(r, c).data().toString();
      cells(texts, false);
    }
    ++printed;
  }
  p.end();
  // The number of pages actually printed, which can be fewer than the range asked for.
  return printed;
}

bool CPcalsDlg::DialRow(int row) {
  // Out-of-range rows give an invalid index and nothing is dialled.
  const QModelIndex index = proxy_->index(row, 0);
  if (!index.isValid()) return false;
  // The entry is found by key, so the proxy's sort and filter do not matter.
  const auto entry = calls_.Find(index.data(CallListModel::kKeyRole).toULongLong());
  if (!entry) return false;
  return DialBack(link_, *entry);
}

void CPcalsDlg::Refresh() { model_->Reload(); }

void CPcalsDlg::UpdateButtons() {
  const bool any = proxy_->rowCount() > 0;
  delete_->setEnabled(any);
  print_->setEnabled(any);
}

void CPcalsDlg::UpdateSortIndicator() {
  const int column = proxy_->SortColumn();
  view_->horizontalHeader()->setSortIndicator(
      column, proxy_->Direction(column) == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CPcalsDlg::Relabel() {
  const QString title = ui::UiLanguage::Instance().Text(kStrCallList);
  setWindowTitle(title);
  title_->setText(title);
  title_->setAccessibleName(title);
  const QString typeNames[3] = {tr("Chiamate perse"), tr("Chiamate ricevute"),
                                tr("Chiamate effettuate")};
  const QString typeHelp[3] = {tr("Mostra le chiamate perse"), tr("Mostra le chiamate ricevute"),
                               tr("Mostra le chiamate effettuate")};
  for (int i = 0; i < 3; ++i) {
    types_[i]->setText(typeNames[i]);
    types_[i]->setAccessibleName(typeNames[i]);
    types_[i]->setAccessibleDescription(typeHelp[i]);
  }
  expanded_->setText(tr("Lista espansa"));
  expanded_->setAccessibleName(tr("Lista espansa"));
  expanded_->setAccessibleDescription(tr("Una riga per ogni chiamata invece di una per numero"));
  delete_->setText(tr("Cancella..."));
  delete_->setAccessibleName(tr("Cancella"));
  delete_->setAccessibleDescription(tr("Cancella tutte le chiamate memorizzate"));
  print_->setText(tr("Stampa..."));
  print_->setAccessibleName(tr("Stampa"));
  print_->setAccessibleDescription(tr("Stampa la lista delle chiamate"));
  view_->setAccessibleName(title);
  view_->setAccessibleDescription(
      tr("Invio richiama il numero della riga; un clic su un'intestazione ordina"));
  // Makes the view read the three header texts again in the new language.
  model_->headerDataChanged(Qt::Horizontal, 0, 2);
}

void CPcalsDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel();
  QWidget::changeEvent(event);
}

void CPcalsDlg::paintEvent(QPaintEvent* event) { QWidget::paintEvent(event); }

void CPcalsDlg::RestoreWindowRecord() {
  QRect r = kDefaultRect;
  if (const auto saved = ReadWindowRect(store_, kPcalsWindow)) {
    // The stored right and bottom are exclusive while QRect corners are inclusive, hence the -1.
    // Example: left 10, right 110 gives width 100.
    r = QRect(QPoint(saved->left, saved->top), QPoint(saved->right - 1, saved->bottom - 1));
    // A saved size under 100 px on either side is raised to 100.
    if (r.width() < 100) r.setWidth(100);
    if (r.height() < 100) r.setHeight(100);
  }
  setGeometry(r);
}

void CPcalsDlg::SaveWindowRecord() {
  const QRect r = geometry();
  // right = left + width matches the -1 in RestoreWindowRecord, so a rectangle saved and then
  // restored comes back unchanged.
  const WindowRect rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  const SettingsWriteResult written = WriteWindowRect(store_, kPcalsWindow, rect);
  if (!written.ok()) {
    // A failed write is reported; the window still closes.
    ui::ShowErrorCp1252(this, SettingsWriteText(written, ui::UiLanguage::Instance().Current()));
  }
}

void CPcalsDlg::closeEvent(QCloseEvent* event) {
  // The rectangle is saved on close only, not on hide.
  SaveWindowRecord();
  QWidget::closeEvent(event);
}

void CPcalsDlg::hideEvent(QHideEvent* event) { QWidget::hideEvent(event); }

}  // namespace zy
