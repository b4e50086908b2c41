/*
 * Builds the modal dial dialog with two fields: a number prefilled from the clipboard's dialable
 * characters, and a prefix loaded from the stored setting. The send button is enabled only while
 * the number holds at least one dialable character. Accepting filters the number again, stores the
 * prefix and keeps both for the caller. Showing and ending the dialog raise and lower the optional
 * modal flag.
 */
#include "phone/gui/Dial.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include "base/SettingsStore.h"
#include "base/StringTable.h"
#include "base/gui/MessageBox.h"
#include "phone/PhoneKeys.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

// Translations are looked up under the CDial context.
QString Text(const char* text) { return QCoreApplication::translate("CDial", text); }

}  // namespace

CDial::CDial(SettingsStore& settings, QWidget* parent, std::atomic<bool>* modalFlag)
    : QDialog(parent), settings_(settings), modalFlag_(modalFlag) {
  setWindowTitle(Text("Seleziona"));
  setModal(true);

  numberLabel_.setText(Text("&Numero:"));
  numberLabel_.setBuddy(&numberField_);
  prefixLabel_.setText(Text("&Prefisso:"));
  prefixLabel_.setBuddy(&prefixField_);
  numberField_.setMinimumWidth(numberField_.fontMetrics().horizontalAdvance(QString(20, '0')));
  numberField_.setClearButtonEnabled(true);
  // The prefix field cannot hold more than a setting may store.
  prefixField_.setMaxLength(static_cast<int>(kMaxSettingLength));

  form_.addRow(&numberLabel_, &numberField_);
  form_.addRow(&prefixLabel_, &prefixField_);

  sendButton_.setText(Text("Invia"));
  cancelButton_.setText(Text("Annulla"));
  sendButton_.setDefault(true);
  buttons_.addButton(&sendButton_, QDialogButtonBox::AcceptRole);
  buttons_.addButton(&cancelButton_, QDialogButtonBox::RejectRole);
  QObject::connect(&buttons_, &QDialogButtonBox::accepted, this, [this] { accept(); });
  QObject::connect(&buttons_, &QDialogButtonBox::rejected, this, [this] { reject(); });

  layout_.addLayout(&form_);
  layout_.addWidget(&buttons_);
  layout_.setSizeConstraint(QLayout::SetFixedSize);
  setLayout(&layout_);

  // This stays the prefix when no setting is stored.
  std::string prefix = "0";
  ReadSetting(settings_, kSettingPrefix, prefix);
  prefixField_.setText(FromCp1252(prefix));

  // Only the dialable characters of whatever the clipboard holds.
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QString pasted = clipboard ? clipboard->text() : QString();
  // The clipboard text goes through Windows-1252 and back, so only what the filter accepts in that
  // encoding survives; an empty clipboard leaves the field empty.
  numberField_.setText(FromCp1252(DialableCharacters(ToCp1252(pasted))));

  QObject::connect(&numberField_, &QLineEdit::textChanged, this, [this] { UpdateSendButton(); });
  UpdateSendButton();
  numberField_.setFocus();
}

void CDial::UpdateSendButton() {
  sendButton_.setEnabled(!DialableCharacters(ToCp1252(numberField_.text())).empty());
}

void CDial::showEvent(QShowEvent* event) {
  if (modalFlag_) *modalFlag_ = true;
  QDialog::showEvent(event);
}

void CDial::done(int result) {
  // done is the common end of accept, reject and closing, so the flag is lowered here for all of
  // them.
  if (modalFlag_) *modalFlag_ = false;
  QDialog::done(result);
}

void CDial::accept() {
  number_ = DialableCharacters(ToCp1252(numberField_.text()));
  // A number with no dialable characters leaves the dialog open and unchanged.
  if (number_.empty()) return;
  prefix_ = ToCp1252(prefixField_.text());
  const SettingsWriteResult written = WriteSetting(settings_, kSettingPrefix, prefix_);
  // A failed write shows the error but still accepts, so the typed prefix is used for this call.
  if (!written.ok()) {
    ui::ShowErrorCp1252(this, LoadFormatted(written.stringId, {written.argument}));
  }
  QDialog::accept();
}

}  // namespace zy
