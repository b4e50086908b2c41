// The local command pipe's server side: what each request does, its reply,
// and the traffic log "DalmLog.txt". The socket that carries the requests
// is the platform's local command server, which calls this handler on its
// own thread, one connection after the other.
//
// CHIAMATA dials only while a phone is attached (the phone window is up),
// logged in and linked, not busy (status bit 0) and without a modal dialog
// open; each digit, '*' and '#' goes out as one key, other characters are
// skipped. SALVAELENCO writes the system directory's copy through the
// directory's export (a temporary file renamed over the target).
// SALVADOCUMENTAZIONEADDEBITI checks the charge option (the same rule as the
// menu), the list (known extension numbers, or account codes 0-65535 with
// CODICE) and the login's rights, then hands the query and the file to the
// charge documentation installed with SetChargeDocumentation; the window
// shows the wait cursor meanwhile.
//
// Threading: the setters on the owner thread at any time (they are guarded);
// the LocalRequestHandler methods and Execute on the server's thread (tests
// call Execute directly).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/PipeRequest.h"
#include "base/LocalRequestHandler.h"
#include "base/SettingsStore.h"

namespace zy {

class CExtInfo;
class CPdirInfo;
class LinkClient;

// The pipe's name; its place is the platform's (LocalCommandPath).
inline constexpr std::string_view kPipeName = "ZazIreviPipe";
// The traffic log, in the working folder.
inline constexpr std::string_view kPipeLogFile = "DalmLog.txt";

struct PipeSettings {
  bool run = false;  // CheckPipe is "1"
  bool log = false;  // CheckPipeLog is "1"
};
PipeSettings ReadPipeSettings(const SettingsStore& store);

// What the charge documentation did with one pipe request.
enum class ChargeDocResult {
  kOk,
  kNoData,       // the records could not be fetched from the PBX
  kCannotOpen,   // the file could not be created
  kWriteFailed,  // a write or the close failed
};
// Fetches the records of `items` (extension object ids, or account codes)
// from the PBX, clearing them there when asked, and writes them to `file`.
using ChargeDocumentFn = std::function<ChargeDocResult(
    bool perExtension, const std::vector<uint16_t>& items, bool clear, const std::string& file)>;

class CChargeData;
class CChargeInfo;
// The charge documentation of the charge core: the query through `info`
// (one query at a time, process-wide), the file through a temporary renamed
// over the target, the numbers masked as `charging` says. What a failed
// request after a clearing one brought is still written.
ChargeDocumentFn MakeChargeDocumentation(LinkClient& link, CChargeInfo& info,
                                         const CExtInfo& extensions, const CChargeData& charging);

// The log entries, as bytes.
std::string LogBytesEntry(std::string_view heading, std::span<const uint8_t> bytes);
std::string LogErrorEntry(int error);

class PipeService : public LocalRequestHandler {
 public:
  PipeService(LinkClient& link, const CExtInfo& extensions, const CPdirInfo& directory);

  // The log file; nothing writes no log.
  void SetLog(std::optional<std::string> path);
  // Attaches the phone once its window is up: `busy` tells, from any thread,
  // whether the phone is in use or a modal dialog is open. Null detaches.
  void SetPhone(std::function<bool()> busy);
  // Shows (true) or ends (false) the window's wait cursor; it must only post
  // to the window thread, never wait for it.
  void SetWaitCursor(std::function<void(bool on)> show);
  void SetChargeDocumentation(ChargeDocumentFn document);

  // The reply text of one request.
  std::string Execute(const PipeRequest& request);

  // LocalRequestHandler.
  void Received(std::span<const uint8_t> bytes) override;
  std::vector<uint8_t> Serve(std::span<const uint8_t> request) override;
  void Sent(std::span<const uint8_t> bytes) override;
  void ReceiveFailed(int result, size_t count, int error) override;
  void SendFailed(int result, size_t toWrite, size_t written, int error) override;
  void PeerRefused(uint32_t uid) override;

 private:
  std::string_view Call(const std::string& number);
  std::string_view SaveDirectory(const std::string& file);
  std::string_view SaveCharges(const PipeRequest& request);
  bool PhoneBusy();
  void AppendLog(const std::string& entry);

  LinkClient& link_;
  const CExtInfo& extensions_;
  const CPdirInfo& directory_;
  std::mutex mutex_;  // guards the four below
  std::optional<std::string> logPath_;
  std::function<bool()> busy_;
  std::function<void(bool)> waitCursor_;
  ChargeDocumentFn document_;
};

}  // namespace zy
