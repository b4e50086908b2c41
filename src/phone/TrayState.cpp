#include "phone/TrayState.h"

#include "base/StringIds.h"

namespace zy {

TrayStatus TrayState::Status() const {
  if (linkLost_) return TrayStatus::kLinkLost;
  if (ringing_) return TrayStatus::kRinging;
  if (busy_) return TrayStatus::kInCall;
  return TrayStatus::kLoggedIn;
}

int TrayState::StatusTextId() const {
  switch (Status()) {
    case TrayStatus::kLinkLost:
      return kStrTrayLinkLost;
    case TrayStatus::kRinging:
      return kStrTrayRinging;
    case TrayStatus::kInCall:
      return kStrTrayInCall;
    case TrayStatus::kLoggedIn:
      break;
  }
  return kStrTrayLoggedIn;
}

bool TrayState::RingStarted(bool windowActive) {
  // A ring that starts again before the last one settled: the last one
  // counts as it stands.
  if (settling_) SettleRing();
  ringing_ = true;
  unseen_ = !windowActive;
  answered_ = false;
  return unseen_;
}

bool TrayState::RingStopped() {
  if (!ringing_) return false;
  ringing_ = false;
  settling_ = true;
  return true;
}

bool TrayState::SettleRing() {
  if (!settling_) return false;
  settling_ = false;
  const bool missed = unseen_ && !answered_;
  unseen_ = false;
  answered_ = false;
  if (missed) missed_ = true;
  return missed;
}

void TrayState::StatusChanged(uint8_t status) {
  const bool busy = (status & 0x01) != 0;
  // Going busy while a ring rings or settles is its answer.
  if (busy && !busy_ && (ringing_ || settling_)) answered_ = true;
  busy_ = busy;
}

void TrayState::LinkLost() {
  linkLost_ = true;
  busy_ = false;
  // A ring cut by the lost link was not answered here.
  if (RingStopped()) SettleRing();
}

std::string CallerText(const DisplayModel& display) {
  std::string out;
  for (int i = 1; i < kDisplayLines; ++i) {
    const std::string& text = display.Line(i).text;
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos || IsMenuLineText(text.substr(first))) continue;
    const auto last = text.find_last_not_of(' ');
    if (!out.empty()) out += '\n';
    out += text.substr(first, last - first + 1);
  }
  return out;
}

}  // namespace zy
