// The own extension's text messages as the PBX keeps them: slot n (0-255)
// is data-memory parameter 0x3000 + n of the extension, four NUL-terminated
// texts: the sender's extension id in hexadecimal (0x7FFF: not an extension
// of this PBX), the time received in hexadecimal (bits 31-24 month, 23-16
// day, 15-8 hour, 7-0 minute), the sender's number and the text. A record
// that ends early leaves the missing texts empty.
//
// Load drops the cached records of the range first, so a message deleted
// from another station does not come back from the cache. A failed load or
// delete leaves the container as it was: the panel keeps its list.
//
// Threading: the container is guarded; Load and Delete run synchronous link
// requests and so run on the window thread (or the command-line client's
// one owner thread). The free functions are pure.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zy {

class CExtInfo;
class CPdirInfo;
class LinkClient;

// Texts of the string table.
inline constexpr int kStrMsgStopSmsRun = 62030;  // "Invio sms in corso. ..."
inline constexpr int kStrMsgDocument = 62031;    // "Messaggi"
inline constexpr int kStrMsgColumnFrom = 62032;  // "Da"
inline constexpr int kStrMsgColumnReceived = 62033;
inline constexpr int kStrMsgColumnText = 62034;
inline constexpr int kStrMsgPanelTitle = 62035;  // "Gestione messaggi di testo"

inline constexpr uint16_t kMsgParameterBase = 0x3000;
inline constexpr uint16_t kMsgParameterMask = 0xFF00;
inline constexpr uint16_t kMsgSenderOutside = 0x7FFF;
// The list shows at most this many characters of a text.
inline constexpr size_t kMsgListTextMax = 255;

struct CMsgEntry {
  uint8_t slot = 0;
  uint16_t senderId = 0;
  uint32_t time = 0;
  std::string text;         // Windows-1252, as stored
  std::string senderLabel;  // Windows-1252, built at load
  std::string senderNumber;
};

// Who sent a message: "number-name" of a known extension; else the sender
// number, followed by "-" and the directory's name when the directory holds
// that number. Either source may be null.
std::string MsgSenderLabel(uint16_t senderId, std::string_view senderNumber,
                           const CExtInfo* extensions, const CPdirInfo* directory);

// One record's value (the payload of parameter 0x3000 + slot); the label
// is built from the two lists (either may be null).
CMsgEntry ParseMsgRecord(uint8_t slot, std::string_view value, const CExtInfo* extensions,
                         const CPdirInfo* directory);

// "dd/mm hh:mm" of a time value.
std::string MsgTimeText(uint32_t time);
// The text as the list shows it: at most 255 characters, every control
// character (below 0x20, and 0x7F) a blank; other bytes kept (accented
// letters of Windows-1252 stay).
std::string MsgListText(std::string_view text);

class CMsgInfo {
 public:
  // Reads the own messages (owner `ownId`) with one range read, in the
  // cache's order. False when the read fails; the container is then
  // unchanged.
  [[nodiscard]] bool Load(LinkClient& link, uint16_t ownId, const CExtInfo* extensions,
                          const CPdirInfo* directory);
  // Deletes a message on the PBX and tells it the messages changed. False
  // when the link is down (nothing changed here).
  [[nodiscard]] static bool Delete(LinkClient& link, uint16_t ownId, uint8_t slot);

  std::vector<CMsgEntry> Snapshot() const;
  size_t Size() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<CMsgEntry> entries_;
};

// The panel's sort: three columns, each with its own direction (all start
// descending); a click on the current column reverses it, a click on
// another makes that one current in its last direction. Opens on the
// sender, descending. "Da" and "Testo" compare bytes, "Ricevuto" the time
// values as unsigned numbers.
class MsgSort {
 public:
  enum Column { kFrom = 0, kReceived = 1, kText = 2 };

  void Click(Column column);
  Column Current() const { return current_; }
  bool Descending(Column column) const { return descending_[column]; }
  // Whether `a` goes before `b` in the current order.
  bool Before(const CMsgEntry& a, const CMsgEntry& b) const;
  // Sorts stably in the current order.
  void Apply(std::vector<CMsgEntry>& entries) const;

 private:
  Column current_ = kFrom;
  bool descending_[3] = {true, true, true};
};

}  // namespace zy
