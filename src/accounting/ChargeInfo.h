// The charge records of the PBX: the parser of one record payload, the
// process-wide container CChargeInfo, ApplyChargeRecord (what the receive
// thread does with 0xFE07, 0xFE08, 0xFE34 and 0xFE35) and the query
// (0xFE16 per extension, 0xFE17 per account code).
//
// A query runs alone in the process: a ChargeQuery holds the container's
// query lock from the emptying of the container, through the requests, to
// the snapshot of what arrived, so the panel and the command pipe never
// mix their records. Panels and files work on the snapshot.
//
// Threading: ParseChargeRecord is a pure function (any thread).
// ApplyChargeRecord runs on the receive thread (registered by
// RegisterChargeHandlers on the owner thread before the first link opens).
// ChargeQuery and RequestChargeRecords run on the window thread or the pipe
// thread (each blocks while the other's query runs); the container's own
// lock guards its records, so Snapshot and Size may be called from any
// thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "accounting/ChargeEntry.h"
#include "link/Frame.h"

namespace zy {

class CChargeData;
class CExtInfo;
class LinkClient;
struct LinkState;

// The request mode byte: 1 per extension, 0 per account code.
enum class ChargeMode : uint8_t { kPerAccountCode = 0, kPerExtension = 1 };

// Why a payload is not a record.
enum class ChargeParseFault : uint8_t {
  kNone,
  kUnknownCode,   // not one of the four record codes
  kShort,         // fewer than the 7 bytes of flags and start
  kMissingField,  // a used field lies beyond the payload's end
  kUnterminated,  // a used text or number has no NUL inside the payload
  kBadNumber,     // a number that is empty or not hexadecimal
  kOverflow,      // a number too large for its field
  kBadDate,       // the start is no real date and time
};
const char* ChargeParseFaultText(ChargeParseFault fault);

struct ChargeParse {
  std::optional<CChargeEntry> record;  // set when fault is kNone
  ChargeParseFault fault = ChargeParseFault::kNone;
};

// One record from a frame's code, subject and payload. The cost stays
// kCostNotComputed; the column texts stay empty. Amounts: 0xFE34 as sent,
// 0xFE35 negated (in 64 bits, so the most negative 32-bit amount negates
// too). A signed number is 32-bit two's complement hexadecimal or a
// leading '-' with its magnitude. 0xFE08 may lack its last (ignored) text.
ChargeParse ParseChargeRecord(uint16_t code, uint16_t subject, const uint8_t* payload,
                              size_t length);

// The process-wide container: records in arrival order, the mode of the
// last request.
class CChargeInfo {
 public:
  ChargeMode Mode() const;
  void Append(CChargeEntry record);
  void Clear();
  size_t Size() const;
  std::vector<CChargeEntry> Snapshot() const;
  // Records dropped as malformed since the start (all queries).
  uint64_t Dropped() const;

 private:
  friend class ChargeQuery;
  friend bool ApplyChargeRecord(const ReceivedFrame&, CChargeInfo&, const LinkState&,
                                const CChargeData&, const CExtInfo&);
  void SetMode(ChargeMode mode);
  void CountDropped();

  mutable std::mutex mutex_;  // guards the fields below
  std::vector<CChargeEntry> records_;
  ChargeMode mode_ = ChargeMode::kPerExtension;
  uint64_t dropped_ = 0;

  std::mutex queryMutex_;  // one query at a time, process-wide
};

// Parses, filters and appends one received record: with mode 0 and a login
// that is neither operator nor privileged only records of the own id are
// kept; calls (0xFE07, 0xFE08) are costed from `charging` (the owner's
// number from `extensions`). A malformed record is dropped with a trace
// line; the records around it are kept. True when the record was appended.
bool ApplyChargeRecord(const ReceivedFrame& frame, CChargeInfo& info, const LinkState& state,
                       const CChargeData& charging, const CExtInfo& extensions);

// Registers ApplyChargeRecord for the four record codes (as parts of a
// reply). The referenced objects must outlive the link client.
[[nodiscard]] bool RegisterChargeHandlers(LinkClient& link, CChargeInfo& info,
                                          const CChargeData& charging, const CExtInfo& extensions);

// The outcome of a query's requests.
struct [[nodiscard]] ChargeRequestResult {
  bool ok = false;
  // Items whose request was answered (in order). With clearing, their
  // records are gone from the PBX: a failed query still hands them on.
  size_t answered = 0;
  explicit operator bool() const { return ok; }
};

// One charge query: the constructor waits until no other query runs and
// holds the query lock until destruction.
class ChargeQuery {
 public:
  explicit ChargeQuery(CChargeInfo& info);
  ~ChargeQuery();
  ChargeQuery(const ChargeQuery&) = delete;
  ChargeQuery& operator=(const ChargeQuery&) = delete;

  // Empties the container, stores the mode and sends one request per item
  // in list order (0xFE16 with the extension's object id, 0xFE17 with the
  // account code; param2 3 when `clear`, else 1). Stops at the first failed
  // request.
  ChargeRequestResult Request(LinkClient& link, ChargeMode mode, std::span<const uint16_t> items,
                              bool clear);
  // What arrived, in order (the container keeps it).
  std::vector<CChargeEntry> Snapshot() const;
  // What arrived, leaving the container empty.
  std::vector<CChargeEntry> Take();

 private:
  CChargeInfo& info_;
  std::unique_lock<std::mutex> lock_;
};

// The query in one call for those who need nothing in between: takes the
// query lock, requests, and returns the snapshot in `records` (also after a
// failed request: what was cleared on the PBX is not lost).
ChargeRequestResult RequestChargeRecords(LinkClient& link, CChargeInfo& info, ChargeMode mode,
                                         std::span<const uint16_t> items, bool clear,
                                         std::vector<CChargeEntry>& records);

}  // namespace zy
