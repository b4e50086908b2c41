// The room and extension menus of the programmable keys panel as Qt menus,
// and what each command does: check-out (the rooms' charge panel, then
// their WiFi credentials deleted), room ready, the room status panel, the
// wake-up alarm dialog and the charge panel. The keys panel hands over its selection; the refill of
// its key list comes back through a callback.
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

#include "hotel/RoomMenu.h"

class QMenu;
class QPoint;
class QWidget;

namespace zy {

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
