/*
 * Shows the missed-call rows of MissedCalls in a table and runs their commands: calling back,
 * naming and deleting rows. Each command is handed to MissedCalls as a *Later request, and its
 * reply comes back to the window thread through QueueTo. pending_ goes up for each request handed
 * out and down when its queued reply runs, so Pending counts requests still out. Showing the panel
 * loads the rows and starts the check timer; each tick checks the change flag, syncs the model
 * after a reload and refreshes the heartbeat digit. The window rectangle is read from the settings
 * store at construction and written back on close.
 */
#include "history/gui/PmcalDlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTableView>

#include "base/DebugTrace.h"
#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "history/gui/MissedCallModel.h"
#include "history/gui/PbNum.h"
#include "link/FrameBuilders.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

// Starting widths in pixels, in column order; the array is sized by MissedCallModel::kColumns, so
// a column without a value here gets width 0.
constexpr int kColumnWidths[MissedCallModel::kColumns] = {130, 140, 200, 100, 100};

// Runs `job` on the window thread later, when `panel` still exists then.
// The guard is made on the window thread when the work is handed out; the
// database thread only copies it.
using PanelGuard = QPointer<CPmcalDlg>;
template <class F>
void QueueTo(const PanelGuard& panel, F job) {
  // The job is posted to qApp rather than to the panel, so it is still delivered after the panel
  // is destroyed; the QPointer test inside then skips it, and a late reply touches nothing.
  QMetaObject::invokeMethod(
      qApp,
      [p = panel, job = std::move(job)]() mutable {
        if (p) job(p.data());
      },
      Qt::QueuedConnection);
}

// At most this many characters of a row's text are used for a label or for
// dialling.
QString Cut(const QString& text) { return text.left(static_cast<int>(kMissedTextMax)); }

}  // namespace

// ---------------------------------------------------------------------------

HeartbeatButton::HeartbeatButton(QWidget* parent) : QAbstractButton(parent) {
  // Tab focus only, so a click on the button leaves the focus in the table.
  setFocusPolicy(Qt::TabFocus);
  setText(QStringLiteral("0"));
}

void HeartbeatButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A rounded frame inset by one pixel, with a dotted ring two pixels further in while focused,
  // then the digit in bold, centred; every colour comes from the palette.
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(QPen(palette().color(QPalette::Mid), 1));
  p.setBrush(palette().color(QPalette::Button));
  p.drawRoundedRect(r, 3, 3);
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 1.5, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 2, 2);
  }
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(palette().color(QPalette::ButtonText));
  p.drawText(rect(), Qt::AlignCenter, text());
}

// ---------------------------------------------------------------------------

CPmcalDlg::CPmcalDlg(MissedCalls& missed, CallHandlerDb& db, LinkClient& link, SettingsStore& store,
                     Hooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      missed_(missed),
      db_(db),
      link_(link),
      store_(store),
      hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("Pmcal"));
  setMinimumSize(kMinimumSize);

  model_ = new MissedCallModel(missed_, this);

  title_ = new QLabel(this);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);

  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("missedList"));
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  view_->setShowGrid(false);
  view_->setTabKeyNavigation(false);
  view_->setWordWrap(false);
  for (int c = 0; c < MissedCallModel::kColumns; ++c) view_->setColumnWidth(c, kColumnWidths[c]);
  view_->horizontalHeader()->setStretchLastSection(true);
  // Both are filtered because mouse context-menu events arrive at the viewport while key presses
  // arrive at the view itself.
  view_->installEventFilter(this);
  view_->viewport()->installEventFilter(this);
  // activated comes from Enter or, depending on the style, a double click.
  connect(view_, &QAbstractItemView::activated, this,
          [this](const QModelIndex& index) { CallBackRow(index.row()); });

  indicator_ = new HeartbeatButton(this);
  indicator_->setObjectName(QStringLiteral("heartbeat"));
  indicator_->resize(indicator_->sizeHint());

  // The rows change on the database thread: queued here.
  missed_.SetObserver([guard = PanelGuard(this)](const MissedChange& change) {
    // The change is captured by value because the observer runs on the database thread and the job
    // runs later on the window thread.
    QueueTo(guard, [change](CPmcalDlg* panel) { panel->model_->OnChange(change); });
  });

  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { Check(); });

  // Relabel needs the title, view and indicator already built; RestoreWindowRecord comes last, so
  // the resize it causes lays out children that exist.
  Relabel();
  UpdateIndicator();
  RestoreWindowRecord();
}

