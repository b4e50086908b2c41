/*
 * Runs the modal messages panel. OpenMessagesPanel loads the container first and shows the dialog
 * only when that worked, setting the optional modal flag while it is open. The dialog lists the
 * model's rows and sorts them on header clicks. The Delete key deletes the current message and
 * reloads. The dialog also prints the list and opens the send window, first asking to stop an SMS
 * run in progress.
 */
#include "messaging/gui/PmsgsDlg.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>

#include "base/StringIds.h"
#include "base/gui/BusyCursor.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "base/gui/PrintRange.h"
#include "messaging/gui/MsgListModel.h"

namespace zy {

namespace {
constexpr int kSideMargin = 7;
constexpr int kTopMargin = 12;
constexpr int kBottomMargin = 80;
constexpr int kButtonsAboveBottom = 50;

QString Text(int id) { return ui::UiLanguage::Instance().Text(id); }

void ShowCannotLoad(QWidget* parent) { ui::ShowError(parent, Text(kStrCannotLoadLists)); }
}  // namespace

CPmsgsDlg::CPmsgsDlg(MsgPanelContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName("Pmsgs");
  setWindowTitle(Text(kStrMsgPanelTitle));
  setAccessibleName(Text(kStrMsgPanelTitle));
  // Wide enough for three 180-pixel columns, both side margins and 20 more: 3 * 180 + 14 + 20 =
  // 574.
  resize(3 * 180 + 2 * kSideMargin + 20, 360);
  setMinimumSize(320, 200);
  model_ = new MsgListModel(context_.messages, this);
  view_ = new QTreeView(this);
  view_->setObjectName("messages");
  view_->setModel(model_);
  view_->setRootIsDecorated(false);
  view_->setItemsExpandable(false);
  view_->setUniformRowHeights(true);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The view must not sort on its own. The order comes from MsgSort through sectionClicked, and
  // the header only shows the indicator.
  view_->setSortingEnabled(false);
  view_->header()->setSectionsClickable(true);
  view_->header()->setSortIndicatorShown(true);
  view_->header()->setStretchLastSection(true);
  // Only the first two columns get a width; the text column stretches over the rest.
  for (int c = 0; c < 2; ++c) view_->header()->resizeSection(c, 180);
  view_->setAccessibleName(Text(kStrMsgPanelTitle));
  view_->setAccessibleDescription(
      tr("Canc elimina il messaggio selezionato; un clic sull'intestazione ordina la colonna"));
  view_->installEventFilter(this);
  connect(view_->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortBy(c); });

  print_ = new QPushButton(tr("Stampa..."), this);
  print_->setObjectName("print");
  print_->setAccessibleName(tr("Stampa..."));
  print_->setAccessibleDescription(tr("Stampa l'elenco dei messaggi"));
  connect(print_, &QPushButton::clicked, this, [this] { Print(); });
  send_ = new QPushButton(tr("Invia nuovo..."), this);
  send_->setObjectName("sendNew");
  send_->setAccessibleName(tr("Invia nuovo..."));
  send_->setAccessibleDescription(tr("Apre la finestra di invio di un nuovo messaggio"));
  // Without an openSend callback the button stays disabled.
  send_->setEnabled(static_cast<bool>(context_.send.openSend));
  connect(send_, &QPushButton::clicked, this, [this] { SendNew(); });
  // No button becomes the default, so Enter in the list presses nothing.
  for (QPushButton* b : {print_, send_}) b->setAutoDefault(false);
  setTabOrder(view_, print_);
  setTabOrder(print_, send_);
  Refill();
}

CPmsgsDlg::~CPmsgsDlg() = default;

void CPmsgsDlg::Refill() {
  model_->Reload();
  const MsgSort& sort = model_->Sort();
  view_->header()->setSortIndicator(
      sort.Current(), sort.Descending(sort.Current()) ? Qt::DescendingOrder : Qt::AscendingOrder);
  print_->setEnabled(model_->rowCount() > 0);
  // The first row becomes current, so the Delete key has a target right away.
  if (model_->rowCount() > 0) view_->setCurrentIndex(model_->index(0, 0));
}

void CPmsgsDlg::SortBy(int column) {
  model_->Click(column);
  const MsgSort& sort = model_->Sort();
  view_->header()->setSortIndicator(
      sort.Current(), sort.Descending(sort.Current()) ? Qt::DescendingOrder : Qt::AscendingOrder);
}

bool CPmsgsDlg::DeleteRow(int row) {
  const CMsgEntry* entry = model_->EntryAt(row);
  if (!entry) return false;
  // The slot is copied now, because the reload below replaces the rows this entry points into.
  const uint8_t slot = entry->slot;
  // A delete or a reload that fails leaves the list as it was: an empty
  // list would tell the user the mailbox is empty.
  if (!CMsgInfo::Delete(context_.link, context_.ownId, slot)) {
    ShowCannotLoad(this);
    return false;
  }
  bool reloaded = false;
  {
    // The busy cursor is scoped to the load, so it is gone before any message box appears.
    ui::BusyCursor busy;
    reloaded = context_.messages.Load(context_.link, context_.ownId, context_.extensions,
                                      context_.directory);
  }
  if (!reloaded) {
    ShowCannotLoad(this);
    // The delete went through, so the result is true even though the rows are not refilled.
    return true;
  }
  Refill();
  return true;
}

