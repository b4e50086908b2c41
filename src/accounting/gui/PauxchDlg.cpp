/*
 * Builds and runs the auxiliary-charge dialog for one extension: a five-column table over a
 * QStandardItemModel mirrors the rows of an AuxchSheet, and the sheet holds the quantities and
 * totals. Load reads the table through the link, copies a snapshot into the sheet, and Fill builds
 * one model row per sheet entry. Increase and Decrease change the sheet for the selected row, and
 * Refresh then rewrites only that row's quantity and total texts. The plus and minus keys reach
 * the same two methods, both through keyPressEvent and through an event filter on the table and
 * the price edit. accept closes only when the whole sheet went out, and AuxchDialog::Open raises
 * the shared modal flag around the whole run and then puts back its earlier value.
 */
#include "accounting/gui/PauxchDlg.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "base/StringIds.h"
#include "base/gui/BusyCursor.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

// kColumns comes last, so it equals the number of columns (5) and sizes kColumnUnits.
enum Column : int { kColCode, kColDescription, kColPrice, kColQuantity, kColTotal, kColumns };

// Widths in dialog units.
constexpr int kColumnUnits[kColumns] = {20, 80, 40, 75, 80};

// Looks up a text by string id in the current interface language; used for the error messages.
QString Loaded(int id) { return ui::UiLanguage::Instance().Text(id); }

// Keypad keys report the same Qt::Key_Plus and Qt::Key_Minus codes with a keypad modifier, so
// these checks match both keyboards.
bool IsPlus(const QKeyEvent* key) { return key->key() == Qt::Key_Plus; }
bool IsMinus(const QKeyEvent* key) { return key->key() == Qt::Key_Minus; }

}  // namespace

