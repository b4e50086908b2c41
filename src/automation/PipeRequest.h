// The requests of the local command pipe and their replies.
//
// A request is one message: "[" WORD "|" ... "]" and one terminating NUL
// byte; fields are separated by "|" and cannot contain "|" or "]"; bytes
// after the closing "]" of the last field (before the NUL) are ignored.
// Words are matched exactly (case-sensitive). The forms:
//   [CHIAMATA|number]
//   [SALVAELENCO|file]
//   [SALVADOCUMENTAZIONEADDEBITI|INTERNO or CODICE|list|CANCELLA or NOCANCELLA|file]
// File names are bytes as given. A reply is its text and one NUL, the only
// NUL of the message.
//
// Threading: free functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zy {

enum class PipeCommand { kCall, kSaveDirectory, kSaveCharges };

struct PipeRequest {
  PipeCommand command = PipeCommand::kCall;
  // The number to dial, or the file to write.
  std::string argument;
  // SALVADOCUMENTAZIONEADDEBITI: per extension (INTERNO) or per account code
  // (CODICE), the list as given, and whether the PBX clears what it sent.
  bool perExtension = true;
  std::string list;
  bool clear = false;
  bool operator==(const PipeRequest&) const = default;
};

// The request in a message, or nothing when it has none of the forms.
std::optional<PipeRequest> ParsePipeRequest(std::span<const uint8_t> message);

// The reply texts.
inline constexpr std::string_view kReplyOk = "OK";
inline constexpr std::string_view kReplySyntax = "KO|ERRORE DI SINTASSI";
inline constexpr std::string_view kReplyBusy = "KO|TELEFONO IMPEGNATO";
inline constexpr std::string_view kReplyCannotOpen = "KO|IMPOSSIBILE APRIRE IL FILE";
inline constexpr std::string_view kReplyWriteFailed = "KO|ERRORE DI SCRITTURA FILE";
inline constexpr std::string_view kReplyNotActive = "KO|OPZIONE NON ATTIVATA";
inline constexpr std::string_view kReplyBadList = "KO|SEPARATORI NON TROVATI";
inline constexpr std::string_view kReplyNoClearing = "KO|CANCELLAZIONE DATI NON CONCESSA";
inline constexpr std::string_view kReplyNotAllowed = "KO|RICHIESTA DATI NON CONCESSA";
inline constexpr std::string_view kReplyNoData = "KO|ERRORE IN RICEZIONE DATI";

// A reply text as the message that carries it (the text and one NUL).
std::vector<uint8_t> PipeReplyMessage(std::string_view text);

// The elements of a comma-separated list, each one or more decimal digits;
// nothing when an element is empty or holds anything else.
std::optional<std::vector<std::string>> SplitDigitList(std::string_view list);

}  // namespace zy