void CPmsgsDlg::SendNew() {
  // The question defaults to No. Any answer but Yes keeps the run going and opens nothing.
  if (context_.send.runActive && context_.send.runActive()) {
    ui::MessageBoxCall call;
    call.icon = QMessageBox::Question;
    call.title = windowTitle();
    call.text = Text(kStrMsgStopSmsRun);
    call.buttons = QMessageBox::Yes | QMessageBox::No;
    call.defaultButton = QMessageBox::No;
    if (ui::ShowMessageBox(this, call) != QMessageBox::Yes) return;
    if (context_.send.stopRun) context_.send.stopRun();
  }
  if (context_.send.openSend) context_.send.openSend(this);
}

bool CPmsgsDlg::PrintTo(QPrinter& printer) {
  printer.setDocName(Text(kStrMsgDocument));
  QPainter p;
  if (!p.begin(&printer)) return false;
  const QRect page = p.viewport();
  QFont titleFont = font();
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  const QFont rowFont = font();
  p.setFont(rowFont);
  const int rowHeight = p.fontMetrics().height() * 3 / 2;
  // The columns take 30 % and 15 % of the width, and the text column gets the rest, so rounding
  // leaves no gap.
  const int widths[3] = {page.width() * 30 / 100, page.width() * 15 / 100,
                         page.width() - page.width() * 45 / 100};
  p.setFont(titleFont);
  const int titleHeight = p.fontMetrics().height() * 2;
  // The number of rows that fit under the title and the header row, at least one. Example: a
  // 1000-pixel page, a 60-pixel title and 30-pixel rows give (1000 - 60 - 30) / 30 = 30 rows.
  const int perPage = std::max(1, (page.height() - titleHeight - rowHeight) / rowHeight);
  const int rows = model_->rowCount();
  // At least one page, so an empty list still prints the title and the header.
  const int pages = std::max(1, (rows + perPage - 1) / perPage);
  for (int pageNo = 0; pageNo < pages; ++pageNo) {
    if (pageNo > 0) printer.newPage();
    p.setFont(titleFont);
    p.drawText(QRect(0, 0, page.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               Text(kStrMsgPanelTitle));
    int y = titleHeight;
    auto cells = [&](const QString texts[3], bool header) {
      QFont f = rowFont;
      f.setBold(header);
      p.setFont(f);
      int x = 0;
      for (int c = 0; c < 3; ++c) {
        const QRect cell(x, y, widths[c], rowHeight);
        p.drawRect(cell);
        const QString shown =
            p.fontMetrics().elidedText(texts[c], Qt::ElideRight, cell.width() - 8);
        p.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
        x += widths[c];
      }
      y += rowHeight;
    };
    QString head[3];
    // Every page repeats the title and the header row.
    for (int c = 0; c < 3; ++c) head[c] = model_->headerData(c, Qt::Horizontal).toString();
    cells(head, true);
    for (int r = pageNo * perPage; r < std::min(rows, (pageNo + 1) * perPage); ++r) {
      QString texts[3];
      for (int c = 0; c < 3; ++c) texts[c] = model_->index(r, c).data().toString();
      cells(texts, false);
    }
  }
  p.end();
  return true;
}

void CPmsgsDlg::Print() {
  QPrinter printer;
  int from = 0;
  int to = 0;
  // Nothing is printed when AskPrintRange returns false.
  if (!ui::AskPrintRange(printer, this, 1, from, to)) return;
  (void)PrintTo(printer);
}

bool CPmsgsDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The event is consumed only when a row is current; other keys reach the view.
    if (key->key() == Qt::Key_Delete && view_->currentIndex().isValid()) {
      (void)DeleteRow(view_->currentIndex().row());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CPmsgsDlg::resizeEvent(QResizeEvent* event) {
  view_->setGeometry(kSideMargin, kTopMargin, width() - 2 * kSideMargin,
                     std::max(20, height() - kTopMargin - kBottomMargin));
  const int y = height() - kButtonsAboveBottom;
  // Both buttons share the wider size hint plus 16 pixels and sit 12 pixels apart.
  const int w = std::max(print_->sizeHint().width(), send_->sizeHint().width()) + 16;
  print_->setGeometry(kSideMargin, y, w, print_->sizeHint().height());
  send_->setGeometry(kSideMargin + w + 12, y, w, send_->sizeHint().height());
  QDialog::resizeEvent(event);
}

bool OpenMessagesPanel(MsgPanelContext& context, QWidget* parent) {
  bool loaded = false;
  {
    ui::BusyCursor busy;
    loaded =
        context.messages.Load(context.link, context.ownId, context.extensions, context.directory);
  }
  if (!loaded) {
    // A failed load here also empties the container, unlike a failed reload inside the panel.
    context.messages.Clear();
    ShowCannotLoad(parent);
    return false;
  }
  // exchange returns the previous value, which is stored back after the panel closes, so a panel
  // opened inside another modal window does not clear that window's flag.
  const bool was = context.modalFlag ? context.modalFlag->exchange(true) : false;
  {
    CPmsgsDlg panel(context, parent);
    // The panel is scoped so that it is destroyed before the flag is restored.
    panel.exec();
  }
  if (context.modalFlag) context.modalFlag->store(was);
  return true;
}

}  // namespace zy
