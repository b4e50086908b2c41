// Template substitution: values of any bytes go into the request path
// encoded (only unreserved bytes and "%XX" in them), and decoding each
// value's place gives the value back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hotel/WifiRequests.h"

namespace {

bool Unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '%';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Three values split at the first two 0xFF bytes; the rest is a template.
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t a = in.find('\xFF');
  const size_t b = a == in.npos ? in.npos : in.find('\xFF', a + 1);
  const std::string_view v1 = in.substr(0, a);
  const std::string_view v2 = a == in.npos ? std::string_view() : in.substr(a + 1, b - a - 1);
  const std::string_view rest = b == in.npos ? std::string_view() : in.substr(b + 1);

  // Each value between fixed markers: decoding the piece gives it back.
  const std::string path = zy::SubstituteTemplate("/x?a=$1$&b=$2$&c=$1$", {v1, v2});
  const size_t pa = path.find("a=") + 2;
  const size_t pb = path.find("&b=");
  const size_t pc = path.find("&c=");
  if (pb == path.npos || pc == path.npos) __builtin_trap();
  const std::string_view e1(path.data() + pa, pb - pa);
  const std::string_view e2(path.data() + pb + 3, pc - pb - 3);
  for (char c : e1) {
    if (!Unreserved(c)) __builtin_trap();
  }
  for (char c : e2) {
    if (!Unreserved(c)) __builtin_trap();
  }
  if (zy::PercentDecode(e1) != v1 || zy::PercentDecode(e2) != v2) __builtin_trap();
  if (path.substr(pc + 3) != e1) __builtin_trap();

  // Any template: values bring no "$" of their own, so the result never
  // holds more "$" than the template.
  const std::string any = zy::SubstituteTemplate(rest, {v1, v2});
  size_t dollarsIn = 0;
  size_t dollarsOut = 0;
  for (char c : rest) dollarsIn += c == '$';
  for (char c : any) dollarsOut += c == '$';
  if (dollarsOut > dollarsIn) __builtin_trap();
  return 0;
}
