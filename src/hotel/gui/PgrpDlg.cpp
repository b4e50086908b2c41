/*
 * Builds the groups dialog. The constructor lays out a read-only, single-selection table over a
 * GroupTableModel, and Load fills it once from the link and the description files. A context menu
 * on the table acts on the selected group: eventFilter catches the mouse, the menu key and
 * Shift+F10, BuildMenu tags each action with its id, and Run dispatches on that id. Commands that
 * show a message or a dialog hold a ModalScope on context_.modalOpen for as long as it is open.
 */
#include "hotel/gui/PgrpDlg.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "base/StringIds.h"
#include "base/gui/BusyCursor.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "hotel/GroupFile.h"
#include "hotel/gui/GroupTableModel.h"
#include "hotel/gui/SetAlarm.h"
#include "link/LinkClient.h"
#include "model/ExtInfo.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

// Looks up a string-table entry in the current UI language.
QString Loaded(int id) { return ui::UiLanguage::Instance().Text(id); }

// Raises the window's flag for the lifetime of a dialog.
class ModalScope {
 public:
  // exchange raises the flag and keeps the previous value in one step, so scopes can nest.
  explicit ModalScope(std::atomic<bool>& flag) : flag_(flag), was_(flag.exchange(true)) {}
  // Restores the earlier value instead of clearing it. For example, an inner scope restores true
  // and the outer scope then restores false.
  ~ModalScope() { flag_ = was_; }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  std::atomic<bool>& flag_;
  bool was_;
};

}  // namespace

CPgrpDlg::CPgrpDlg(GroupPanelContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("Pgrp"));
  setSizeGripEnabled(true);
  model_ = new GroupTableModel(this);
  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("groups"));
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setTabKeyNavigation(false);
  table_->setWordWrap(false);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setContextMenuPolicy(Qt::DefaultContextMenu);
  // The dialog filters the table's events, so the context-menu and key handling live in
  // eventFilter and not in a table subclass.
  table_->installEventFilter(this);
  // Dialog units: a quarter of the average character width across.
  const int unit = std::max(1, table_->fontMetrics().averageCharWidth());
  for (int c = 0; c < GroupTableModel::kColumns; ++c) {
    // For example, an average character width of 8 px gives columns of 50*8/4 = 100, 140*8/4 = 280
    // and 120*8/4 = 240 px.
    table_->setColumnWidth(c, GroupTableModel::kColumnUnits[c] * unit / 4);
  }
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("close"));
  // Close rejects the dialog, so exec returns Rejected.
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addLayout(buttons);
  resize(640, 360);
  // The texts are set in Relabel so that a language change can apply them again.
  Relabel();
}

CPgrpDlg::~CPgrpDlg() = default;

bool CPgrpDlg::Load() {
  GroupLoad load;
  {
    // The busy cursor lasts only for the reads, so it is gone before any error box appears.
    const ui::BusyCursor busy;
    const std::vector<CExtEntry> all = context_.extensions.Snapshot();
    // The folder is copied into the callback, so the callback does not read context_ while the
    // groups load.
    const std::filesystem::path folder = context_.folder;
    load = LoadGroups(context_.link, all, [folder](uint32_t group) -> std::optional<std::string> {
      // Group numbers above the int range get no description instead of turning negative in the
      // cast below.
      if (group > 0x7FFFFFFFu) return std::nullopt;
      return ReadGroupDescription(folder, static_cast<int>(group));
    });
  }
  if (!load.ok) {
    // The flag stays raised while the error box is open. Returning false tells the caller not to
    // show the panel.
    const ModalScope modal(context_.modalOpen);
    ui::ShowError(parentWidget(), Loaded(kStrCannotLoadLists));
    return false;
  }
  model_->SetGroups(load.groups);
  // The first row is selected so that the keyboard menu has a group to act on straight away.
  if (model_->rowCount() > 0) table_->selectRow(0);
  return true;
}

QString CPgrpDlg::Text(int id) {
  switch (id) {
    case kMenuGroupCheckOut:
      return tr("Check out");
    case kMenuGroupAlarm:
      return tr("Imposta sveglia");
    case kMenuGroupCharges:
      return tr("Addebiti");
    default:
      return {};
  }
}

// Takes the first selected row, which is the only one under single selection. The pointer refers
// into the model's storage, and the next SetGroups makes it invalid.
const CGroup* CPgrpDlg::SelectedGroup() const {
  const QModelIndexList rows = table_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return nullptr;
  return model_->Group(rows.first().row());
}

std::unique_ptr<QMenu> CPgrpDlg::BuildMenu() {
  // Without a selected group there is no menu, and OpenMenu then does nothing.
  if (!SelectedGroup()) return nullptr;
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName(QStringLiteral("Grp menu"));
  menu->setAccessibleName(tr("Menu gruppo"));
  std::vector<int> ids = {kMenuGroupCheckOut, kMenuGroupAlarm};
  // "Addebiti" is offered when either the Pro bit or the hotel bit is set in the edition.
  if ((context_.edition & (kEditionPro | kEditionHotel)) != 0) ids.push_back(kMenuGroupCharges);
  for (int id : ids) {
    QAction* a = menu->addAction(Text(id));
    // The id stored on the action is the value OpenMenu passes to Run.
    a->setData(id);
  }
  return menu;
}

