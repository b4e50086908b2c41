// What the phone's tray icon shows and when it speaks up: the phone's state
// (logged in, ringing, in a call, link lost), whether an incoming call
// deserves a desktop notice (the phone window was not in front when it
// started ringing), and the missed-call mark (a ring that stopped without
// being answered while the window was not in front), which stays until the
// window is shown.
//
// A ring stop and the answer arrive separately: the PBX stops the ring and
// then reports the phone busy. So a stopped ring is settled a moment later
// (the owner's grace timer calls SettleRing): answered when the phone went
// busy or the notice's answer was chosen meanwhile, missed otherwise.
//
// Threading: one owner thread (the phone window's).
#pragma once

#include <cstdint>
#include <string>

#include "phone/DisplayModel.h"

namespace zy {

enum class TrayStatus : uint8_t { kLoggedIn, kRinging, kInCall, kLinkLost };

class TrayState {
 public:
  TrayStatus Status() const;
  bool MissedMark() const { return missed_; }
  // The string id of the status text (the tray's tooltip).
  int StatusTextId() const;

  // A ring started; true when the user should get a desktop notice (the
  // window was not in front).
  [[nodiscard]] bool RingStarted(bool windowActive);
  // The ring stopped; true when a ring is waiting to be settled.
  [[nodiscard]] bool RingStopped();
  // The grace after a ring stop ran out; true when the ring was missed and
  // the mark is now set.
  bool SettleRing();
  // The phone status byte (bit 0 busy).
  void StatusChanged(uint8_t status);
  // The user answered from the notice.
  void Answered() { answered_ = true; }
  // The window was shown or came to the front: the mark goes.
  void WindowShown() { missed_ = false; }
  void LinkLost();
  void LinkRestored() { linkLost_ = false; }

 private:
  bool ringing_ = false;
  bool settling_ = false;
  bool unseen_ = false;    // the ring started while the window was not in front
  bool answered_ = false;  // the ring (or the one settling) was answered
  bool busy_ = false;
  bool linkLost_ = false;
  bool missed_ = false;
};

// The caller as the display shows it: the display's lines below the first,
// trimmed, without blank and menu lines, one a line (Windows-1252).
std::string CallerText(const DisplayModel& display);

}  // namespace zy