CPmcalDlg::~CPmcalDlg() {
  // With the timer stopped and the observer dropped, nothing new is queued for this panel; jobs
  // already queued are skipped by their guards.
  timer_.stop();
  missed_.SetObserver({});
}

// ---------------------------------------------------------------------------
// Shown and hidden

void CPmcalDlg::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A running timer means the panel is already live (a spontaneous hide keeps it running), so no
  // second load is started.
  if (timer_.isActive()) return;
  ++pending_;
  missed_.LoadMissedCallsLater([guard = PanelGuard(this)](MissedLoad load) {
    QueueTo(guard, [load](CPmcalDlg* panel) {
      --panel->pending_;
      // A failed load is only traced; the model syncs either way and shows whatever rows missed_
      // still holds.
      if (load != MissedLoad::kLoaded) DebugTrace("missed calls: the load failed; rows kept");
      panel->model_->Sync();
    });
  });
  // QTimer::start takes the period's count as milliseconds.
  timer_.start(static_cast<int>(missed_.CheckPeriod().count()));
}

void CPmcalDlg::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Minimised with the phone window the panel stays as it is.
  if (event->spontaneous()) return;
  // A hide the program asked for stops the checks and empties the table, which stays empty on the
  // next show until that show's load comes back.
  timer_.stop();
  missed_.Clear();
  model_->Sync();
}

void CPmcalDlg::Check() {
  // One check at a time: a tick while one is out is skipped.
  const bool started = missed_.CheckMissedFlagLater([guard = PanelGuard(this)](MissedCheck check) {
    QueueTo(guard, [check](CPmcalDlg* panel) {
      --panel->pending_;
      if (check.reloaded) panel->model_->Sync();
      panel->UpdateIndicator();
    });
  });
  // CheckMissedFlagLater returns false when no check was started, so pending_ rises only for a
  // started check; raising it after the call is in time, because the reply's decrement is queued
  // to this thread and runs after Check returns.
  if (started) ++pending_;
}

void CPmcalDlg::UpdateIndicator() {
  // The text changes only when the digit changes, so an unchanged heartbeat causes no repaint.
  const QString digit(QChar::fromLatin1(HeartbeatDigit(db_.Heartbeat())));
  if (indicator_->text() != digit) {
    indicator_->setText(digit);
    indicator_->setAccessibleName(tr("Stato del gestore chiamate: %1").arg(digit));
  }
}

// ---------------------------------------------------------------------------
// Rows

