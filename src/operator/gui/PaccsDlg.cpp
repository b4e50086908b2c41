/*
 * Builds the keyboard configuration dialog around a ShortcutTable filled from the active
 * shortcuts, shown through ShortcutListModel in a CPaccsView. The model reports changes to the
 * Apply state through onApplyState, which enables or disables the button. Apply closes any open
 * cell editor, drops a half shortcut on the current row, writes the table's records and makes them
 * active.
 */
#include "operator/gui/PaccsDlg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "operator/gui/PaccsView.h"
#include "platform/qt/QtText.h"

namespace zy {

CPaccsDlg::CPaccsDlg(std::span<const CKeyEntry> keys, ActiveShortcuts& active,
                     std::filesystem::path file, QWidget* parent)
    : QDialog(parent),
      active_(active),
      file_(std::move(file)),
      table_(keys, active.Records()),
      model_(table_) {
  setObjectName(QStringLiteral("Paccs"));
  view_ = new CPaccsView(this);
  view_->SetShortcuts(&model_);
  // Keeps the button in step with each enable or disable the model passes on.
  model_.onApplyState = [this] { UpdateApply(); };

  apply_ = new QPushButton(this);
  apply_->setObjectName(QStringLiteral("button%1").arg(kApplyId));
  apply_->setEnabled(false);
  apply_->setAutoDefault(false);
  connect(apply_, &QPushButton::clicked, this, [this] { (void)Apply(); });
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("close"));
  close_->setAutoDefault(false);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(apply_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_, 1);
  layout->addLayout(buttons);

  int width = 0;
  for (int c = 0; c < 3; ++c) width += view_->columnWidth(c);
  // The width is the three columns plus a vertical scrollbar and a 40-pixel margin; the height
  // starts at 360.
  resize(width + view_->verticalScrollBar()->sizeHint().width() + 40, 360);
  if (model_.rowCount() > 0) view_->setCurrentIndex(model_.index(0, 0));
  view_->setFocus();
  Relabel();
}

CPaccsDlg::~CPaccsDlg() = default;

void CPaccsDlg::UpdateApply() { apply_->setEnabled(table_.ApplyEnabled()); }

bool CPaccsDlg::Apply() {
  // The open combo's value is committed first and the current row's half shortcut is then dropped,
  // so Records sees neither a pending choice nor an incomplete row.
  view_->FinishEditing();
  const QModelIndex current = view_->currentIndex();
  if (current.isValid()) model_.EndEdit(current.row());
  std::vector<ShortcutRecord> records = table_.Records();
  const bool written = WriteShortcutFile(file_, records);
  // Active whatever the file: the user chose them.
  active_.Replace(std::move(records));
  // The button stays disabled until the next change, even after a failed write.
  table_.Applied();
  UpdateApply();
  if (!written) {
    // The message names the file path, converted to Windows-1252 for the string table.
    ui::ShowError(this,
                  ui::UiLanguage::Instance().Formatted(
                      kStrShortcutsNotSaved, {ToCp1252(QString::fromStdString(file_.string()))}));
  }
  return written;
}

void CPaccsDlg::Relabel() {
  const QString title = tr("Configurazione tastiera");
  setWindowTitle(title);
  setAccessibleName(title);
  view_->setAccessibleName(title);
  view_->setAccessibleDescription(
      tr("Invio o F2 sceglie modificatore o tasto della cella; Canc toglie la scorciatoia"));
  apply_->setText(tr("Applica"));
  apply_->setAccessibleName(tr("Applica"));
  apply_->setAccessibleDescription(tr("Salva le scorciatoie e le rende attive"));
  close_->setText(tr("Chiudi"));
  close_->setAccessibleName(tr("Chiudi"));
  view_->Relabel();
}

void CPaccsDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

}  // namespace zy
