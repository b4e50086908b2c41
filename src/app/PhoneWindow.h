// The seam between the application object and the window that runs after
// the login: the phone window (CDalmoDlg). The program makes it through a
// factory, which tests may replace.
//
// Threading: window thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/SettingsStore.h"
#include "history/CallHandlerDb.h"
#include "history/CallInfo.h"
#include "link/LinkClient.h"
#include "phone/FirstLogin.h"
#include "phone/Phone.h"

class QWidget;

namespace zy {

class CAuxchInfo;
class CChargeData;
class CChargeInfo;
class CRoomInfo;
class CQueueInfo;
class CMsgInfo;
class ActiveShortcuts;
class PhoneAudio;
struct Directories;
struct ProgrammableKeys;
class WifiGateway;
namespace ui {
class UiLinkEventSink;
}

class PhoneWindow {
 public:
  virtual ~PhoneWindow() = default;
  // The top-level window; the program ends when it closes.
  virtual QWidget* Widget() = 0;
  // Whether the window dials numbers handed to the program (its parameter,
  // or forwarded by a second copy). Numbers wait until a window that can
  // dial exists.
  virtual bool CanDial() const = 0;
  virtual void Dial(const std::string& number, DialOrigin origin) = 0;
  // The phone status byte the PBX last wrote (bit 0 busy, bit 1 speech
  // path); 0 at start and after a lost link.
  virtual uint8_t PhoneStatus() const = 0;
};

// What the window needs from the program.
struct PhoneWindowContext {
  SettingsStore& store;
  LinkClient& link;
  AppSession& session;
  // The link's events reach the window through the handler it sets here.
  ui::UiLinkEventSink& sink;
  // The sound side; null runs the phone without audio.
  PhoneAudio* audio = nullptr;
  // The system and private directories the panels show; null: no panels.
  Directories* directories = nullptr;
  // The call handler's database, for the heartbeat's timer; null or
  // inactive: no timer.
  CallHandlerDb* callHandler = nullptr;
  // The call list the calls panel shows; null: no panel.
  CCallInfo* calls = nullptr;
  // The charge records and the tariff state the charge views use; null:
  // no charge views.
  CChargeInfo* chargeInfo = nullptr;
  const CChargeData* charging = nullptr;
  // The room event list the room status panel shows; null: no panel.
  CRoomInfo* roomInfo = nullptr;
  // The programmable keys the keys panel shows; null: no panel.
  ProgrammableKeys* keys = nullptr;
  // The PBX's auxiliary charge table the charge assignment reads; null: no
  // charge assignment.
  CAuxchInfo* auxCharges = nullptr;
  // The WiFi service of the hotspot gateway (state, plans, accounts); null:
  // no WiFi.
  WifiGateway* wifi = nullptr;
  // The queue of waiting calls the queue panel shows; null: no panel.
  CQueueInfo* queue = nullptr;
  // The own text messages the messages panel shows; null: no panel.
  CMsgInfo* messages = nullptr;
  // The application's active keyboard shortcuts (read at start, replaced by
  // the keyboard configuration's "Applica"); null: no shortcuts and no
  // keyboard configuration.
  ActiveShortcuts* shortcuts = nullptr;
  // The folder of the per-extension files (the shortcut file); empty: the
  // working folder.
  std::filesystem::path dataFolder = {};
};

using PhoneWindowFactory = std::function<std::unique_ptr<PhoneWindow>(PhoneWindowContext&)>;

}  // namespace zy
