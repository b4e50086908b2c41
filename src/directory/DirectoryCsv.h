// Exchange of directory entries with text files of separated values.
//
// Export: one line per entry of the copy in its own order, ";" between the
// fields, LF at the end of each line, an optional header line in the current
// language. The file is written to a temporary file beside the chosen one
// and renamed over it only when every byte was written, so a failed write
// (or a cancelled export, which never calls this) keeps the old file.
//
// Import: lines end at LF, a CR before it belongs to the line end; a UTF-8
// byte-order mark at the start is skipped; lines have no length limit; a
// line holding a NUL byte is refused. The file is read whole before the PBX
// is touched: the old entries are deleted ("Sovrascrivi agenda") and the new
// ones written only when the file was read to its end and at least one line
// was accepted.
//
// Threading: ReadFirstLine, the option helpers, ParseImportLine and
// ExportDirectory from any thread; ImportFile runs link requests (the
// thread that owns them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/StringTable.h"
#include "directory/DirectoryCopy.h"

namespace zy {

// ---- export

enum class ExportResult {
  kOk,
  kCannotOpen,   // message 208
  kWriteFailed,  // message 210
};

// Writes the copy's entries to `path`, with the header line when asked.
[[nodiscard]] ExportResult ExportDirectory(const DirectorySnapshot& copy, const std::string& path,
                                           bool header, Language language = Language::Italian);
// The message id of a result (0 for kOk).
int ExportMessageId(ExportResult result);
// The text of an export in memory (what ExportDirectory writes).
std::string ExportText(const DirectorySnapshot& copy, bool header,
                       Language language = Language::Italian);

// ---- the first line of an import file

struct FirstLine {
  int messageId = 0;  // 0, or 208 (cannot open), 207 (no line end), 209 (read error)
  std::string text;   // without its line end and without a byte-order mark
};
FirstLine ReadFirstLine(const std::string& path);

// ---- the import dialog's state (CImport)

struct ImportOptions {
  char separator = ',';
  bool header = false;      // the first line names the fields
  bool overwrite = true;    // "Sovrascrivi agenda"; false: "Aggiorna agenda"
  bool autoNumber = false;  // "Genera automaticamente un numero breve"
  // Field indexes from 0; -1 = none.
  int shortField = 0;
  int nameField = 1;
  int numberField = 2;
  int areaField = 3;
  bool operator==(const ImportOptions&) const = default;
};

// Fields of a line split at the separator (a line without one is one field).
std::vector<std::string> SplitFields(std::string_view line, char separator);
// The items of the four mapping lists: the first line's fields with the
// header box checked, else "Campo 1", "Campo 2", ...
std::vector<std::string> FieldLabels(std::string_view firstLine, char separator, bool header,
                                     Language language = Language::Italian);
// The preset selections for `fieldCount` fields: without automatic numbers
// 0, 1, 2, 3; with them none, 0, 1, 2; a field beyond the count is none.
void PresetMapping(ImportOptions& options, int fieldCount);
// "Aggiorna agenda" clears and disables automatic numbering; "Sovrascrivi"
// enables it again. Automatic numbering clears the short-number selection.
void SetOverwrite(ImportOptions& options, bool overwrite);
void SetAutoNumber(ImportOptions& options, bool on);
// The OK checks in order: 280, 281, 282, 415, 205; 0 when all pass.
int CheckImportOptions(const ImportOptions& options);

// ---- lines

// The counter of automatic short numbers of one import.
struct ImportCounter {
  uint32_t next = 0;
};

// One line (without its line end) as an entry of the directory, or nothing
// when it is refused. `shortLimit` is the copy's ShortNumberLimit() (100 for
// the private directory). The area is 0-based in the result (0 for private).
std::optional<CDirEntry> ParseImportLine(std::string_view line, const ImportOptions& options,
                                         DirectoryKind kind, uint32_t shortLimit,
                                         ImportCounter& counter);

// Name and phone-number cleaning: apostrophes and double quotes removed;
// in numbers also spaces, "+" becomes "00" and "," becomes "P".
std::string CleanName(std::string_view field);
std::string CleanNumber(std::string_view field);

// ---- import

struct ImportResult {
  // Messages in the order they are shown: 208 or 209, then 218 when lines
  // were read; 61836 when the PBX was left unchanged because nothing was
  // accepted or the file could not be read to its end; 311 when the
  // directory could not be read again before the change (nothing changed).
  std::vector<int> messages;
  size_t imported = 0;    // lines accepted and written
  size_t lines = 0;       // lines counted (empty ones too)
  bool changed = false;   // the PBX was written to (the copy was reloaded)
  bool reloaded = false;  // the reload after the change succeeded
  // The text of message 218 with its numbers.
  std::string SummaryText(Language language = Language::Italian) const;
};

// Reads `path` whole; then reads the directory again from the PBX, applies
// the accepted lines as `options` say (deleting what the PBX holds when
// overwriting) and reloads the copy.
ImportResult ImportFile(LinkClient& link, DirectoryCopy& copy, const std::string& path,
                        const ImportOptions& options);

// The lines of a file's text, as the import reads them (for tests and
// benchmarks): BOM skipped, LF or CR LF ends, a last line without an end
// kept whole, no line after a final line end.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace zy
