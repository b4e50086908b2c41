// The changes a directory panel makes: a new or edited entry from the editor
// (CPbNumber), a deleted entry, each written to the PBX and followed by a
// reload of the copy; and what the editor needs to check and show.
//
// Threading: the thread that owns the link's requests (the panel's owner
// thread); the helpers without a link from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/StringTable.h"
#include "directory/DirectoryCopy.h"
#include "model/ExtInfo.h"

namespace zy {

// The outcome of a change; `messageId` is the message to show (0 = none).
struct ChangeResult {
  bool ok = false;
  int messageId = 0;
  bool operator==(const ChangeResult&) const = default;
};

// Message 293 when a new entry, or one whose short number changed, takes a
// short number the copy already has; 0 otherwise.
int CheckShortNumber(const DirectorySnapshot& copy, std::optional<uint16_t> oldShortNumber,
                     uint16_t newShortNumber);

// Saves the editor's entry: writes the new record, then (when the short
// number changed) deletes the old one, then reloads the copy. An entry whose
// record would not fit is refused (61835) and nothing is sent. The write
// goes before the delete, so a failure in between never loses the entry.
[[nodiscard]] ChangeResult SaveEntry(LinkClient& link, DirectoryCopy& copy,
                                     std::optional<uint16_t> oldShortNumber,
                                     const CDirEntry& entry);
// Deletes an entry (the Delete key) and reloads the copy.
[[nodiscard]] ChangeResult DeleteEntry(LinkClient& link, DirectoryCopy& copy, uint16_t shortNumber);

// The short-number field of the editor: digits only, at most `digits`
// characters; a new entry is prefilled with the next free number,
// zero-padded.
std::string PrefillShortNumber(const DirectorySnapshot& copy);
// The field's value: nothing when it is empty, holds a non-digit, or does
// not fit below the copy's limit (10^digits, 65536 at most).
std::optional<uint16_t> ParseShortNumberField(const DirectorySnapshot& copy, std::string_view text);

// The lists of the "Instradamento" group: "%02.2d" of the route number and
// "%d-%d(%d/%02.2d)" of (id >> 7) & 0x7F, id & 0x3FFF and the line's bytes.
std::string RouteLabel(const CTkroute& route);
std::string LineLabel(const CTkline& line);
// "Area N" (N = 1..16) in a language.
std::string AreaLabel(int areaIndex, Language language = Language::Italian);

}  // namespace zy
