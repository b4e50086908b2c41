/*
 * Builds the modal dialog that shows a read-only number and takes a name, and manages the
 * application's modal flag while the dialog is visible. The flag is raised on the first show and
 * its earlier value is kept; Lower restores that value when the dialog finishes through done or is
 * destroyed. The raised_ guard turns any second Lower into a no-op. Relabel sets every visible and
 * accessible text, and it runs again on each language change.
 */
#include "history/gui/PbNum.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zy {

namespace {
// The longest name the phone book table keeps.
constexpr int kMaxName = 49;
}  // namespace

CPbNum::CPbNum(const QString& number, const QString& name, QWidget* parent,
               std::atomic<bool>* modalFlag)
    : QDialog(parent), modalFlag_(modalFlag) {
  setObjectName(QStringLiteral("CPbNum"));
  setModal(true);

  number_ = new QLineEdit(number, this);
  number_->setReadOnly(true);
  number_->setObjectName(QStringLiteral("number"));
  name_ = new QLineEdit(name, this);
  // Typing stops at kMaxName characters. A longer initial name passed to the constructor is not
  // cut by this.
  name_->setMaxLength(kMaxName);
  name_->setObjectName(QStringLiteral("name"));
  // The minimum width is half the advance of 28 'M' characters, roughly 14 wide letters.
  name_->setMinimumWidth(name_->fontMetrics().horizontalAdvance(QString(28, u'M')) / 2);
  numberLabel_ = new QLabel(this);
  numberLabel_->setBuddy(number_);
  nameLabel_ = new QLabel(this);
  nameLabel_->setBuddy(name_);

  auto* form = new QFormLayout;
  form->addRow(numberLabel_, number_);
  form->addRow(nameLabel_, name_);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QDialogButtonBox::Ok);
  cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
  // Enter in the name field triggers OK.
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // The dialog takes its layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  Relabel();
  name_->setFocus();
  // The name is selected so that typing replaces a suggested name at once.
  name_->selectAll();
}

// Covers a dialog destroyed without passing through done.
CPbNum::~CPbNum() { Lower(); }

QString CPbNum::Number() const { return number_->text(); }

QString CPbNum::Name() const { return name_->text().trimmed(); }

void CPbNum::showEvent(QShowEvent* event) {
  // raised_ stops a second show from recording the already raised flag as the earlier value.
  if (modalFlag_ && !raised_) {
    // exchange returns the previous value, so a dialog opened while the flag is already up
    // restores true, not false, when it ends.
    wasRaised_ = modalFlag_->exchange(true);
    raised_ = true;
  }
  QDialog::showEvent(event);
}

void CPbNum::Lower() {
  if (modalFlag_ && raised_) {
    *modalFlag_ = wasRaised_;
    raised_ = false;
  }
}

void CPbNum::done(int result) {
  // Lower runs before the base done so that the flag is down by the time accepted or rejected are
  // handled.
  Lower();
  QDialog::done(result);
}

void CPbNum::Relabel() {
  setWindowTitle(tr("Aggiungi nome in elenco"));
  numberLabel_->setText(tr("Numero:"));
  nameLabel_->setText(tr("&Nome:"));
  number_->setAccessibleName(tr("Numero"));
  number_->setAccessibleDescription(tr("Il numero del chiamante (sola lettura)"));
  name_->setAccessibleName(tr("Nome"));
  name_->setAccessibleDescription(tr("Il nome da aggiungere in elenco per questo numero"));
  ok_->setText(tr("OK"));
  ok_->setAccessibleName(tr("OK"));
  ok_->setAccessibleDescription(tr("Aggiunge il nome in elenco"));
  cancel_->setText(tr("Annulla"));
  cancel_->setAccessibleName(tr("Annulla"));
  cancel_->setAccessibleDescription(tr("Chiude senza aggiungere il nome"));
}

void CPbNum::changeEvent(QEvent* event) {
  // Texts are rebuilt before the base class sees the event.
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

}  // namespace zy
