/*
 * Lets the user pick items from a caller's list using two lists. Each row carries the index of its
 * item in items_, Move carries rows between the two lists, and Chosen maps the right list back to
 * items through those indexes. ExtensionChoices builds the items from the extension container.
 * UpdateButtons ties Add and Remove to a selection in their list and OK to a non-empty right list.
 */
#include "accounting/gui/ChooseExt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "accounting/ChargeText.h"
#include "model/ExtInfo.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {
// Rows carry the item's index rather than its id or label, so items with equal labels or ids stay
// apart.
constexpr int kIndexRole = Qt::UserRole + 1;
}  // namespace

std::vector<ChooseItem> ExtensionChoices(const CExtInfo& extensions) {
  std::vector<ChooseItem> items;
  for (const CExtEntry& e : extensions.Snapshot()) {
    // The label is the number and the name joined by "-", in the order of the container's
    // snapshot.
    items.push_back({e.objectId, e.number + "-" + e.name});
  }
  return items;
}

CChooseExt::CChooseExt(std::vector<ChooseItem> items, bool offerClearing, QWidget* parent,
                       const QString& title)
    : QDialog(parent), items_(std::move(items)), title_(title) {
  setObjectName(QStringLiteral("ChooseExt"));
  left_ = new QListWidget(this);
  right_ = new QListWidget(this);
  for (QListWidget* list : {left_, right_}) {
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformItemSizes(true);
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    auto* row = new QListWidgetItem(FromCp1252(items_[i].label), left_);
    row->setData(kIndexRole, static_cast<qulonglong>(i));
  }
  leftLabel_ = new QLabel(this);
  rightLabel_ = new QLabel(this);
  leftLabel_->setBuddy(left_);
  rightLabel_->setBuddy(right_);

  add_ = new QPushButton(this);
  remove_ = new QPushButton(this);
  connect(add_, &QPushButton::clicked, this, [this] { AddSelected(); });
  connect(remove_, &QPushButton::clicked, this, [this] { RemoveSelected(); });
  connect(left_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(right_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  // A double click or Enter on a row moves it across.
  connect(left_, &QListWidget::itemActivated, this, [this] { AddSelected(); });
  connect(right_, &QListWidget::itemActivated, this, [this] { RemoveSelected(); });

  clear_ = new QCheckBox(this);
  clear_->setVisible(offerClearing);

  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* middle = new QVBoxLayout;
  middle->addStretch();
  middle->addWidget(add_);
  middle->addWidget(remove_);
  middle->addStretch();
  auto* grid = new QGridLayout;
  grid->addWidget(leftLabel_, 0, 0);
  grid->addWidget(rightLabel_, 0, 2);
  grid->addWidget(left_, 1, 0);
  grid->addLayout(middle, 1, 1);
  grid->addWidget(right_, 1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addWidget(clear_);
  layout->addWidget(buttons_);

  setTabOrder(left_, add_);
  setTabOrder(add_, remove_);
  setTabOrder(remove_, right_);
  setTabOrder(right_, clear_);
  setTabOrder(clear_, buttons_);
  Relabel();
  UpdateButtons();
  resize(520, 360);
}

QPushButton* CChooseExt::OkButton() const { return buttons_->button(QDialogButtonBox::Ok); }

void CChooseExt::Move(QListWidget* from, QListWidget* to) {
  // In the order of the source list, not of the clicks.
  std::vector<int> rows;
  // Rows are taken from the highest down, so each takeItem leaves the lower indexes valid, and
  // then reversed back; with rows 4 and 1 selected, items 4 then 1 are taken and appended as 1, 4.
  for (QListWidgetItem* item : from->selectedItems()) rows.push_back(from->row(item));
  std::sort(rows.begin(), rows.end());
  std::vector<QListWidgetItem*> moved;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) moved.push_back(from->takeItem(*it));
  std::reverse(moved.begin(), moved.end());
  // Moved rows land at the end of the target unselected and nothing there stays selected, so the
  // buttons reflect only new selections.
  to->clearSelection();
  for (QListWidgetItem* item : moved) {
    to->addItem(item);
    item->setSelected(false);
  }
}

void CChooseExt::AddSelected() {
  Move(left_, right_);
  UpdateButtons();
}

void CChooseExt::RemoveSelected() {
  Move(right_, left_);
  UpdateButtons();
}

std::vector<ChooseItem> CChooseExt::Chosen() const {
  std::vector<ChooseItem> chosen;
  for (int r = 0; r < right_->count(); ++r) {
    const auto index = right_->item(r)->data(kIndexRole).toULongLong();
    // The result follows the order of the right list; an index outside items_ is skipped.
    if (index < items_.size()) chosen.push_back(items_[index]);
  }
  return chosen;
}

std::vector<uint16_t> CChooseExt::ChosenIds() const {
  std::vector<uint16_t> ids;
  for (const ChooseItem& item : Chosen()) ids.push_back(item.id);
  return ids;
}

// The box is hidden when clearing is not offered, so the result is then false whatever the box
// shows; isHidden also holds before the dialog is shown.
bool CChooseExt::ClearAfterReading() const { return !clear_->isHidden() && clear_->isChecked(); }

void CChooseExt::UpdateButtons() {
  add_->setEnabled(!left_->selectedItems().isEmpty());
  remove_->setEnabled(!right_->selectedItems().isEmpty());
  OkButton()->setEnabled(right_->count() > 0);
}

void CChooseExt::Relabel() {
  // title_ is kept so a caller's title survives a language change; only the default title is
  // translated.
  const QString title = title_.isEmpty() ? tr("Seleziona gli interni") : title_;
  setWindowTitle(title);
  setAccessibleName(title);
  leftLabel_->setText(tr("&Disponibili:"));
  rightLabel_->setText(tr("S&celti:"));
  left_->setAccessibleName(tr("Disponibili"));
  left_->setAccessibleDescription(tr("Invio sposta le righe scelte nella lista a destra"));
  right_->setAccessibleName(tr("Scelti"));
  right_->setAccessibleDescription(tr("Invio riporta le righe scelte nella lista a sinistra"));
  add_->setText(tr("&Aggiungi ->"));
  add_->setAccessibleName(tr("Aggiungi"));
  add_->setAccessibleDescription(tr("Sposta le righe selezionate nella lista di destra"));
  remove_->setText(tr("<- &Rimuovi"));
  remove_->setAccessibleName(tr("Rimuovi"));
  remove_->setAccessibleDescription(tr("Riporta le righe selezionate nella lista di sinistra"));
  clear_->setText(tr("A&zzera i dati dopo la lettura"));
  clear_->setAccessibleName(tr("Azzera i dati dopo la lettura"));
  clear_->setAccessibleDescription(tr("Il sistema cancella i dati letti"));
  OkButton()->setText(tr("OK"));
  OkButton()->setAccessibleName(tr("OK"));
  buttons_->button(QDialogButtonBox::Cancel)->setText(tr("Annulla"));
  buttons_->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Annulla"));
}

void CChooseExt::changeEvent(QEvent* event) {
  // Texts are set again on a language change before the base class handles the event.
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

}  // namespace zy
