// The dialogs around a panel's export to a text file, shared by the panels
// that export their rows: the file to write, whether the column headers come
// first, and the error when the file could not be written.
//
// Threading: window thread.
#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <optional>

#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"

namespace zy::ui {

// The file to export to, from a save dialog for ".csv" files (string 166 as
// its title, 168 as its filter); nothing when the user cancels.
inline std::optional<QString> AskExportFile(QWidget* parent) {
  QString filter = UiLanguage::Instance().Text(kStrCsvFilter);
  filter = filter.left(filter.indexOf(u'|'));  // "Name (*.csv)|*.csv||"
  QFileDialog dialog(parent, UiLanguage::Instance().Text(kStrExportTitle), QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

// Asks (string 308) whether the export starts with the column headers: Yes,
// No or Cancel; `defaultButton` is the answer Enter gives.
inline QMessageBox::StandardButton AskExportHeader(QWidget* parent,
                                                   QMessageBox::StandardButton defaultButton) {
  MessageBoxCall call;
  call.icon = QMessageBox::Question;
  call.title = UiLanguage::Instance().Text(kStrExportTitle);
  call.text = UiLanguage::Instance().Text(kStrAskHeader);
  call.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  call.defaultButton = defaultButton;
  const auto answer = ShowMessageBox(parent, call);
  return answer == QMessageBox::Yes || answer == QMessageBox::No ? answer : QMessageBox::Cancel;
}

// The error of an export that failed: string 208 when the file could not be
// opened, else 210 (a write or the close failed).
inline void ShowExportError(QWidget* parent, bool couldNotOpen) {
  ShowError(parent,
            UiLanguage::Instance().Text(couldNotOpen ? kStrFileOpenError : kStrFileWriteError));
}

}  // namespace zy::ui
