/*
 * Splits an SMS payload into a NUL-terminated number and text, tests a number against a plan's
 * refused prefixes (empty prefixes never match), and formats a message as NUMBER|taken|TEXT or
 * NUMBER|refused|TEXT.
 */
#include "pbxsim/Sms.h"

#include <algorithm>

namespace pbxsim {

SmsMessage ParseSmsPayload(uint16_t sender, const std::vector<uint8_t>& payload) {
  SmsMessage sms;
  sms.sender = sender;
  auto nul = std::find(payload.begin(), payload.end(), uint8_t{0});
  sms.number.assign(payload.begin(), nul);
  // With no NUL the whole payload is the number and the text stays empty; otherwise the text stops
  // at a second NUL or at the payload's end.
  if (nul != payload.end()) {
    auto textEnd = std::find(nul + 1, payload.end(), uint8_t{0});
    sms.text.assign(nul + 1, textEnd);
  }
  return sms;
}

bool RefusedNumber(const SmsPlan& plan, const std::string& number) {
  return std::any_of(plan.refusedPrefixes.begin(), plan.refusedPrefixes.end(),
                     [&](const std::string& p) { return !p.empty() && number.starts_with(p); });
}

std::string SmsLine(const SmsMessage& sms) {
  return sms.number + (sms.taken ? "|taken|" : "|refused|") + sms.text;
}

}  // namespace pbxsim
