// The room and extension menus of the programmable keys panel as Qt menus,
// and what each command does: check-in and group (the dialog, the key list
// refilled after a check-in), check-out (the rooms' charge panel, then
// their WiFi credentials deleted), room ready, the room status panel, the
// wake-up alarm dialog, the charge panel and the charge assignment dialog.
// The keys panel hands over its selection; the refill of its key list comes
// back through a callback.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "hotel/RoomGroupForm.h"
#include "hotel/RoomMenu.h"
#include "hotel/RoomText.h"

class QMenu;
class QPoint;
class QWidget;

namespace zy {

class CAuxchInfo;
class CChargeInfo;
class CExtInfo;
class CRoomInfo;
class LinkClient;

struct RoomMenuServices {
  LinkClient& link;
  CRoomInfo& rooms;
  CChargeInfo& charges;
  const CExtInfo& extensions;
  // The phone window's flag: raised while a dialog of these commands is
  // open.
  std::atomic<bool>& modalOpen;
  // The key list takes the new lamp states, keeping lamps and labels.
  std::function<void()> refill;
  // The charge panel of the extensions, per extension and without
  // clearing; returns when it closes.
  std::function<void(std::span<const uint16_t>)> showCharges;
  // The auxiliary charge table of the charge assignment; null: the command
  // does nothing.
  CAuxchInfo* auxCharges = nullptr;
  // Check-in and group: the dialog's services (description files, charge
  // table, gateway) and the plans offered now; empty: no files, no WiFi.
  std::function<RoomGroupServices()> groupServices = {};
  std::function<std::vector<WifiPlanOffer>()> wifiPlans = {};
  // The room status panel's plan column: reloads the auxiliary charge table
  // and gives its descriptions by code; empty: the column stays empty.
  std::function<PlanDescription()> planDescriptions = {};
};

class RoomMenuRunner {
  Q_DECLARE_TR_FUNCTIONS(RoomMenuRunner)

 public:
  // The text of a command id in the current language.
  static QString Text(int id);
  // The menu of the items (separators, check marks); each action's data is
  // its id.
  static std::unique_ptr<QMenu> Build(const std::vector<RoomMenuItem>& items, QWidget* parent);
  // Shows the menu for the selection at `where` (global) and runs the
  // chosen command; nothing when the selection has no menu.
  static void Exec(std::span<const RoomMenuKey> selection, const RoomMenuContext& context,
                   const QPoint& where, QWidget* parent, RoomMenuServices& services);
  // Runs one command for the extensions `ids`.
  static void Run(int id, const std::vector<uint16_t>& ids, QWidget* parent,
                  RoomMenuServices& services);
};

}  // namespace zy
