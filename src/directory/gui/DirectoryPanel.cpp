/*
 * Runs a modeless window around a DirectoryView, shown through a DirectoryTableModel in a
 * QTableView. Filter edits, header clicks and Ctrl+digit shortcuts change the view only inside
 * model_->Change, then redraw the sort arrow and button states. New, edit, delete and import call
 * the link-side functions, which write to the PBX and reload the shared copy; the panel then shows
 * the copy's new snapshot with its filter and sort kept, except after an import. Modal choices go
 * through hooks_ when set, otherwise through Qt dialogs. The window rectangle is read from the
 * settings store when built and written back on close.
 */
#include "directory/gui/DirectoryPanel.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/StringIds.h"
#include "base/gui/BusyCursor.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "directory/DirectoryCsv.h"
#include "directory/DirectoryEdit.h"
#include "directory/gui/DirectoryPrinter.h"
#include "directory/gui/DirectoryTableModel.h"
#include "directory/gui/Import.h"
#include "directory/gui/PbNumber.h"
#include "link/FrameBuilders.h"
#include "model/ExtInfo.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

// Where a panel goes without a record of its own, and the least it keeps.
constexpr WindowRect kDefaultRect{655, 17, 1016, 700};
// A stored rectangle narrower or lower than this many pixels is replaced by kDefaultRect.
constexpr int kLeastSide = 100;

// Text for a string id in the current interface language.
QString Message(int id) { return ui::UiLanguage::Instance().Text(id); }

}  // namespace

// Returns at once when both lists are already loaded; otherwise loads them under the busy cursor
// and, on failure, shows the error before returning false.
bool DirectoryPanel::PrepareLists(LinkClient& link, PbxModel& model, QWidget* parent) {
  if (model.routes.IsLoaded() && model.lines.IsLoaded()) return true;
  ui::BusyCursor busy;
  if (LoadLinesAndRoutes(link, model.lines, model.routes)) return true;
  ui::ShowError(parent, Message(kStrCannotLoadLists));
  return false;
}

// The order matters. model_ must exist before Build hands it to the table. Relabel needs the
// filters and buttons that Build makes. PlaceWindow's minimum size depends on the label texts.
// Refresh fills the view last.
DirectoryPanel::DirectoryPanel(const DirectoryPanelContext& context, QWidget* parent)
    : QDialog(parent), context_(context), view_(context.copy.Kind()) {
  setObjectName(Kind() == DirectoryKind::kSystem ? QStringLiteral("CPpdirDlg")
                                                 : QStringLiteral("CPpdipDlg"));
  setModal(false);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setSizeGripEnabled(true);
  model_ = std::make_unique<DirectoryTableModel>(view_);
  Build();
  Relabel();
  PlaceWindow();
  Refresh();
}

// model_ is a member destroyed after this body but before QWidget's destructor deletes the
// children, so the table is deleted here first.
DirectoryPanel::~DirectoryPanel() {
  // The table goes with the window's children; it must not outlive the model.
  delete table_;
  table_ = nullptr;
}

// The key under which the settings store keeps this panel's rectangle.
std::string_view DirectoryPanel::WindowName() const {
  return Kind() == DirectoryKind::kSystem ? kPpdirWindow : kPpdipWindow;
}

QString DirectoryPanel::Title() const {
  return Kind() == DirectoryKind::kSystem ? tr("Elenco telefonico") : tr("Numeri brevi personali");
}

// The private directory may always be changed; the system directory only while the link state's
// privileged flag is set.
bool DirectoryPanel::MayChange() const {
  return Kind() == DirectoryKind::kPrivate || context_.link.State().privileged.load();
}

