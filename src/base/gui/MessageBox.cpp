#include "base/gui/MessageBox.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <algorithm>
#include <utility>

#include "platform/qt/QtText.h"

namespace zy::ui {

namespace {
MessageBoxInterceptor& Interceptor() {
  static MessageBoxInterceptor interceptor;
  return interceptor;
}
}  // namespace

void SetMessageBoxInterceptor(MessageBoxInterceptor interceptor) {
  Interceptor() = std::move(interceptor);
}

QString BreakableText(const QString& text, int longestRun) {
  QString out;
  out.reserve(text.size() + text.size() / std::max(longestRun, 1));
  int run = 0;
  for (const QChar c : text) {
    if (c.isSpace()) {
      run = 0;
    } else if (++run > longestRun) {
      out += QChar(0x200B);  // zero-width space: a place the line may break
      run = 1;
    }
    out += c;
  }
  return out;
}

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const MessageBoxCall& call) {
  // A long value without blanks (a path, an address) may break anywhere, so
  // the box never grows wider than the screen.
  auto box = std::make_unique<QMessageBox>(call.icon, call.title, BreakableText(call.text),
                                           call.buttons, parent);
  box->setTextFormat(Qt::PlainText);
  if (call.defaultButton != QMessageBox::NoButton) box->setDefaultButton(call.defaultButton);
  box->setAccessibleName(call.title);
  box->setAccessibleDescription(call.text);
  // Qt labels its standard buttons in English unless its own translations
  // are installed; the phone labels them in its current language.
  const std::pair<QMessageBox::StandardButton, const char*> labels[] = {
      {QMessageBox::Yes, QT_TRANSLATE_NOOP("MessageBox", "S\u00ec")},
      {QMessageBox::No, QT_TRANSLATE_NOOP("MessageBox", "No")},
      {QMessageBox::Cancel, QT_TRANSLATE_NOOP("MessageBox", "Annulla")},
  };
  for (const auto& [button, label] : labels) {
    if (QAbstractButton* b = box->button(button)) {
      b->setText(QCoreApplication::translate("MessageBox", label));
    }
  }
  return box;
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const MessageBoxCall& call) {
  if (Interceptor()) return Interceptor()(call);
  return static_cast<QMessageBox::StandardButton>(MakeMessageBox(parent, call)->exec());
}

void ShowError(QWidget* parent, const QString& text) {
  ShowMessageBox(parent, {QMessageBox::Critical, QStringLiteral("Zyphone"), text, QMessageBox::Ok});
}

void ShowErrorCp1252(QWidget* parent, const std::string& text) {
  ShowError(parent, FromCp1252(text));
}

}  // namespace zy::ui
