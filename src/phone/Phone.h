// Phone: the telephone without its face. It takes the link's events (display
// and status streams, media commands, dial requests, a lost link), turns them
// into what the view shows and what the audio side does, sends the user's
// keys by the tone-or-key rule, keeps the link alive and rebuilds the session
// after a lost link. The phone window and the command-line client both run
// one; neither has telephony of its own.
//
// The tone-or-key rule: a keypad digit goes to the call's RTP session as a
// telephone event while one runs, and to the PBX as a key code otherwise.
//
// The sound device of a call that is lost and reconnecting (or moved to the
// default device) shows as a status line of the view, cleared when sound is
// back or the call ends; after five seconds lost, message 332 once. The
// audio engine's worker wakes the phone through the events queue.
//
// Threading: one owner thread (the window thread for the phone window, the
// main thread for the command-line client) calls every method. The link's
// events reach the owner through its LinkEventSink queue and are handed in
// with Handle. Nothing here blocks the owner on the PBX: the mode name read
// after a status record comes from the data-memory cache, or a worker reads
// it and its answer arrives as an event like the others; the reconnection
// after a lost link runs on the session worker, whose retry questions and
// end arrive as events too (OwnerCallEvent) and are answered by the view on
// the owner thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/LinkClient.h"
#include "link/LinkEventSink.h"
#include "phone/BackgroundReader.h"
#include "phone/DisplayModel.h"
#include "phone/FirstLogin.h"
#include "phone/PhoneAudio.h"
#include "phone/PhoneKeys.h"
#include "phone/PhoneStream.h"
#include "phone/PhoneView.h"
#include "phone/SessionWorker.h"

namespace zy {

// Where a number to dial comes from: the command-line parameter of this
// copy (key '0' goes first whatever its length), or another program (a
// second copy, the PBX's dial request: '0' first only for more than five
// characters).
enum class DialOrigin { CommandLine, Forwarded };

// What the phone works with; all of it outlives the phone.
struct PhoneParts {
  LinkClient& link;
  AppSession& session;
  // The owner's queue of link events: answers of background reads go there.
  LinkEventSink& events;
  // The sound side; null runs the phone without audio.
  PhoneAudio* audio = nullptr;
};

// The control id (PhoneControls.h) of the key that carries a lamp.
int LampControlId(PhoneLamp lamp);

class Phone {
 public:
  // The keep-alive timer's period: the owner calls KeepAliveTimer this often.
  static constexpr int kKeepAliveMs = 5000;

  Phone(PhoneParts parts, PhoneView& view);
  ~Phone();
  Phone(const Phone&) = delete;
  Phone& operator=(const Phone&) = delete;

  // After the login: the function keys' first state, key 'p' (the PBX
  // rewrites display and lamps) and a keep-alive due at the first tick.
  // False when 'p' could not be sent (the link's failure tells why).
  [[nodiscard]] bool Start();
  // The phone is closing: no keep-alive, no reaction to a lost link.
  void Stop();
  // One event of the link (or an answer of a background read).
  void Handle(LinkEvent event);
  // The owner's timer, every kKeepAliveMs: a keep-alive when the PBX polled.
  void KeepAliveTimer();

  // --- The user's keys
  // Sends one key code; false when it could not be sent (the receive thread
  // reports the lost link).
  bool SendKey(uint16_t code);
  void SendKeys(const std::vector<uint16_t>& keys);
  // A key of the phone's face by control id (PhoneControls.h): the keypad
  // by the tone-or-key rule, the call and arrow keys as their key codes.
  // False for controls that send no key (menus, caption buttons).
  bool PressControl(int controlId);
  // A keypad digit ('0'..'9', '*', '#'), by the tone-or-key rule.
  void PressKeypad(char32_t ch);
  // A character typed on the PC keyboard: text-entry keys with a cursor on
  // the display, else dialled digits; true when it was sent.
  bool TypeCharacter(char32_t ch);
  // A click on a menu line of the display (its digit).
  void PressMenuLine(int digit);
  // A service function chosen in a menu; nothing when there is none.
  void SendFunction(std::optional<uint16_t> function);
  void Dial(std::string_view number, DialOrigin origin);

  // --- What the phone knows
  uint8_t PhoneStatus() const { return stream_.PhoneStatus(); }
  // The same status byte for any thread (the command pipe reads the busy
  // bit): published after every change.
  uint8_t SharedStatus() const { return sharedStatus_.load(); }
  PhoneLayout Layout() const { return stream_.Layout(); }
  std::optional<int> Mode() const { return stream_.Mode(); }
  const std::string& ModeName() const { return modeName_; }
  bool LampOn(PhoneLamp lamp) const { return lamps_[static_cast<size_t>(lamp)]; }
  const EnableButtonsAction& FunctionStates() const { return functions_; }
  const DisplayModel& Display() const { return display_; }
  bool KeepAliveRunning() const { return keepAliveOn_; }
  // A lost link is being handled.
  bool Reconnecting() const { return reconnecting_; }

  LinkClient& Link() { return link_; }
  AppSession& Session() { return session_; }
  PhoneAudio* Audio() { return audio_; }

 private:
  void Apply(const PhoneActions& actions);
  void OnMode(const ModeAction& mode);
  void OnModeName(const ParameterReadEvent& answer);
  void OnMedia(uint16_t command);
  // Shows the sound device's status line when it changed, and message 332
  // once when the device stays lost.
  void UpdateAudioStatus();
  void OnLinkError(int stringId, int64_t code);
  // The end of the session worker's reconnection.
  void Reconnected(const ReconnectResult& result);
  void SendPress(const KeyPress& press);

  LinkClient& link_;
  AppSession& session_;
  PhoneAudio* audio_;
  PhoneView& view_;
  PhoneStream stream_;
  DisplayModel display_;
  std::array<bool, 7> lamps_{};
  EnableButtonsAction functions_{};
  std::string modeName_;
  std::atomic<uint8_t> sharedStatus_{0};
  // The mode whose name a background read is fetching.
  std::optional<ModeAction> modeWanted_;
  int audioStatusText_ = 0;  // the status line shown now (string id)
  bool keepAliveOn_ = false;
  bool reconnecting_ = false;
  bool stopped_ = false;
  BackgroundReader reader_;  // last: the workers stop before the rest goes
  SessionWorker reconnection_;
};

}  // namespace zy