void DirectoryPanel::Build() {
  // The filter fields, one per column.
  auto* filterRow = new QGridLayout;
  // Indexed by column; the private panel's three columns never reach kArea.
  const FilterKind kinds[] = {FilterKind::kShortNumber, FilterKind::kName, FilterKind::kPhoneNumber,
                              FilterKind::kArea};
  for (int i = 0; i < view_.ColumnCount(); ++i) {
    auto* label = new QLabel(this);
    auto* field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("filter%1").arg(i));
    field->setClearButtonEnabled(true);
    label->setBuddy(field);
    filterRow->addWidget(label, 0, i);
    filterRow->addWidget(field, 1, i);
    const FilterKind kind = kinds[i];
    // textEdited fires only on the user's typing, not on clear() or setText(), so emptying other
    // fields from code does not re-enter OnFilterEdited.
    QObject::connect(field, &QLineEdit::textEdited, this,
                     [this, kind](const QString& text) { OnFilterEdited(kind, text); });
    filters_.push_back({kind, label, field});
  }

  // The list.
  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("list"));
  table_->setModel(model_.get());
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setTabKeyNavigation(false);
  table_->setWordWrap(false);
  table_->setCornerButtonEnabled(false);
  table_->verticalHeader()->hide();
  // Every row as high as the first: the table never measures 65,536 rows.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // A fixed height of the font's line plus 6 pixels for every row.
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  QHeaderView* header = table_->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setHighlightSections(false);
  header->setStretchLastSection(true);
  for (int c = 0; c < view_.ColumnCount(); ++c) {
    table_->setColumnWidth(c, DirectoryView::ColumnWidth(c));
  }
  // A header click goes to the view's own sorting; the model is not asked to sort.
  QObject::connect(header, &QHeaderView::sectionClicked, this,
                   [this](int column) { ClickHeader(column); });
  QObject::connect(table_, &QAbstractItemView::doubleClicked, this,
                   [this](const QModelIndex& index) { DialRow(index.row()); });
  QObject::connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   [this] { UpdateButtons(); });
  // The filter catches Enter and Delete in the list (see eventFilter).
  table_->installEventFilter(this);

  for (int c = 0; c < view_.ColumnCount(); ++c) {
    // Ctrl+1 sorts by column 0, Ctrl+2 by column 1, and so on up to the column count.
    auto* sort = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + c)), this);
    QObject::connect(sort, &QShortcut::activated, this, [this, c] { ClickHeader(c); });
  }

  // The buttons.
  auto* buttons = new QHBoxLayout;
  // autoDefault is off so that no focused button becomes the dialog's default and takes Enter.
  auto button = [this, buttons](const char* name, void (DirectoryPanel::*action)()) {
    auto* b = new QPushButton(this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
    buttons->addWidget(b);
    return b;
  };
  new_ = button("new", &DirectoryPanel::NewEntry);
  edit_ = button("edit", &DirectoryPanel::EditEntry);
  import_ = button("import", &DirectoryPanel::Import);
  export_ = button("export", &DirectoryPanel::Export);
  print_ = button("print", &DirectoryPanel::Print);
  buttons->addStretch(1);
  // Without change rights only "Stampa..." stays visible.
  if (!MayChange()) {
    for (QPushButton* b : {new_, edit_, import_, export_}) b->hide();
  }

  // The top margin is left free for the title that paintEvent draws at 1.5 times the font: two
  // normal lines plus 8 pixels.
  titleHeight_ = QFontMetrics(font()).height() * 2 + 8;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, titleHeight_, 10, 10);
  layout->addLayout(filterRow);
  layout->addWidget(table_, 1);
  layout->addLayout(buttons);

  // Tab goes from the last filter field into the list.
  setTabOrder(filters_.back().field, table_);
}

void DirectoryPanel::FitMinimum() {
  // Never narrower than the buttons' texts and the column titles need, in
  // the look and language in use: a column keeps its width unless its title
  // (with room for the sort arrow) would be cut, and the window leaves room
  // for every column beside the scroll bar.
  ensurePolished();
  QHeaderView* header = table_->horizontalHeader();
  const int columns = view_.ColumnCount();
  int columnsWidth = 0;
  for (int c = 0; c < columns; ++c) {
    const int title = header->sectionSizeHint(c);
    // The last column stretches, so it is never resized here; it counts as the larger of its title
    // hint and its default width.
    if (c + 1 < columns) {
      if (header->sectionSize(c) < title) table_->setColumnWidth(c, title);
      columnsWidth += header->sectionSize(c);
    } else {
      columnsWidth += std::max(title, DirectoryView::ColumnWidth(c));
    }
  }
  const QMargins margins = layout()->contentsMargins();
  // The table's width is its columns, the frame on both sides, a vertical scroll bar and the
  // layout's left and right margins.
  const int tableWidth = columnsWidth + 2 * table_->frameWidth() +
                         table_->verticalScrollBar()->sizeHint().width() + margins.left() +
                         margins.right();
  QSize least = layout()->minimumSize();
  least.setWidth(std::max(least.width(), tableWidth));
  const QSize given(Kind() == DirectoryKind::kSystem ? 450 : 350, 220);
  // The fixed least size (450 or 350 by 220) rises to what the contents need; e.g. private
  // contents needing 380 pixels give a minimum width of 380.
  setMinimumSize(std::max(given.width(), least.width()), std::max(given.height(), least.height()));
}

// nullptr for a kind with no field, such as kArea on the private panel.
QLineEdit* DirectoryPanel::FilterField(FilterKind kind) const {
  for (const Filter& f : filters_) {
    if (f.kind == kind) return f.field;
  }
  return nullptr;
}

