// The programmable keys as the key panel shows them: one CProgKey per key
// record, with its class, texts, lamp state, label, flashing and lamp icon.
//
// Function code classes, by the highest test that holds: extension (bit 15,
// the busy-lamp key of the extension whose id is the whole code), trunk
// (bit 14), stored number (bit 13), numbered function (high byte 0x03),
// other. Icons are blocks of six per class (KeyIconBase); the offset in
// the block follows the lamp state, and in the hotel view, for room keys,
// the room's occupancy (3 free, 4 occupied, 5 vacated).
//
// Flashing runs on ticks (kKeyTickMs in the panel; tests call Tick
// directly): states 3 and 4 one tick on, one off; 5 and 6 one on, two off.
// Room keys in the hotel view never flash.
//
// Threading: CProgKeyList guards its keys with one lock; every method may be
// called from any thread (the receive thread looks keys up for labels while
// the window thread applies lamps and ticks). Build runs synchronous link
// reads through its reader: the owner thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/StringTable.h"
#include "operator/KeyInfo.h"

namespace zy {

class CExtInfo;
class LinkClient;

inline constexpr int kKeyTickMs = 800;
inline constexpr uint16_t kParamStoredNumberText = 9217;
inline constexpr uint16_t kParamOwnFlags2 = 274;  // bit 8: the hotel view
inline constexpr uint32_t kHotelViewBit = 0x100;

enum class KeyClass { kExtension, kTrunk, kStoredNumber, kNumbered, kOther };

KeyClass ClassOfFunction(uint16_t functionCode);
// The code masked as its class says (0x7FFF, 0x3FFF, 0x1FFF, 0xFF, 0xFF).
uint16_t ClassValue(uint16_t functionCode);
// First image of the class's block: extension 0 (24 for a room), trunk 12,
// stored number 6, numbered 18, other 0.
uint8_t KeyIconBase(KeyClass keyClass, bool room);
// The image within the block for a lamp state; `current` is kept for the
// states that leave a room key's image as it is in the hotel view.
uint8_t KeyIconOffset(uint8_t state, bool room, bool hotelView, uint8_t current);
// On and off ticks of a state (both 0 when it does not flash).
struct KeyFlash {
  uint8_t onTicks = 0;
  uint8_t offTicks = 0;
};
KeyFlash KeyFlashOf(uint8_t state, bool room, bool hotelView);

struct CProgKey {
  bool hasLabel = false;
  uint8_t lampState = 0;
  uint16_t keyIndex = 0;
  uint32_t keyCode = 0;
  std::string textA;  // the extension's number, or the stored number's text
  std::string textB;  // the extension's name
  std::optional<std::string> label;
  bool room = false;
  uint8_t onTicks = 0;
  uint8_t offTicks = 0;
  uint8_t tickCounter = 0;
  uint8_t iconOffset = 0;
  uint8_t iconBase = 0;
  KeyClass keyClass = KeyClass::kOther;
  std::string text;  // the key text ("P10 201-Rossi")

  uint16_t FunctionCode() const { return static_cast<uint16_t>(keyCode & 0xFFFF); }
  int Icon() const { return iconBase + iconOffset; }
  // What the row shows: the label while there is one, else the key text.
  const std::string& Shown() const { return hasLabel && label ? *label : text; }
};

// The key text of a key (number = index + 1) in a language.
std::string KeyText(uint16_t keyIndex, KeyClass keyClass, uint16_t functionCode,
                    const std::string& textA, const std::string& textB,
                    Language language = Language::Italian);
// "Interno", "Linea urbana"... and the state's name ("spento", "lampeggio
// lento", "camera libera"...) for tooltips and screen readers.
std::string KeyClassName(KeyClass keyClass, bool room, Language language = Language::Italian);
std::string KeyStateName(uint8_t state, bool room, bool hotelView,
                         Language language = Language::Italian);

// Reads the text of a stored number (parameter 9217 of the function code):
// the text, nothing when absent; `answered` false when the PBX did not
// answer.
using StoredNumberReader =
    std::function<std::optional<std::string>(uint16_t owner, bool& answered)>;
StoredNumberReader LinkStoredNumberReader(LinkClient& link);

// One row of the list: what the panel and the command-line client show.
struct KeyRow {
  uint16_t keyIndex = 0;
  int icon = 0;
  std::string text;
  bool operator==(const KeyRow&) const = default;
};

class CProgKeyList {
 public:
  // Builds one key per key record, in container order. Stored-number texts
  // are read once per function code; after a read that goes unanswered no
  // more are made (the texts stay empty). Lamps and labels start anew.
  void Build(const CKeyInfo& keys, const CExtInfo& extensions, const StoredNumberReader& read,
             Language language = Language::Italian);
  // The same from a list of key records (tests, benchmarks).
  void Build(const std::vector<CKeyEntry>& keys, const CExtInfo& extensions,
             const StoredNumberReader& read, Language language = Language::Italian);
  // Number of stored-number reads made by the last Build.
  size_t StoredNumberReads() const;

  // The hotel view: a change recomputes the image and flashing of every key.
  void SetHotelView(bool on);
  bool HotelView() const;

  // The rows to show: every key, or in the hotel view only room keys,
  // ascending by key index.
  std::vector<KeyRow> Rows() const;
  std::vector<CProgKey> Keys() const;
  std::optional<CProgKey> Find(uint16_t keyIndex) const;
  size_t Size() const;

  // A lamp report. True when the key exists and its state changed.
  bool SetLamp(uint16_t keyIndex, uint8_t state);
  // A label (nothing clears it). True when the key exists and what it shows
  // changed; an equal label changes nothing.
  bool SetLabel(uint16_t keyIndex, std::optional<std::string> label);
  // One flashing tick: the indices of the keys whose image changed.
  std::vector<uint16_t> Tick();
  // The first key whose function code is `functionCode`.
  std::optional<uint16_t> FindByFunctionCode(uint16_t functionCode) const;

 private:
  void Recompute(CProgKey& key) const;  // image and flashing from the state

  mutable std::mutex mutex_;
  std::vector<CProgKey> keys_;  // ascending key index
  bool hotelView_ = false;
  size_t storedReads_ = 0;
};

}  // namespace zy