std::vector<int> CPmcalDlg::SelectedRows() const {
  std::vector<int> rows;
  // selectedRows lists rows in selection order; the sort gives list order, so picking row 5 and
  // then row 2 yields {2, 5}.
  for (const QModelIndex& i : view_->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

int CPmcalDlg::FocusRow() const {
  const QModelIndex current = view_->currentIndex();
  // The current row counts only while it is also selected; otherwise the topmost selected row is
  // used, or -1 when nothing is selected.
  if (current.isValid() && view_->selectionModel()->isRowSelected(current.row(), {})) {
    return current.row();
  }
  const std::vector<int> rows = SelectedRows();
  return rows.empty() ? -1 : rows.front();
}

void CPmcalDlg::CallBackRow(int row) {
  const MissedRow* r = model_->RowAt(row);
  // Only a row with the kFree icon is called back; a null row or any other icon does nothing and
  // leaves pending_ unchanged.
  if (!r || r->icon != MissedIcon::kFree) return;
  ++pending_;
  missed_.CallBackLater(r->id, [guard = PanelGuard(this)](CallBackResult result) {
    QueueTo(guard, [result](CPmcalDlg* panel) {
      --panel->pending_;
      if (result.status == CallBackResult::kDial) {
        // The outside-line digit, then the caller's number.
        if (!SendDigits(panel->link_, "0" + result.digits)) {
          DebugTrace("missed calls: the callback's keys did not go out");
        }
      }
      if (panel->onCallBack) panel->onCallBack(result);
    });
  });
}

int CPmcalDlg::RunModal(QDialog& dialog) { return dialog.exec(); }

void CPmcalDlg::AddNameToSelected() {
  const int row = FocusRow();
  const MissedRow* r = model_->RowAt(row);
  if (!r) return;
  CPbNum dialog(Cut(FromCp1252(r->number)), Cut(FromCp1252(r->name)), this, hooks_.modalFlag);
  // The id is copied before the dialog runs, so the request no longer depends on the row pointer
  // once the dialog's own event loop has run.
  const uint32_t id = r->id;
  if (RunModal(dialog) != QDialog::Accepted) return;
  const QString name = dialog.Name();
  // A rejected dialog or an empty name sends no request.
  if (name.isEmpty()) return;
  ++pending_;
  missed_.AddNameLater(id, ToCp1252(name), [guard = PanelGuard(this)](AddNameResult result) {
    QueueTo(guard, [result](CPmcalDlg* panel) {
      --panel->pending_;
      // Only these two results show an error; any other result is silent.
      if (result == AddNameResult::kDbFailed) {
        ui::ShowError(panel, ui::UiLanguage::Instance().Text(kStrMissedNameNotAdded));
      } else if (result == AddNameResult::kTooLong) {
        ui::ShowError(panel, ui::UiLanguage::Instance().Text(kStrMissedTextTooLong));
      }
    });
  });
}

void CPmcalDlg::DeleteSelected() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  std::vector<uint32_t> ids;
  for (int row : rows) {
    // The ids are taken before the question, so the request names the rows selected now, even if
    // the table syncs while the message box is open.
    if (const MissedRow* r = model_->RowAt(row)) ids.push_back(r->id);
  }
  ui::MessageBoxCall ask;
  ask.icon = QMessageBox::Question;
  ask.title = ui::UiLanguage::Instance().Text(kStrMissedCallsTitle);
  ask.text = ui::UiLanguage::Instance().Text(kStrDeleteRecordsQuestion);
  ask.buttons = QMessageBox::Yes | QMessageBox::No;
  ask.defaultButton = QMessageBox::No;
  {
    // The previous value of the flag is put back afterwards, so a flag already raised by an outer
    // dialog stays raised.
    const bool was = hooks_.modalFlag ? hooks_.modalFlag->exchange(true) : false;
    const bool yes = ui::ShowMessageBox(this, ask) == QMessageBox::Yes;
    // The password is asked only after Yes; without an askPassword hook the answer counts as no,
    // and nothing is deleted.
    const bool password = yes && hooks_.askPassword && hooks_.askPassword(this);
    if (hooks_.modalFlag) *hooks_.modalFlag = was;
    if (!password) return;
  }
  ++pending_;
  missed_.DeleteMissedCallsLater(std::move(ids), [guard = PanelGuard(this)](DeleteResult result) {
    QueueTo(guard, [result](CPmcalDlg* panel) {
      --panel->pending_;
      // The rows go only at the next check either way: a failure is said,
      // or the user could not tell it from a delete still to show.
      if (!result.ok) {
        DebugTrace("missed calls: the delete did not complete");
        ui::ShowError(panel, ui::UiLanguage::Instance().Text(kStrMissedNotDeleted));
      }
    });
  });
}

std::unique_ptr<QMenu> CPmcalDlg::BuildPopup() {
  const int row = FocusRow();
  const MissedRow* r = model_->RowAt(row);
  if (!r) return nullptr;
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName(QStringLiteral("missedPopup"));
  menu->setTitle(tr("&Gestione chiamate"));
  menu->setAccessibleName(tr("Gestione chiamate"));
  QString number = Cut(FromCp1252(r->number));
  // An ampersand would mark a mnemonic in the action text, so it is doubled: "12&3" becomes
  // "12&&3" and shows as typed.
  number.replace(u'&', QStringLiteral("&&"));
  QAction* call = menu->addAction(number);
  call->setData(kCmdCallBack);
  call->setToolTip(tr("Richiama il numero"));
  // Greyed unless the row is free, the same test CallBackRow makes.
  call->setEnabled(r->icon == MissedIcon::kFree);
  // The row is read again when the action fires, not captured now.
  connect(call, &QAction::triggered, this, [this] { CallBackRow(FocusRow()); });
  menu->addSeparator();
  QAction* add = menu->addAction(tr("&Aggiungi in elenco"));
  add->setData(kCmdAddName);
  connect(add, &QAction::triggered, this, [this] { AddNameToSelected(); });
  QAction* del = menu->addAction(tr("&Elimina"));
  del->setData(kCmdDelete);
  connect(del, &QAction::triggered, this, [this] { DeleteSelected(); });
  // The caller owns the menu; PopupAt runs it with exec and deletes it when the unique_ptr goes
  // out of scope.
  return menu;
}

void CPmcalDlg::PopupAt(const QPoint& globalPos) {
  std::unique_ptr<QMenu> menu = BuildPopup();
  if (menu) menu->exec(globalPos);
}

bool CPmcalDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ || watched == view_->viewport()) {
    if (event->type() == QEvent::ContextMenu) {
      const auto* e = static_cast<QContextMenuEvent*>(event);
      QPoint at = e->globalPos();
      if (e->reason() != QContextMenuEvent::Mouse) {
        // From the keyboard: at the current row.
        const QRect cell = view_->visualRect(view_->currentIndex());
        // With no current index the rectangle is invalid, and the menu opens at the viewport's
        // top-left corner.
        at = view_->viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint(0, 0));
      }
      PopupAt(at);
      // Returning true keeps the view from handling the event too.
      return true;
    }
    if (watched == view_ && event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Only a plain Delete deletes; with any modifier the key goes on to the view.
      if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
        DeleteSelected();
        return true;
      }
      if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
        const QRect cell = view_->visualRect(view_->currentIndex());
        PopupAt(view_->viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint(0, 0)));
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Layout, texts, the window record

void CPmcalDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int h = height();
  // Manual layout with 7-pixel side margins: at the minimum height of 223 the table runs from y 32
  // and is 143 high, and the indicator sits at y 177, two pixels below it; max(0, …) keeps a tiny
  // panel from getting negative sizes.
  title_->setGeometry(7, 4, std::max(0, w - 14), 24);
  view_->setGeometry(7, 32, std::max(0, w - 14), std::max(0, h - 80));
  indicator_->move(14, h - 46);
}

void CPmcalDlg::Relabel() {
  const QString title = ui::UiLanguage::Instance().Text(kStrMissedCallsTitle);
  setWindowTitle(title);
  setAccessibleName(title);
  title_->setText(title);
  title_->setAccessibleName(title);
  view_->setAccessibleName(title);
  view_->setAccessibleDescription(
      tr("Invio richiama il chiamante della riga, Canc elimina le righe scelte, il tasto menu "
         "apre i comandi"));
  indicator_->setAccessibleName(tr("Stato del gestore chiamate: %1").arg(indicator_->text()));
  indicator_->setAccessibleDescription(
      tr("0 nessuna lettura, 1 prima lettura, 2 il gestore chiamate è attivo, 3 il gestore "
         "chiamate è fermo"));
  indicator_->setToolTip(indicator_->accessibleDescription());
  // Every column header is reported changed, so the view asks the model for the header texts
  // again.
  model_->headerDataChanged(Qt::Horizontal, 0, MissedCallModel::kColumns - 1);
}

void CPmcalDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel();
  QWidget::changeEvent(event);
}

void CPmcalDlg::RestoreWindowRecord() {
  QRect r = kDefaultRect;
  if (const auto saved = ReadWindowRect(store_, kPmcalWindow)) {
    // The saved right and bottom edges are exclusive, while QRect's corner form is inclusive: left
    // 10 and right 110 give width 100.
    r = QRect(QPoint(saved->left, saved->top), QPoint(saved->right - 1, saved->bottom - 1));
    // A saved side under 100 is widened to 100 from the top-left corner; setGeometry still holds
    // the panel to kMinimumSize.
    if (r.width() < 100) r.setWidth(100);
    if (r.height() < 100) r.setHeight(100);
  }
  setGeometry(r);
}

void CPmcalDlg::SaveWindowRecord() {
  const QRect r = geometry();
  // Right and bottom are stored one past the last pixel, the form RestoreWindowRecord reads back.
  const WindowRect rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  const SettingsWriteResult written = WriteWindowRect(store_, kPmcalWindow, rect);
  if (!written.ok()) {
    // A failed write shows an error in the current language, and the close still goes on.
    ui::ShowErrorCp1252(this, SettingsWriteText(written, ui::UiLanguage::Instance().Current()));
  }
}

void CPmcalDlg::closeEvent(QCloseEvent* event) {
  SaveWindowRecord();
  QWidget::closeEvent(event);
}

}  // namespace zy
