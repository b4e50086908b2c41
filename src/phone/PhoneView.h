// What the phone shows and asks: the small interface between the headless
// Phone and whoever presents it (the phone window, the command-line client,
// tests). Every method has a harmless default except the ones a view cannot
// do without: the display, the lamps and the lost-link question.
//
// Texts are Windows-1252; messages are string ids of the string table.
//
// Threading: every method is called on the phone's owner thread, from inside
// a Phone call (an event, a key, the keep-alive timer). While the phone
// reconnects, AskRetry may be a modal question: the link's work runs on a
// worker meanwhile, and further events wait in the owner's queue or are
// handled from the question's own event loop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/StringTable.h"
#include "link/LinkEvent.h"
#include "phone/DisplayLine.h"
#include "phone/PhoneStream.h"

namespace zy {

class PhoneView {
 public:
  virtual ~PhoneView() = default;

  // --- The display and the keys' lamps
  // A display line as the PBX wrote it.
  virtual void ShowLine(const DisplayLine& line) = 0;
  // The text-entry cursor (command and position as the stream sent them).
  virtual void ShowCursor(uint8_t command, uint8_t position) {
    (void)command;
    (void)position;
  }
  virtual void ShowLamp(PhoneLamp lamp, bool on) = 0;
  // Which function keys (ND, mode, ID, "Uc") may be used now.
  virtual void EnableFunctions(const EnableButtonsAction& states) { (void)states; }
  // The current mode (0..9) and its name for the mode key.
  virtual void ShowMode(int mode, const std::string& name) {
    (void)mode;
    (void)name;
  }
  // The lamp of programmable key `key` (0..1023) reports `state` (0..7).
  virtual void ShowKeyLamp(int key, int state) {
    (void)key;
    (void)state;
  }
  // The PBX's label of programmable key `keyIndex`; nothing clears it.
  virtual void ShowKeyLabel(uint16_t keyIndex, const std::optional<std::string>& label) {
    (void)keyIndex;
    (void)label;
  }
  // The queue of waiting calls changed (a copy of the entry that came or went).
  virtual void QueueChanged(const QueueEvent& event) { (void)event; }
  // The phone status byte changed (bit 0 busy, bit 1 speech path).
  virtual void StatusChanged(uint8_t status) { (void)status; }
  // The busy bit changed, in stream order (an SMS run watches it).
  virtual void BusyChanged(bool busy) { (void)busy; }
  // The status byte became 0 after being non-zero: the end of an SMS run's
  // attempt.
  virtual void PhoneIdle() {}

  // --- Calls
  // A ring sound started / stopped (the audio side plays it).
  virtual void RingStarted(RingSound sound) { (void)sound; }
  virtual void RingStopped() {}
  // Bring the phone to the user's attention (a call rings) / no more need.
  virtual void AttractAttention() {}
  virtual void StopAttention() {}
  // A media command of the PBX was carried out (0 stop, 1 voice, tones).
  virtual void MediaCommand(uint16_t command) { (void)command; }
  // The status line about the call's sound device, by string id ("lost,
  // reconnecting", "moved to the default device"); 0 clears it.
  virtual void ShowAudioStatus(int stringId) { (void)stringId; }

  // --- Messages
  // An error to show, by string id.
  virtual void ShowMessage(int stringId) { (void)stringId; }
  // An error text to show (Windows-1252), already in the user's language.
  virtual void ShowText(const std::string& text) { (void)text; }
  // The language of the texts the phone makes for ShowText.
  virtual Language MessageLanguage() const { return Language::Italian; }

  // --- The link
  // The link failed: the view steps aside (the window minimises and
  // disables itself) while the phone asks and reconnects.
  virtual void LinkLost() {}
  // Whether to try again after the link failure `stringId` / `code`; false
  // ends the phone.
  virtual bool AskRetry(int stringId, int64_t code) = 0;
  // The session is up again after a lost link.
  virtual void LinkRestored() {}
  // The phone cannot go on: the user gave up or the reconnection failed (the
  // reason has been shown). The view closes.
  virtual void PhoneEnded() {}
};

}  // namespace zy
