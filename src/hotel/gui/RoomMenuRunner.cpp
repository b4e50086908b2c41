/*
 * Turns a selection of rooms or extensions into a popup menu and runs the chosen command. Exec
 * asks BuildRoomMenu for the items, Build makes the QMenu with each id as its action data, and Run
 * dispatches on the chosen id over the ids of the selected extensions. RoomCommandHooks carry the
 * refresh, the failure message and the charge display. Room status and charges first check the
 * charge-service bit on the PBX, and messages and dialogs run under a ModalScope on
 * services.modalOpen.
 */
#include "hotel/gui/RoomMenuRunner.h"

#include <QAction>
#include <QMenu>

#include "base/SettingsStore.h"
#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "hotel/RoomCommands.h"
#include "hotel/gui/ProomDlg.h"
#include "hotel/gui/SetAlarm.h"
#include "link/DataMemCache.h"
#include "link/LinkClient.h"
#include "phone/Session.h"

namespace zy {

namespace {

constexpr uint32_t kOptionChargeService = 0x400;

QString Loaded(int id) { return ui::UiLanguage::Instance().Text(id); }

// Raises the window's flag for the lifetime of a dialog.
class ModalScope {
 public:
  // exchange raises the flag and keeps the previous value, so nested scopes restore it correctly.
  explicit ModalScope(std::atomic<bool>& flag) : flag_(flag), was_(flag.exchange(true)) {}
  ~ModalScope() { flag_ = was_; }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  std::atomic<bool>& flag_;
  bool was_;
};

// Bit 0x400 of the system options as the PBX has it now; message 323 when
// it is clear.
bool ServiceActive(RoomMenuServices& s, QWidget* parent) {
  // The parameter is read from the PBX each time, and a failed read counts as the service not
  // being active.
  const auto word = s.link.ReadParameter(kSystemOwner, kParamSystemOptions);
  // The parameter's text is parsed as a hex number before the bit is tested.
  if (word && (ParseHexNumber(ParameterText(*word)) & kOptionChargeService) != 0) return true;
  const ModalScope modal(s.modalOpen);
  ui::ShowError(parent, Loaded(kStrServiceNotActive));
  return false;
}

void ShowCharges(RoomMenuServices& s, std::span<const uint16_t> ids) {
  if (s.showCharges) s.showCharges(ids);
}

}  // namespace

QString RoomMenuRunner::Text(int id) {
  switch (id) {
    case kMenuRoomCheckIn:
      return tr("Check in");
    case kMenuRoomCheckOut:
      return tr("Check out");
    case kMenuRoomReady:
      return tr("Camera pronta");
    case kMenuRoomGroup:
    case kMenuExtGroup:
      return tr("Gruppo");
    case kMenuRoomAssignCharge:
    case kMenuExtAssignCharge:
      return tr("Assegna addebito");
    case kMenuRoomAlarm:
    case kMenuExtAlarm:
      return tr("Imposta sveglia");
    case kMenuRoomStatus:
      return tr("Stato camera");
    case kMenuRoomCharges:
    case kMenuExtCharges:
      return tr("Addebiti");
    default:
      return {};
  }
}

std::unique_ptr<QMenu> RoomMenuRunner::Build(const std::vector<RoomMenuItem>& items,
                                             QWidget* parent) {
  auto menu = std::make_unique<QMenu>(parent);
  menu->setAccessibleName(tr("Menu camere"));
  for (const RoomMenuItem& item : items) {
    // A separator item becomes a menu separator and not an action.
    if (item.id == kMenuSeparator) {
      menu->addSeparator();
      continue;
    }
    QAction* a = menu->addAction(Text(item.id));
    a->setData(item.id);
    // Only items marked as checked become checkable, so every other item shows no check box.
    a->setCheckable(item.checked);
    a->setChecked(item.checked);
  }
  return menu;
}

void RoomMenuRunner::Exec(std::span<const RoomMenuKey> selection, const RoomMenuContext& context,
                          const QPoint& where, QWidget* parent, RoomMenuServices& services) {
  const std::vector<RoomMenuItem> items = BuildRoomMenu(selection, context);
  if (items.empty()) return;
  // The extension ids are taken before the menu runs, and Run acts on these ids.
  const std::vector<uint16_t> ids = SelectedExtensionIds(selection);
  auto menu = Build(items, parent);
  QAction* chosen = menu->exec(where);
  if (chosen) Run(chosen->data().toInt(), ids, parent, services);
}

void RoomMenuRunner::Run(int id, const std::vector<uint16_t>& ids, QWidget* parent,
                         RoomMenuServices& services) {
  // Nothing runs for an empty id list.
  if (ids.empty()) return;
  RoomCommandHooks hooks;
  hooks.refill = services.refill;
  // Every command failure shows the same list-loading error, whichever ids failed.
  hooks.failed = [&](std::span<const uint16_t>) {
    const ModalScope modal(services.modalOpen);
    ui::ShowError(parent, Loaded(kStrCannotLoadLists));
  };
  switch (id) {
    case kMenuRoomCheckOut: {
      hooks.showCharges = [&](std::span<const uint16_t> done) {
        const ModalScope modal(services.modalOpen);
        ShowCharges(services, done);
      };
      (void)CheckOutRooms(services.link, ids, hooks);
      break;
    }
    case kMenuRoomReady:
      (void)MakeRoomsReady(services.link, ids, hooks);
      break;
    case kMenuRoomStatus: {
      if (!ServiceActive(services, parent)) return;
      // The flag stays raised for the whole panel, including any error box shown by Load.
      const ModalScope modal(services.modalOpen);
      // The panel gets an empty plan description and a clear flag of false, so the status is only
      // read.
      CProomDlg panel({services.link, services.rooms, services.charges, services.extensions, {}},
                      ids, false, parent);
      // The panel is shown only if Load succeeds, because a failed Load has already shown its
      // message.
      if (panel.Load()) panel.exec();
      break;
    }
    case kMenuRoomCharges:
    case kMenuExtCharges: {
      if (!ServiceActive(services, parent)) return;
      const ModalScope modal(services.modalOpen);
      // The flag stays raised while the charges callback runs.
      ShowCharges(services, ids);
      break;
    }
    case kMenuRoomAlarm:
    case kMenuExtAlarm:
      (void)OpenAlarmDialog(services.link, services.extensions, ids, services.modalOpen, parent);
      break;
    default:
      // Check-in, group and charge assignment have no dialog yet and are
      // never offered.
      break;
  }
}

}  // namespace zy
