/*
 * Asks for the installer's password in a modal dialog that closes with OK only when the typed text
 * matches, and relabels itself whenever the interface language changes.
 */
#include "settings/gui/PasswordDlg.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "platform/qt/QtText.h"
#include "settings/ConnectionSettings.h"

namespace zy {

CPassword::CPassword(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CPassword"));
  prompt_ = new QLabel(this);
  field_ = new QLineEdit(this);
  field_->setEchoMode(QLineEdit::Password);
  prompt_->setBuddy(field_);

  auto* buttons = new QDialogButtonBox(this);
  // The buttons start without text; Relabel fills them here and again on every language change, so
  // both paths share one set of strings.
  ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &CPassword::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt_);
  layout->addWidget(field_);
  layout->addWidget(buttons);
  Relabel();
}

void CPassword::accept() {
  // The text goes through CP1252 before the check; on a mismatch the error is shown, the typed
  // text is kept, focus returns to the field and the dialog stays open.
  if (IsSettingsPassword(ToCp1252(field_->text()))) {
    QDialog::accept();
    return;
  }
  ui::ShowError(this, ui::UiLanguage::Instance().Text(kStrInvalidSettingsPassword));
  field_->setFocus();
}

void CPassword::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

void CPassword::Relabel() {
  setWindowTitle(tr("Phone"));
  prompt_->setText(tr("Password di impostazione parametri"));
  ok_->setText(tr("OK"));
  cancel_->setText(tr("Annulla"));
}

// Accepted comes back only through the password branch of accept, because Cancel and closing the
// window both reject.
bool AskSettingsPassword(QWidget* parent) {
  CPassword dlg(parent);
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace zy
