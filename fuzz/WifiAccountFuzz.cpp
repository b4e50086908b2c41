// Add-account answers of the hotspot gateway: a password is only taken from
// a successful answer, is never empty, holds no line end or NUL, and is the
// text right after "passwords = ".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hotel/WifiRequests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const auto password = zy::ParseAccountPassword(answer);
  if (!password) return 0;
  if (!zy::AnswerOk(answer) || password->empty()) __builtin_trap();
  if (password->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    __builtin_trap();
  }
  if (answer.find("passwords = " + *password) == answer.npos) __builtin_trap();
  (void)zy::CredentialsFit("101", *password, 90);
  return 0;
}