void CPgrpDlg::OpenMenu(const QPoint& globalPos) {
  auto menu = BuildMenu();
  if (!menu) return;
  // exec blocks until the user chooses or dismisses the menu. Dismissing it returns null and runs
  // nothing.
  if (QAction* chosen = menu->exec(globalPos)) Run(chosen->data().toInt());
}

void CPgrpDlg::Run(int id) {
  const CGroup* selected = SelectedGroup();
  // A group with no members gets no command at all.
  if (!selected || selected->members.empty()) return;
  // A copy, so the command works on its own value and not on a pointer into the model.
  const CGroup group = *selected;
  switch (id) {
    case kMenuGroupCheckOut: {
      GroupCheckOutHooks hooks;
      hooks.refill = context_.refill;
      // The extension numbers of the members passed in are joined with ", " into the check-out
      // failure message.
      hooks.failed = [this](std::span<const CGroupMember> members) {
        QStringList names;
        for (const CGroupMember& m : members) names << FromCp1252(m.extension.number);
        const ModalScope modal(context_.modalOpen);
        ui::ShowError(this, Loaded(kStrGroupCheckOutFailed).arg(names.join(QStringLiteral(", "))));
      };
      // Without a charges callback, check-out simply shows no charges.
      hooks.showCharges = [this](std::span<const uint16_t> ids) {
        if (!context_.showCharges) return;
        const ModalScope modal(context_.modalOpen);
        context_.showCharges(ids);
      };
      (void)CheckOutGroup(context_.link, group, hooks);
      break;
    }
    case kMenuGroupAlarm: {
      // The caller's alarm dialog receives the members' extension entries. Otherwise
      // OpenAlarmDialog receives their ids.
      if (context_.setAlarm) {
        std::vector<CExtEntry> members;
        for (const CGroupMember& m : group.members) members.push_back(m.extension);
        const ModalScope modal(context_.modalOpen);
        context_.setAlarm(members);
      } else {
        // The dialog raises the flag itself.
        (void)OpenAlarmDialog(context_.link, context_.extensions, GroupMemberIds(group),
                              context_.modalOpen, this);
      }
      break;
    }
    case kMenuGroupCharges: {
      // The edition and the callback are checked again because Run is public and can receive an id
      // that the menu did not offer.
      if ((context_.edition & (kEditionPro | kEditionHotel)) == 0 || !context_.showCharges) return;
      const std::vector<uint16_t> ids = GroupMemberIds(group);
      const ModalScope modal(context_.modalOpen);
      context_.showCharges(ids);
      break;
    }
    default:
      break;
  }
}

bool CPgrpDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_) {
    if (event->type() == QEvent::ContextMenu) {
      // A menu opened from the keyboard (reason other than Mouse) appears at the centre of the
      // current cell. A mouse menu appears at the pointer, and the row under the pointer is
      // selected first so that the command acts on the row that was clicked.
      auto* menu = static_cast<QContextMenuEvent*>(event);
      QPoint at = menu->globalPos();
      if (menu->reason() != QContextMenuEvent::Mouse) {
        at = table_->viewport()->mapToGlobal(table_->visualRect(table_->currentIndex()).center());
      } else if (const QModelIndex row = table_->indexAt(table_->viewport()->mapFromGlobal(at));
                 row.isValid()) {
        table_->selectRow(row.row());
      }
      OpenMenu(at);
      // Returning true keeps the table from handling the event itself.
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Shift+F10 counts only with Shift alone held. The menu key counts with any modifiers.
      if ((key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) ||
          key->key() == Qt::Key_Menu) {
        OpenMenu(
            table_->viewport()->mapToGlobal(table_->visualRect(table_->currentIndex()).center()));
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CPgrpDlg::Relabel() {
  const QString title = tr("Gestione gruppi");
  setWindowTitle(title);
  setAccessibleName(title);
  table_->setAccessibleName(tr("Gruppi"));
  table_->setAccessibleDescription(
      tr("Un gruppo per riga con descrizione e appartenenti; il tasto menu o Maiusc+F10 apre il "
         "menu del gruppo"));
  close_->setText(tr("Chiudi"));
  close_->setAccessibleName(tr("Chiudi"));
  // Tells the views that the header texts changed, so they fetch them again through headerData and
  // Header in the new language.
  model_->headerDataChanged(Qt::Horizontal, 0, GroupTableModel::kColumns - 1);
}

void CPgrpDlg::changeEvent(QEvent* event) {
  // Relabels before the base handler passes the event on.
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

}  // namespace zy