// The context's members are references, so the caller's link, table and extension info must
// outlive the dialog.
CPauxchDlg::CPauxchDlg(AuxchDialogContext context, uint16_t extensionId, QWidget* parent)
    : QDialog(parent), context_(context), extensionId_(extensionId) {
  setObjectName(QStringLiteral("Pauxch"));
  // The model starts with no rows; Fill sets the row count after Load.
  model_ = new QStandardItemModel(0, kColumns, this);
  table_ = new QTableView(this);
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setTabKeyNavigation(false);
  table_->setWordWrap(false);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setHighlightSections(false);
  // The filter lets eventFilter see the table's keys before the view handles them.
  table_->installEventFilter(this);
  // currentRowChanged fires for both mouse and keyboard moves, so the price edit follows either.
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { OnSelection(); });

  increase_ = new QPushButton(QStringLiteral("++"), this);
  decrease_ = new QPushButton(QStringLiteral("--"), this);
  priceLabel_ = new QLabel(this);
  price_ = new QLineEdit(this);
  price_->setMaxLength(kAuxPriceEditLength);
  // Stays disabled until OnSelection finds a free-price row under the cursor.
  price_->setEnabled(false);
  price_->installEventFilter(this);
  priceLabel_->setBuddy(price_);
  ok_ = new QPushButton(this);
  cancel_ = new QPushButton(this);
  // With autoDefault off, Enter pressed while one of these has focus is passed on to the dialog,
  // which presses OK, the default button.
  for (QPushButton* b : {increase_, decrease_, cancel_}) b->setAutoDefault(false);
  ok_->setDefault(true);
  connect(increase_, &QPushButton::clicked, this, [this] { Increase(); });
  connect(decrease_, &QPushButton::clicked, this, [this] { Decrease(); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(increase_);
  row->addWidget(decrease_);
  row->addSpacing(12);
  row->addWidget(priceLabel_);
  row->addWidget(price_);
  row->addStretch();
  row->addWidget(ok_);
  row->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addLayout(row);
  setTabOrder(table_, increase_);
  setTabOrder(increase_, decrease_);
  setTabOrder(decrease_, price_);
  setTabOrder(price_, ok_);
  setTabOrder(ok_, cancel_);

  const Language language = ui::UiLanguage::Instance().Current();
  setWindowTitle(FromCp1252(AuxTitle(extensionId_, context_.extensions, language)));
  setAccessibleName(windowTitle());
  model_->setHorizontalHeaderLabels(
      {tr("Codice"), tr("Descrizione"), tr("Costo"), tr("Quantità"), tr("Totale")});
  table_->setAccessibleName(tr("Addebiti"));
  table_->setAccessibleDescription(
      tr("Le voci di addebito: i tasti più e meno aggiungono o tolgono una unità della voce "
         "scelta"));
  increase_->setAccessibleName(tr("Aggiungi"));
  increase_->setAccessibleDescription(tr("Aggiunge una unità, o l'importo del prezzo, alla voce"));
  decrease_->setAccessibleName(tr("Togli"));
  decrease_->setAccessibleDescription(tr("Toglie una unità, o l'importo del prezzo, dalla voce"));
  priceLabel_->setText(tr("&Prezzo (x,xx)"));
  price_->setAccessibleName(tr("Prezzo (x,xx)"));
  price_->setAccessibleDescription(
      tr("Importo in euro delle voci a prezzo libero, con la virgola prima dei centesimi"));
  ok_->setText(tr("OK"));
  ok_->setAccessibleName(tr("OK"));
  ok_->setAccessibleDescription(tr("Invia gli addebiti e chiude"));
  cancel_->setText(tr("Annulla"));
  cancel_->setAccessibleName(tr("Annulla"));
  cancel_->setAccessibleDescription(tr("Chiude senza addebitare"));

  // The widths in dialog units, widened where the header would be cut.
  const int unit = fontMetrics().averageCharWidth();
  const QFontMetrics header = table_->horizontalHeader()->fontMetrics();
  int width = 0;
  for (int c = 0; c < kColumns; ++c) {
    const QString caption = model_->headerData(c, Qt::Horizontal).toString();
    const int w = std::max(kColumnUnits[c] * unit / 4, header.horizontalAdvance(caption)) + 12;
    table_->setColumnWidth(c, w);
    width += w;
  }
  resize(width + 40, 320);
}

CPauxchDlg::~CPauxchDlg() = default;

bool CPauxchDlg::Load() {
  bool loaded = false;
  {
    // The busy cursor lives only for the read, so it is gone before the error box appears.
    const ui::BusyCursor busy;
    loaded = context_.table.Load(context_.link);
  }
  if (!loaded) {
    // The parent is preferred because the dialog itself is not shown yet when Load fails.
    ui::ShowError(parentWidget() ? parentWidget() : this, Loaded(kStrCannotLoadLists));
    return false;
  }
  sheet_ = AuxchSheet(context_.table.Snapshot());
  Fill();
  return true;
}

void CPauxchDlg::Fill() {
  // Dropping to zero rows first discards every old item, so a second Fill starts from empty cells.
  model_->setRowCount(0);
  model_->setRowCount(static_cast<int>(sheet_.Size()));
  for (size_t i = 0; i < sheet_.Size(); ++i) {
    const CAuxchEntry& e = sheet_.Rows()[i];
    const int r = static_cast<int>(i);
    model_->setItem(r, kColCode, new QStandardItem(FromCp1252(AuxCodeText(e.code))));
    model_->setItem(r, kColDescription, new QStandardItem(FromCp1252(e.description)));
    model_->setItem(r, kColPrice, new QStandardItem(FromCp1252(AuxMoneyText(e.unitPrice))));
    // Quantity and Total get empty items here because Refresh only sets the text of items that
    // already exist.
    for (int c : {kColPrice, kColQuantity, kColTotal}) {
      if (!model_->item(r, c)) model_->setItem(r, c, new QStandardItem);
      model_->item(r, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    Refresh(r);
  }
  price_->setEnabled(false);
}

void CPauxchDlg::Refresh(int row) {
  // Out-of-range rows are ignored; code, description and price never change after Fill, so only
  // quantity and total are rewritten.
  if (row < 0 || static_cast<size_t>(row) >= sheet_.Size()) return;
  const CAuxchEntry& e = sheet_.Rows()[static_cast<size_t>(row)];
  model_->item(row, kColQuantity)->setText(QString::fromStdString(AuxQuantityText(e.quantity)));
  model_->item(row, kColTotal)->setText(QString::fromStdString(AuxMoneyText(e.total)));
}

// Prefers the selected row, falls back to the current index, and returns -1 when neither exists,
// for example in an empty table.
int CPauxchDlg::SelectedRow() const {
  const QModelIndexList rows = table_->selectionModel()->selectedRows();
  if (!rows.isEmpty()) return rows.first().row();
  const QModelIndex current = table_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void CPauxchDlg::OnSelection() {
  const int row = table_->currentIndex().isValid() ? table_->currentIndex().row() : -1;
  // Enabled only for a valid current row that the sheet reports as free-price.
  price_->setEnabled(row >= 0 && sheet_.FreePrice(static_cast<size_t>(row)));
}

void CPauxchDlg::Increase() {
  const int row = SelectedRow();
  if (row < 0) return;
  // The price text goes to the sheet on every press; the row is redrawn only when the sheet
  // reports a change.
  if (sheet_.Increase(static_cast<size_t>(row), ToCp1252(price_->text()))) Refresh(row);
}

void CPauxchDlg::Decrease() {
  const int row = SelectedRow();
  if (row < 0) return;
  if (sheet_.Decrease(static_cast<size_t>(row), ToCp1252(price_->text()))) Refresh(row);
}

void CPauxchDlg::accept() {
  // Every row is redrawn afterwards because the send can change any row of the sheet, not only the
  // selected one.
  const bool all = SendAuxCharges(context_.link, extensionId_, sheet_);
  for (int r = 0; r < model_->rowCount(); ++r) Refresh(r);
  if (!all) {
    // Whatever did not go out stays in the rows for another OK.
    ui::ShowError(this, Loaded(kStrAuxNotSent));
    return;
  }
  QDialog::accept();
}

void CPauxchDlg::keyPressEvent(QKeyEvent* event) {
  // Reached when the dialog itself gets the key, for example with focus on a button; the table and
  // the price edit are covered by eventFilter.
  if (IsPlus(event)) {
    Increase();
    return;
  }
  if (IsMinus(event)) {
    Decrease();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool CPauxchDlg::eventFilter(QObject* watched, QEvent* event) {
  // The list would take "+" and "-" for a search, the edit for text that
  // is no amount: both are the buttons' keys.
  if ((watched == table_ || watched == price_) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsPlus(key)) {
      Increase();
      // Returning true consumes the key, so the watched widget never sees it; all other keys go on
      // to the normal handling.
      return true;
    }
    if (IsMinus(key)) {
      Decrease();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool AuxchDialog::Open(AuxchDialogContext context, std::span<const uint16_t> extensionIds,
                       QWidget* parent, std::atomic<bool>& modalOpen) {
  // With no id, false is returned before the modal flag is touched.
  if (extensionIds.empty()) return false;
  // exchange keeps the previous value, so a nested open puts the flag back as it found it instead
  // of clearing it.
  const bool was = modalOpen.exchange(true);
  CPauxchDlg dialog(context, extensionIds.front(), parent);
  const bool loaded = dialog.Load();
  if (loaded) {
    // Selecting the first row before exec lets "++" and "--" work at once and sets the price
    // edit's state.
    if (dialog.Sheet().Size() > 0) dialog.Table()->selectRow(0);
    dialog.exec();
  }
  // Restored whether or not the table loaded.
  modalOpen = was;
  return loaded;
}

}  // namespace zy
