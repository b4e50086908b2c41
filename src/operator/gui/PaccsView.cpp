/*
 * Shows the shortcut table and edits its modifier and key cells with drop-down lists from
 * ShortcutComboDelegate, which writes each choice to the model as soon as it is picked. Leaving a
 * row, scrolling or calling FinishEditing ends the editing, and leaving a row also asks the model
 * to drop a half shortcut. A click on a selected cell opens the list already dropped down, while
 * Enter or the edit key opens it closed. Delete without modifiers clears the shortcut of the row.
 */
#include "operator/gui/PaccsView.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include "base/gui/Language.h"
#include "operator/ShortcutTable.h"
#include "operator/gui/ShortcutListModel.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

// The drop-down list of a modifier or key cell: the list's texts with their
// codes, the current value selected; a change is written to the model at
// once.
class ShortcutComboDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    // Each item carries its code as data, so findData and currentData work on codes rather than
    // list positions.
    const bool modifiers = index.column() == ShortcutListModel::kModifierColumn;
    auto* combo = new QComboBox(parent);
    combo->setObjectName(modifiers ? QStringLiteral("modifierCombo") : QStringLiteral("keyCombo"));
    const Language lang = ui::UiLanguage::Instance().Current();
    for (const ShortcutChoice& c : modifiers ? ShortcutModifiers() : ShortcutKeys()) {
      combo->addItem(FromCp1252(ChoiceText(c, lang)), int{c.code});
    }
    const QString column = index.model()->headerData(index.column(), Qt::Horizontal).toString();
    const QString row = index.siblingAtColumn(ShortcutListModel::kNameColumn).data().toString();
    combo->setAccessibleName(column + QStringLiteral(" - ") + row);
    // The "filling" property marks changes made by setEditorData, so only the user's choices are
    // committed.
    combo->setProperty("filling", false);
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this, combo] {
      if (!combo->property("filling").toBool()) {
        // A const delegate still tells its view: commitData is a signal.
        auto* self = const_cast<ShortcutComboDelegate*>(this);
        emit self->commitData(combo);
      }
    });
    return combo;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) return;
    combo->setProperty("filling", true);
    // findData gives -1 for a code not in the list, such as kNoShortcutModifier on an empty row,
    // which leaves the combo with nothing selected.
    combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toInt()));
    combo->setProperty("filling", false);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    auto* combo = qobject_cast<QComboBox*>(editor);
    // No selection means nothing has been chosen yet, so the model is left alone.
    if (!combo || combo->currentIndex() < 0) return;
    const QVariant code = combo->currentData();
    // Writing only a different code keeps a repeated choice from reaching the model.
    if (index.data(Qt::EditRole) != code) model->setData(index, code, Qt::EditRole);
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex&) const override {
    editor->setGeometry(option.rect);
  }
};

}  // namespace

CPaccsView::CPaccsView(QWidget* parent) : QTableView(parent) {
  setObjectName(QStringLiteral("shortcutList"));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Editing starts only from a click on the selected cell or the platform edit key, not from a
  // double click or typing.
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  setItemDelegate(new ShortcutComboDelegate(this));
  // Tab moves the focus out of the table to the buttons rather than between cells.
  setTabKeyNavigation(false);
  setWordWrap(false);
  verticalHeader()->hide();
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
  // Scrolling ends the editing of a cell, as another row does.
  QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (state() == QAbstractItemView::EditingState) FinishEditing();
  });
}

void CPaccsView::SetShortcuts(ShortcutListModel* model) {
  model_ = model;
  setModel(model);
  // The widths are given for 96 dpi. At 144 dpi the scale is 1.5, and adding 0.5 rounds the
  // result, so 101 becomes 152.
  const double scale = logicalDpiX() > 0 ? logicalDpiX() / 96.0 : 1.0;
  for (int c = 0; c < 3; ++c) {
    setColumnWidth(c, static_cast<int>(kColumnWidths[c] * scale + 0.5));
  }
  QObject::connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   [this](const QModelIndex&, const QModelIndex& previous) {
                     // previous is the row being left, and the model's EndEdit drops a half
                     // shortcut there.
                     if (previous.isValid() && model_) model_->EndEdit(previous.row());
                   });
}

QWidget* CPaccsView::Editor() const {
  const QModelIndex current = currentIndex();
  // Returns the editor open on the current cell, or null when none is open.
  return current.isValid() ? indexWidget(current) : nullptr;
}

void CPaccsView::FinishEditing() {
  if (QWidget* editor = Editor()) {
    // Committing before closing keeps the last choice, and NoHint moves the focus nowhere.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void CPaccsView::Relabel() {
  if (model_) model_->Relabel();
}

bool CPaccsView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // A click opens the editor once no double click can follow (a later call
  // of this function); its list then drops down at once.
  if (trigger == QAbstractItemView::SelectedClicked) {
    // The flag stays pending across the AllEditTriggers call that the delayed click makes later.
    // Any other trigger, such as Enter, clears it so the list opens closed.
    popupPending_ = true;
  } else if (trigger != QAbstractItemView::AllEditTriggers) {
    popupPending_ = false;
  }
  const bool opened = QTableView::edit(index, trigger, event);
  if (opened && popupPending_) {
    if (auto* combo = qobject_cast<QComboBox*>(indexWidget(index))) {
      popupPending_ = false;
      // The popup is deferred to the event loop so that it shows after edit has returned. Tying
      // the call to the combo drops it if the editor is gone by then.
      QTimer::singleShot(0, combo, &QComboBox::showPopup);
    }
  }
  return opened;
}

void CPaccsView::keyPressEvent(QKeyEvent* event) {
  // Acts only when no editor is open and no modifier is held, so an open combo keeps its own keys.
  if (state() != QAbstractItemView::EditingState && event->modifiers() == Qt::NoModifier) {
    const QModelIndex current = currentIndex();
    // A row without a modifier is left unchanged, but the key press is consumed either way.
    if (event->key() == Qt::Key_Delete && current.isValid() && model_) {
      (void)model_->Clear(current.row());
      event->accept();
      return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && current.isValid() &&
        current.column() != ShortcutListModel::kNameColumn) {
      // Enter on the name column falls through to the base class. On the other columns it opens
      // the editor with EditKeyPressed, which clears popupPending_ so the list stays closed.
      QTableView::edit(current, QAbstractItemView::EditKeyPressed, event);
      event->accept();
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

}  // namespace zy
