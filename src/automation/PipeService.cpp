/*
 * Carries out parsed pipe requests against the link and the directory, and logs the pipe's
 * traffic. Serve parses a message, Execute dispatches it to Call, SaveDirectory or SaveCharges,
 * and the reply text becomes a NUL-terminated message; the traffic and error callbacks each append
 * one entry to the log. The setters and the server's thread share the log path and three callbacks
 * under one mutex; SaveCharges and AppendLog copy what they need under the lock and then work
 * without it.
 */
#include "automation/PipeService.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "accounting/ChargeData.h"
#include "accounting/ChargeDocumentation.h"
#include "accounting/ChargeInfo.h"
#include "base/DebugTrace.h"
#include "directory/DirectoryCopy.h"
#include "directory/DirectoryCsv.h"
#include "link/FrameBuilders.h"
#include "link/LinkClient.h"
#include "model/ExtInfo.h"
#include "phone/PanelMenu.h"
#include "phone/PhoneStream.h"
#include "phone/Session.h"

namespace zy {

namespace {

// Shows the wait cursor for as long as it lives.
class WaitCursor {
 public:
  // With a null function the guard does nothing; otherwise the cursor is shown on construction and
  // ended on destruction, so every return path of its scope ends it.
  explicit WaitCursor(std::function<void(bool)> show) : show_(std::move(show)) {
    if (show_) show_(true);
  }
  ~WaitCursor() {
    if (show_) show_(false);
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  std::function<void(bool)> show_;
};

}  // namespace

PipeSettings ReadPipeSettings(const SettingsStore& store) {
  PipeSettings settings;
  std::string value;
  // Only the exact value "1" enables; a missing setting or any other value leaves it off.
  settings.run = ReadSetting(store, kSettingCheckPipe, value) && value == "1";
  value.clear();
  settings.log = ReadSetting(store, kSettingCheckPipeLog, value) && value == "1";
  return settings;
}

ChargeDocumentFn MakeChargeDocumentation(LinkClient& link, CChargeInfo& info,
                                         const CExtInfo& extensions, const CChargeData& charging) {
  // The lambda captures all four objects by reference, so they must outlive the returned function.
  return [&link, &info, &extensions, &charging](bool perExtension,
                                                const std::vector<uint16_t>& items, bool clear,
                                                const std::string& file) {
    const ChargeMode mode = perExtension ? ChargeMode::kPerExtension : ChargeMode::kPerAccountCode;
    switch (SaveChargeDocumentation(link, info, mode, items, clear, file, extensions,
                                    charging.MaskLength())) {
      case ChargeFileResult::kOk:
        return ChargeDocResult::kOk;
      case ChargeFileResult::kCannotOpen:
        return ChargeDocResult::kCannotOpen;
      // A failed request to the PBX is reported as missing data.
      case ChargeFileResult::kRequestFailed:
        return ChargeDocResult::kNoData;
      case ChargeFileResult::kWriteFailed:
        return ChargeDocResult::kWriteFailed;
    }
    // Reached only for a value outside the listed results.
    return ChargeDocResult::kWriteFailed;
  };
}

std::string LogBytesEntry(std::string_view heading, std::span<const uint8_t> bytes) {
  // Example: heading "Ricevuti" and bytes 5B 4F give "\nRicevuti 2 caratteri 5b 4f"; the buffer
  // holds one space, two hex digits and the terminator.
  std::string out = "\n" + std::string(heading) + " " + std::to_string(bytes.size()) + " caratteri";
  char hex[4];
  for (const uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, " %02x", b);
    out += hex;
  }
  return out;
}

std::string LogErrorEntry(int error) {
  char line[64];
  // The error passes through unsigned so it prints as eight zero-padded hex digits: 2 gives
  // "\nErrore 00000002 => " followed by its system message.
  std::snprintf(line, sizeof line, "\nErrore %8.8lx => ",
                static_cast<unsigned long>(static_cast<unsigned>(error)));
  return line + std::string(std::strerror(error));
}

PipeService::PipeService(LinkClient& link, const CExtInfo& extensions, const CPdirInfo& directory)
    : link_(link), extensions_(extensions), directory_(directory) {}

void PipeService::SetLog(std::optional<std::string> path) {
  std::lock_guard lock(mutex_);
  logPath_ = std::move(path);
}

void PipeService::SetPhone(std::function<bool()> busy) {
  std::lock_guard lock(mutex_);
  busy_ = std::move(busy);
}

void PipeService::SetWaitCursor(std::function<void(bool on)> show) {
  std::lock_guard lock(mutex_);
  waitCursor_ = std::move(show);
}

void PipeService::SetChargeDocumentation(ChargeDocumentFn document) {
  std::lock_guard lock(mutex_);
  document_ = std::move(document);
}

std::string PipeService::Execute(const PipeRequest& request) {
  switch (request.command) {
    case PipeCommand::kCall:
      return std::string(Call(request.argument));
    case PipeCommand::kSaveDirectory:
      return std::string(SaveDirectory(request.argument));
    case PipeCommand::kSaveCharges:
      return std::string(SaveCharges(request));
  }
  // Reached only for a command value outside the enumeration.
  return std::string(kReplySyntax);
}

// A true result makes Call reply busy without sending any key.
bool PipeService::PhoneBusy() {
  {
    // Asked under the lock: the phone it reads cannot go meanwhile.
    std::lock_guard lock(mutex_);
    // No phone window yet, not logged in, or the link lost: nothing can be
    // dialled, and the caller must not be told otherwise.
    if (!busy_ || busy_()) return true;
  }
  // The link's state is read without the mutex; no own id means not logged in.
  return link_.State().ownId == kNoOwnId || !link_.LinkUp();
}

std::string_view PipeService::Call(const std::string& number) {
  if (PhoneBusy()) return kReplyBusy;
  for (const char c : number) {
    if ((c < '0' || c > '9') && c != '*' && c != '#') continue;
    // A failed key ends the call with the busy reply; keys sent before it are not taken back here.
    if (!SendKey(link_, static_cast<uint8_t>(c))) return kReplyBusy;
  }
  return kReplyOk;
}

std::string_view PipeService::SaveDirectory(const std::string& file) {
  // Each export result maps to one reply; any other value counts as a write failure.
  switch (ExportDirectory(*directory_.Snapshot(), file, false)) {
    case ExportResult::kOk:
      return kReplyOk;
    case ExportResult::kCannotOpen:
      return kReplyCannotOpen;
    case ExportResult::kWriteFailed:
      return kReplyWriteFailed;
  }
  return kReplyWriteFailed;
}

std::string_view PipeService::SaveCharges(const PipeRequest& request) {
  // The callbacks are copied under the lock and used after it, so the slow query does not hold the
  // mutex and a setter called meanwhile cannot replace the function in use.
  ChargeDocumentFn document;
  std::function<void(bool)> waitCursor;
  {
    std::lock_guard lock(mutex_);
    document = document_;
    waitCursor = waitCursor_;
  }
  const WaitCursor wait(waitCursor);
  const LinkState& state = link_.State();

  // 1. The charge option, as the menu decides it.
  if (!document || state.ownId == kNoOwnId) return kReplyNotActive;
  // A PBX that does not answer cannot give the records either.
  bool answered = false;
  // The answered flag separates a PBX that did not reply from one that replied without a value; a
  // missing value is read as option word 0.
  const auto word = link_.ReadParameter(kSystemOwner, kParamSystemOptions, &answered);
  if (!answered) return kReplyNoData;
  if (!ChargeViewsActive(word ? ParseHexNumber(*word) : 0, LayoutForEdition(state.edition))) {
    return kReplyNotActive;
  }

  // 2. The list: known extension numbers, or account codes.
  const auto elements = SplitDigitList(request.list);
  if (!elements) return kReplyBadList;
  std::vector<uint16_t> items;
  for (const std::string& element : *elements) {
    if (request.perExtension) {
      // The list holds extension numbers, but the items passed on are their object ids; an unknown
      // number refuses the whole request.
      const auto extension = extensions_.FindByNumber(element);
      if (!extension) return kReplyBadList;
      items.push_back(extension->objectId);
    } else {
      // Digits only: the length check keeps the conversion from overflowing.
      const unsigned long code = element.size() > 5 ? 65536UL : std::stoul(element);
      if (code > std::numeric_limits<uint16_t>::max()) return kReplyBadList;
      items.push_back(static_cast<uint16_t>(code));
    }
  }

  // 3. Rights: only a privileged station clears or asks for others. Per
  // account code the records of other extensions are dropped on arrival.
  if (!state.privileged) {
    if (request.clear) return kReplyNoClearing;
    if (request.perExtension) {
      for (const uint16_t id : items) {
        if (id != state.ownId) return kReplyNotAllowed;
      }
    }
  }

  // 4, 5. The query and the file.
  switch (document(request.perExtension, items, request.clear, request.argument)) {
    case ChargeDocResult::kOk:
      return kReplyOk;
    case ChargeDocResult::kNoData:
      return kReplyNoData;
    case ChargeDocResult::kCannotOpen:
      return kReplyCannotOpen;
    case ChargeDocResult::kWriteFailed:
      return kReplyWriteFailed;
  }
  return kReplyWriteFailed;
}

void PipeService::AppendLog(const std::string& entry) {
  std::optional<std::string> path;
  {
    std::lock_guard lock(mutex_);
    path = logPath_;
  }
  // With no log path set, entries are dropped.
  if (!path) return;
  // The file is opened in append mode for each entry and closed again; failures are only traced,
  // never reported to the caller.
  FILE* f = std::fopen(path->c_str(), "ab");
  if (!f) {
    DebugTrace("\nPipe log cannot be opened: " + *path);
    return;
  }
  const bool written = std::fwrite(entry.data(), 1, entry.size(), f) == entry.size();
  if (std::fclose(f) != 0 || !written) DebugTrace("\nPipe log write failed: " + *path);
}

void PipeService::Received(std::span<const uint8_t> bytes) {
  AppendLog(LogBytesEntry("Ricevuti", bytes));
}

std::vector<uint8_t> PipeService::Serve(std::span<const uint8_t> request) {
  const auto parsed = ParsePipeRequest(request);
  // An unparseable message gets the syntax reply; every reply ends in one NUL.
  return PipeReplyMessage(parsed ? Execute(*parsed) : std::string(kReplySyntax));
}

void PipeService::Sent(std::span<const uint8_t> bytes) {
  AppendLog(LogBytesEntry("Inviati", bytes));
}

void PipeService::ReceiveFailed(int result, size_t count, int error) {
  // Example: result -1, count 0 and error 2 give "\nErrore in ricezione -1 0" followed by the
  // error entry.
  AppendLog("\nErrore in ricezione " + std::to_string(result) + " " + std::to_string(count) +
            LogErrorEntry(error));
}

void PipeService::SendFailed(int result, size_t toWrite, size_t written, int error) {
  AppendLog("\nErrore in trasmissione " + std::to_string(result) + " " + std::to_string(toWrite) +
            " " + std::to_string(written) + LogErrorEntry(error));
}

void PipeService::PeerRefused(uint32_t uid) {
  const std::string line = "\nConnessione rifiutata: utente " + std::to_string(uid);
  // A refused peer goes to the debug trace as well as to the pipe log.
  DebugTrace(line);
  AppendLog(line);
}

}  // namespace zy
