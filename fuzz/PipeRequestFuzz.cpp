// Arbitrary messages through the command pipe's request parser. A message
// that parses is written again in its plain form, which must parse back to
// the same request; digit lists split into digit-only elements.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "automation/PipeRequest.h"

namespace {

std::string PlainForm(const zy::PipeRequest& r) {
  switch (r.command) {
    case zy::PipeCommand::kCall:
      return "[CHIAMATA|" + r.argument + "]";
    case zy::PipeCommand::kSaveDirectory:
      return "[SALVAELENCO|" + r.argument + "]";
    case zy::PipeCommand::kSaveCharges:
      return std::string("[SALVADOCUMENTAZIONEADDEBITI|") +
             (r.perExtension ? "INTERNO" : "CODICE") + "|" + r.list + "|" +
             (r.clear ? "CANCELLA" : "NOCANCELLA") + "|" + r.argument + "]";
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto request = zy::ParsePipeRequest(std::span(data, size));
  if (request) {
    if (size == 0 || data[size - 1] != 0 || data[0] != '[') std::abort();
    std::string again = PlainForm(*request);
    again.push_back('\0');
    const auto back = zy::ParsePipeRequest(
        std::span(reinterpret_cast<const uint8_t*>(again.data()), again.size()));
    if (!back || !(*back == *request)) std::abort();
    if (const auto list = zy::SplitDigitList(request->list)) {
      for (const std::string& e : *list) {
        if (e.empty() || e.find_first_not_of("0123456789") != std::string::npos) std::abort();
      }
    }
  }
  return 0;
}