void DirectoryPanel::SetHooks(DirectoryPanelHooks hooks) { hooks_ = std::move(hooks); }

// ---------------------------------------------------------------------------
// Showing the copy

void DirectoryPanel::Refresh() {
  // Takes whatever snapshot the copy holds now; the view keeps its filter and sort across
  // SetSnapshot.
  model_->Change([this](DirectoryView& v) { v.SetSnapshot(context_.copy.Snapshot()); });
  ShowSortArrow();
  UpdateButtons();
}

void DirectoryPanel::Refill() { Refresh(); }

void DirectoryPanel::UpdateButtons() {
  print_->setEnabled(view_.CanPrint());
  // "Modifica" needs a selected row; it is hidden anyway without change rights.
  edit_->setEnabled(SelectedRow() >= 0);
}

void DirectoryPanel::ShowSortArrow() {
  const int column = view_.SortColumn();
  table_->horizontalHeader()->setSortIndicator(
      column, view_.Ascending(column) ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int DirectoryPanel::SelectedRow() const {
  const QModelIndexList rows = table_->selectionModel()->selectedRows();
  // Single selection mode leaves at most one selected row.
  return rows.isEmpty() ? -1 : rows.first().row();
}

// Example: with "ro" in the name field, typing "5" in the short-number field makes short number
// the active kind and sort column; the view returns true, and the name field is emptied with its
// signals blocked.
void DirectoryPanel::OnFilterEdited(FilterKind kind, const QString& text) {
  bool emptyOthers = false;
  model_->Change([&](DirectoryView& v) { emptyOthers = v.SetFilterText(kind, ToCp1252(text)); });
  if (emptyOthers) {
    for (const Filter& f : filters_) {
      if (f.kind == kind) continue;
      const QSignalBlocker quiet(f.field);
      f.field->clear();
    }
  }
  ShowSortArrow();
  UpdateButtons();
}

void DirectoryPanel::ClickHeader(int column) {
  // Checked here as well, since the shortcuts and callers from outside come in without the
  // header's range.
  if (column < 0 || column >= view_.ColumnCount()) return;
  model_->Change([column](DirectoryView& v) { v.ClickHeader(column); });
  ShowSortArrow();
  UpdateButtons();
}

// ---------------------------------------------------------------------------
// Dialling and changes

void DirectoryPanel::DialRow(int row) {
  // Ignores -1 (no current row) and rows past the end.
  if (row < 0 || static_cast<size_t>(row) >= view_.RowCount()) return;
  // Each character of the displayed short number, prefix included, is sent as one key press.
  for (const char c : view_.DialString(static_cast<size_t>(row))) {
    // A key that cannot be sent has lost the link, which the phone reports.
    if (!SendKey(context_.link, static_cast<unsigned char>(c))) break;
  }
}

// Id 0 means nothing to report.
void DirectoryPanel::ShowMessageId(int id) {
  if (id != 0) ui::ShowError(this, Message(id));
}

// The hook, when set, replaces exec() so tests can answer dialogs.
int DirectoryPanel::RunModal(QDialog& dialog) {
  return hooks_.runModal ? hooks_.runModal(dialog) : dialog.exec();
}

// nullopt as the original entry makes SaveEntry add a new one. Refill runs on failure too, so the
// list follows whatever the reload left in the copy.
void DirectoryPanel::NewEntry() {
  if (!MayChange()) return;
  CPbNumber editor({context_.copy.Snapshot(), std::nullopt, context_.model.routes.Snapshot(),
                    context_.model.lines.Snapshot()},
                   this);
  if (RunModal(editor) != QDialog::Accepted) return;
  ui::BusyCursor busy;
  const ChangeResult result =
      SaveEntry(context_.link, context_.copy, std::nullopt, editor.Result());
  Refill();
  ShowMessageId(result.messageId);
}

void DirectoryPanel::EditEntry() {
  const int row = SelectedRow();
  if (!MayChange() || row < 0) return;
  // A value copy: the short number passed to SaveEntry is the one the editor opened on, whatever
  // the rows hold afterwards.
  const CDirEntry before = view_.Row(static_cast<size_t>(row));
  CPbNumber editor({context_.copy.Snapshot(), before, context_.model.routes.Snapshot(),
                    context_.model.lines.Snapshot()},
                   this);
  if (RunModal(editor) != QDialog::Accepted) return;
  ui::BusyCursor busy;
  const ChangeResult result =
      SaveEntry(context_.link, context_.copy, before.shortNumber, editor.Result());
  Refill();
  ShowMessageId(result.messageId);
}

void DirectoryPanel::DeleteSelected() {
  const int row = SelectedRow();
  if (!MayChange() || row < 0) return;
  // No question is asked before deleting the selected entry.
  const uint16_t shortNumber = view_.Row(static_cast<size_t>(row)).shortNumber;
  ui::BusyCursor busy;
  const ChangeResult result = DeleteEntry(context_.link, context_.copy, shortNumber);
  Refill();
  ShowMessageId(result.messageId);
}

// ---------------------------------------------------------------------------
// Files and printing

QString DirectoryPanel::ChooseFile(bool save, const QString& title) {
  // The default suffix "csv" is added to a name typed without one.
  QFileDialog dialog(this, title, QString(), tr("File di testo - comma separated values (*.csv)"));
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  if (save) {
    // Asks before replacing an existing file.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  // Cancelling, or a dialog with no selection, gives an empty path, as the chooseFile hook does.
  if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void DirectoryPanel::Export() {
  if (!MayChange()) return;
  const QString title = tr("Esporta file di testo");
  const QString path = hooks_.chooseFile ? hooks_.chooseFile(true, title) : ChooseFile(true, title);
  if (path.isEmpty()) return;
  // The question comes before the file is touched: Cancel keeps it as it was.
  ui::MessageBoxCall ask;
  ask.icon = QMessageBox::Question;
  ask.title = Title();
  ask.text = Message(kStrAskHeader);
  ask.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  ask.defaultButton = QMessageBox::No;
  const QMessageBox::StandardButton answer = ui::ShowMessageBox(this, ask);
  // Only Yes or No go on; Cancel, or closing the box, returns before the file is written. Yes
  // passes true to ExportDirectory.
  if (answer != QMessageBox::Yes && answer != QMessageBox::No) return;
  const ExportResult result =
      ExportDirectory(*context_.copy.Snapshot(), path.toStdString(), answer == QMessageBox::Yes,
                      ui::UiLanguage::Instance().Current());
  ShowMessageId(ExportMessageId(result));
}

void DirectoryPanel::Import() {
  if (!MayChange()) return;
  const QString title = tr("Importa file di testo");
  const QString path =
      hooks_.chooseFile ? hooks_.chooseFile(false, title) : ChooseFile(false, title);
  if (path.isEmpty()) return;
  // The file's first line is shown in the import dialog; a read error is reported and ends the
  // import.
  const FirstLine first = ReadFirstLine(path.toStdString());
  if (first.messageId != 0) {
    ShowMessageId(first.messageId);
    return;
  }
  CImport dialog(first.text, Kind(), this);
  if (RunModal(dialog) != QDialog::Accepted) return;
  ImportResult result;
  {
    // Scoped so the busy cursor ends before any message box appears.
    ui::BusyCursor busy;
    result = ImportFile(context_.link, context_.copy, path.toStdString(), dialog.Options());
  }
  // The list without a filter, by short number, as the PBX now has it.
  for (const Filter& f : filters_) {
    const QSignalBlocker quiet(f.field);
    f.field->clear();
  }
  model_->Change([this](DirectoryView& v) {
    v.SetSnapshot(context_.copy.Snapshot());
    // ResetFilter refills again after SetSnapshot, now unfiltered and sorted by short number.
    v.ResetFilter();
  });
  ShowSortArrow();
  UpdateButtons();
  const Language language = ui::UiLanguage::Instance().Current();
  // Messages are shown in order: kStrImported as an information box with the summary text, any
  // other id as an error.
  for (const int id : result.messages) {
    if (id == kStrImported) {
      ui::ShowMessageBox(this, {QMessageBox::Information, Title(),
                                FromCp1252(result.SummaryText(language)), QMessageBox::Ok});
    } else {
      ShowMessageId(id);
    }
  }
}

void DirectoryPanel::Print() {
  // Prints the view's rows as shown, filtered and sorted. The print result is not examined.
  if (!view_.CanPrint()) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(Title());
  if (hooks_.choosePrinter) {
    if (!hooks_.choosePrinter(printer)) return;
  } else {
    QPrintDialog dialog(&printer, this);
    if (RunModal(dialog) != QDialog::Accepted) return;
  }
  (void)PrintDirectory(printer, view_, tr("Elenco telefonico"),
                       ui::UiLanguage::Instance().Current());
}

// ---------------------------------------------------------------------------
// The window

void DirectoryPanel::PlaceWindow() {
  // FitMinimum runs first so minimumSize() is known. Example: a stored rectangle 100 pixels wide
  // but 50 high falls below kLeastSide and is replaced by kDefaultRect.
  FitMinimum();
  WindowRect r = ReadWindowRect(context_.store, WindowName()).value_or(kDefaultRect);
  if (r.right - r.left < kLeastSide || r.bottom - r.top < kLeastSide) r = kDefaultRect;
  const QSize least = minimumSize();
  setGeometry(r.left, r.top, std::max(r.right - r.left, least.width()),
              std::max(r.bottom - r.top, least.height()));
}

void DirectoryPanel::SaveWindowRecord() {
  const QRect g = geometry();
  // Right and bottom are left+width and top+height, the same measure PlaceWindow subtracts back
  // into a size.
  const WindowRect r{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  const SettingsWriteResult written = WriteWindowRect(context_.store, WindowName(), r);
  if (!written.ok()) {
    // A failed write is reported but does not stop the close.
    ui::ShowErrorCp1252(this, SettingsWriteText(written, ui::UiLanguage::Instance().Current()));
  }
}

void DirectoryPanel::closeEvent(QCloseEvent* event) {
  // The rectangle is saved before the base class handles the close.
  SaveWindowRecord();
  QDialog::closeEvent(event);
}

void DirectoryPanel::showEvent(QShowEvent* event) {
  // What another part of the program (a reconnection) may have reloaded.
  if (view_.Snapshot() != context_.copy.Snapshot()) Refresh();
  QDialog::showEvent(event);
}

bool DirectoryPanel::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses in the list are caught; returning true keeps Enter and Delete from the table
  // and the dialog.
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Enter dials the current index, which need not be the selected row.
        DialRow(table_->currentIndex().isValid() ? table_->currentIndex().row() : -1);
        return true;
      case Qt::Key_Delete:
        DeleteSelected();
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void DirectoryPanel::changeEvent(QEvent* event) {
  // A language change renames every control and the column titles.
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

void DirectoryPanel::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter p(this);
  QFont big = font();
  // The title is drawn bold at 1.5 times the font size in the strip kept by the top margin.
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  p.setFont(big);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(QRect(10, 0, width() - 20, titleHeight_), Qt::AlignLeft | Qt::AlignVCenter, Title());
}

void DirectoryPanel::Relabel() {
  const QString title = Title();
  setWindowTitle(title);
  setAccessibleName(title);
  setAccessibleDescription(tr("Elenco delle voci con i filtri per colonna e i comandi"));
  // QT_TR_NOOP only marks the texts; tr() below translates them. They are indexed by the kind's
  // number, 0..3.
  const char* filterTexts[] = {QT_TR_NOOP("Per numero breve"), QT_TR_NOOP("Per nome"),
                               QT_TR_NOOP("Per numero"), QT_TR_NOOP("Per area")};
  for (const Filter& f : filters_) {
    const QString text = tr(filterTexts[static_cast<int>(f.kind)]);
    f.label->setText(text);
    f.field->setAccessibleName(text);
    f.field->setAccessibleDescription(
        tr("Mostra solo le voci che cominciano con il testo scritto"));
    // The field's own button that empties it, named like every control.
    for (QToolButton* clear : f.field->findChildren<QToolButton*>()) {
      clear->setAccessibleName(tr("Svuota il filtro"));
      clear->setAccessibleDescription(tr("Svuota il campo e mostra di nuovo tutte le voci"));
    }
  }
  table_->setAccessibleName(title);
  table_->setAccessibleDescription(
      tr("Invio chiama la voce scelta, Canc la cancella, Ctrl+1 a Ctrl+%1 ordinano per colonna")
          .arg(view_.ColumnCount()));
  const struct {
    QPushButton* button;
    QString text;
    QString description;
  } labels[] = {
      {new_, tr("Nuovo"), tr("Aggiunge una voce")},
      {edit_, tr("Modifica"), tr("Modifica la voce scelta")},
      {import_, tr("Importa..."), tr("Legge le voci da un file di testo")},
      {export_, tr("Esporta..."), tr("Scrive le voci in un file di testo")},
      {print_, tr("Stampa..."), tr("Stampa le voci mostrate")},
  };
  for (const auto& l : labels) {
    l.button->setText(l.text);
    // The accessible name drops the "..." of the visible text.
    l.button->setAccessibleName(QString(l.text).remove(QStringLiteral("...")));
    l.button->setAccessibleDescription(l.description);
  }
  // The header rereads the titles in the new language; FitMinimum then adapts the minimum width to
  // them.
  model_->headerDataChanged(Qt::Horizontal, 0, view_.ColumnCount() - 1);
  FitMinimum();
  update();
}

}  // namespace zy
