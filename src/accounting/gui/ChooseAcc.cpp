/*
 * Collects account codes in a dialog. Text typed in the line edit is parsed by ParseAccountCode,
 * and each accepted code is added once to a list whose items carry the number under kCodeRole;
 * Codes reads them back in list order. UpdateButtons ties Add to a non-blank field, Remove to a
 * selection and OK to a non-empty list, and Relabel sets every text again on a language change.
 */
#include "accounting/gui/ChooseAcc.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"

namespace zy {

namespace {
// The numeric code sits in its own item role, so Codes never parses the displayed text.
constexpr int kCodeRole = Qt::UserRole + 1;
}  // namespace

std::optional<uint16_t> ParseAccountCode(const QString& text) {
  const QString t = text.trimmed();
  // At most five characters after trimming, so the value stays below 100000 and cannot overflow;
  // "00042" gives 42, while "70000" is refused by the range check below.
  if (t.isEmpty() || t.size() > 5) return std::nullopt;
  uint32_t value = 0;
  for (const QChar c : t) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c.unicode() - u'0');
  }
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

CChooseAcc::CChooseAcc(bool offerClearing, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ChooseAcc"));
  code_ = new QLineEdit(this);
  // The same five-character limit as the parser.
  code_->setMaxLength(5);
  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setUniformItemSizes(true);
  codeLabel_ = new QLabel(this);
  codeLabel_->setBuddy(code_);
  listLabel_ = new QLabel(this);
  listLabel_->setBuddy(list_);
  add_ = new QPushButton(this);
  remove_ = new QPushButton(this);
  // Neither button becomes the default button when it has focus.
  add_->setAutoDefault(false);
  remove_->setAutoDefault(false);
  connect(add_, &QPushButton::clicked, this, [this] { (void)AddTyped(); });
  connect(remove_, &QPushButton::clicked, this, [this] { RemoveSelected(); });
  // Enter in the field adds the code rather than closing the dialog.
  connect(code_, &QLineEdit::returnPressed, this, [this] { (void)AddTyped(); });
  connect(code_, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });

  clear_ = new QCheckBox(this);
  clear_->setVisible(offerClearing);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* middle = new QVBoxLayout;
  middle->addWidget(add_);
  middle->addWidget(remove_);
  middle->addStretch();
  auto* grid = new QGridLayout;
  grid->addWidget(codeLabel_, 0, 0);
  grid->addWidget(listLabel_, 0, 2);
  auto* left = new QVBoxLayout;
  left->addWidget(code_);
  left->addStretch();
  grid->addLayout(left, 1, 0);
  grid->addLayout(middle, 1, 1);
  grid->addWidget(list_, 1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addWidget(clear_);
  layout->addWidget(buttons_);
  setTabOrder(code_, add_);
  setTabOrder(add_, remove_);
  setTabOrder(remove_, list_);
  setTabOrder(list_, clear_);
  setTabOrder(clear_, buttons_);
  Relabel();
  // The dialog starts with OK disabled, because the list is empty.
  UpdateButtons();
  resize(420, 300);
}

QPushButton* CChooseAcc::OkButton() const { return buttons_->button(QDialogButtonBox::Ok); }

std::vector<uint16_t> CChooseAcc::Codes() const {
  std::vector<uint16_t> codes;
  for (int r = 0; r < list_->count(); ++r) {
    codes.push_back(static_cast<uint16_t>(list_->item(r)->data(kCodeRole).toUInt()));
  }
  return codes;
}

// Uses isHidden rather than isVisible, so the answer holds before the dialog is shown; when
// clearing was not offered the result is false even if the box is checked.
bool CChooseAcc::ClearAfterReading() const { return !clear_->isHidden() && clear_->isChecked(); }

bool CChooseAcc::AddTyped() {
  // A blank field is ignored without a message.
  if (code_->text().trimmed().isEmpty()) return false;
  const std::optional<uint16_t> code = ParseAccountCode(code_->text());
  if (!code) {
    ui::ShowError(this, ui::UiLanguage::Instance().Text(kStrBadAccountCode));
    code_->setFocus();
    code_->selectAll();
    return false;
  }
  const std::vector<uint16_t> codes = Codes();
  // A code already listed is not added again, but the call still clears the field and reports
  // success; typing "042" while 42 is listed changes nothing.
  if (std::find(codes.begin(), codes.end(), *code) == codes.end()) {
    auto* row = new QListWidgetItem(QString::number(*code), list_);
    row->setData(kCodeRole, static_cast<uint>(*code));
  }
  code_->clear();
  code_->setFocus();
  UpdateButtons();
  return true;
}

void CChooseAcc::RemoveSelected() {
  // Deleting an item removes it from the list; OK is disabled again when the last row goes.
  for (QListWidgetItem* item : list_->selectedItems()) delete item;
  UpdateButtons();
}

void CChooseAcc::UpdateButtons() {
  add_->setEnabled(!code_->text().trimmed().isEmpty());
  remove_->setEnabled(!list_->selectedItems().isEmpty());
  OkButton()->setEnabled(list_->count() > 0);
}

void CChooseAcc::Relabel() {
  setWindowTitle(tr("Seleziona i codici conto"));
  setAccessibleName(windowTitle());
  codeLabel_->setText(tr("C&odice conto:"));
  code_->setAccessibleName(tr("Codice conto"));
  code_->setAccessibleDescription(tr("Un numero da 0 a 65535; Invio lo aggiunge alla lista"));
  listLabel_->setText(tr("Codici &scelti:"));
  list_->setAccessibleName(tr("Codici scelti"));
  list_->setAccessibleDescription(tr("I codici conto di cui leggere gli addebiti"));
  add_->setText(tr("&Aggiungi ->"));
  add_->setAccessibleName(tr("Aggiungi"));
  add_->setAccessibleDescription(tr("Aggiunge il codice scritto alla lista"));
  remove_->setText(tr("&Rimuovi"));
  remove_->setAccessibleName(tr("Rimuovi"));
  remove_->setAccessibleDescription(tr("Toglie i codici selezionati dalla lista"));
  clear_->setText(tr("A&zzera i dati dopo la lettura"));
  clear_->setAccessibleName(tr("Azzera i dati dopo la lettura"));
  clear_->setAccessibleDescription(tr("Il sistema cancella i dati letti"));
  OkButton()->setText(tr("OK"));
  OkButton()->setAccessibleName(tr("OK"));
  buttons_->button(QDialogButtonBox::Cancel)->setText(tr("Annulla"));
  buttons_->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Annulla"));
}

void CChooseAcc::changeEvent(QEvent* event) {
  // Texts are set again on a language change before the base class handles the event.
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

}  // namespace zy
