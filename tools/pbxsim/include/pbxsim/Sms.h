// SMS of a simulated PBX: every 0xFE26 the phone sends lands in the outbox.
// The PBX takes an SMS by making the phone busy for the plan's busy time and
// then idle again; an SMS whose number starts with a refused prefix, or one
// that arrives while the phone is not idle, is never taken (the phone stays
// as it is).
//
// Threading: plain values and pure functions.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace pbxsim {

namespace code {
inline constexpr uint16_t kSendSms = 0xFE26;
}  // namespace code

struct SmsPlan {
  std::chrono::milliseconds busy{2000};  // how long the phone is busy with an SMS
  std::vector<std::string> refusedPrefixes;
};

struct SmsMessage {
  uint16_t sender = 0;  // the subject: the sending extension's id
  std::string number;
  std::string text;
  bool taken = false;  // the PBX made the phone busy with it
  std::chrono::system_clock::time_point at{};
};

// Number and text from a 0xFE26 payload (each up to its NUL or the end).
SmsMessage ParseSmsPayload(uint16_t sender, const std::vector<uint8_t>& payload);
bool RefusedNumber(const SmsPlan& plan, const std::string& number);
// "NUMBER|taken|TEXT" or "NUMBER|refused|TEXT": one line of the `sms`
// command and of the SMS log.
std::string SmsLine(const SmsMessage& sms);

}  // namespace pbxsim
