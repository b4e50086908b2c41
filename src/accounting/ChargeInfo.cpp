/*
 * Turns charge record frames into CChargeEntry values and runs the queries that make the PBX send
 * them. ParseChargeRecord reads seven fixed bytes of flags and start, then the NUL-terminated
 * fields through FieldReader, stopping at the first fault via ZY_TRY. On the receive thread,
 * ApplyChargeRecord filters, parses, costs calls and appends to CChargeInfo under its mutex. A
 * ChargeQuery holds the container's query lock for its lifetime, and it empties the container and
 * sets the mode before sending requests. It then hands the arrivals on by Snapshot, which copies
 * them, or by Take, which swaps them out and leaves the container empty.
 */
#include "accounting/ChargeInfo.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "accounting/ChargeData.h"
#include "base/DebugTrace.h"
#include "link/Codes.h"
#include "link/FrameBuilders.h"
#include "link/LinkClient.h"
#include "link/LinkState.h"
#include "model/ExtInfo.h"

namespace zy {
namespace {

// The flags byte plus the six bytes of the start date and time.
constexpr size_t kFixedBytes = 7;

// Reads the NUL-terminated fields of a payload one after the other.
class FieldReader {
 public:
  FieldReader(const uint8_t* p, size_t n, size_t at) : p_(p), n_(n), at_(at) {}

  // The next text; kMissingField when the payload ended before it,
  // kUnterminated when it has no NUL.
  ChargeParseFault Text(std::string_view& out) {
    // A field starting at or past the end is missing, for example when the reader is already past
    // the last NUL.
    if (at_ >= n_) return ChargeParseFault::kMissingField;
    const void* nul = std::memchr(p_ + at_, 0, n_ - at_);
    if (nul == nullptr) return ChargeParseFault::kUnterminated;
    const size_t end = static_cast<size_t>(static_cast<const uint8_t*>(nul) - p_);
    out = std::string_view(reinterpret_cast<const char*>(p_ + at_), end - at_);
    // The cursor moves past the NUL, so each call returns the next field.
    at_ = end + 1;
    return ChargeParseFault::kNone;
  }

  // An unsigned hexadecimal number of at most `maxValue`.
  ChargeParseFault Hex(uint64_t maxValue, uint64_t& value) {
    std::string_view t;
    if (auto f = Text(t); f != ChargeParseFault::kNone) return f;
    return ParseHex(t, maxValue, value);
  }

  // A signed 32-bit number: two's complement hexadecimal, or '-' and the
  // magnitude.
  ChargeParseFault SignedHex32(int64_t& value) {
    std::string_view t;
    if (auto f = Text(t); f != ChargeParseFault::kNone) return f;
    uint64_t v = 0;
    if (!t.empty() && t.front() == '-') {
      // The magnitude may reach 0x80000000, so "-80000000" gives -2147483648 while "-80000001"
      // overflows.
      if (auto f = ParseHex(t.substr(1), 0x80000000u, v); f != ChargeParseFault::kNone) return f;
      value = -static_cast<int64_t>(v);
      return ChargeParseFault::kNone;
    }
    if (auto f = ParseHex(t, 0xFFFFFFFFu, v); f != ChargeParseFault::kNone) return f;
    // Without a sign the 32 bits are read as two's complement: "FFFFFFFF" gives -1 and "7FFFFFFF"
    // gives 2147483647.
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return ChargeParseFault::kNone;
  }

  // An ignored text: only its place matters.
  ChargeParseFault Skip() {
    std::string_view t;
    return Text(t);
  }

  bool AtEnd() const { return at_ >= n_; }

 private:
  static ChargeParseFault ParseHex(std::string_view t, uint64_t maxValue, uint64_t& value) {
    // An empty field, such as two NULs in a row, is not a number.
    if (t.empty()) return ChargeParseFault::kBadNumber;
    uint64_t v = 0;
    for (char c : t) {
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        return ChargeParseFault::kBadNumber;
      }
      v = v * 16 + static_cast<uint64_t>(d);
      // Checked after each digit, so with maxValue 0xFFFF the text "10000" fails at its fifth
      // digit. Every caller passes at most 0xFFFFFFFF, so v * 16 stays far below the 64-bit limit.
      if (v > maxValue) return ChargeParseFault::kOverflow;
    }
    value = v;
    return ChargeParseFault::kNone;
  }

  const uint8_t* p_;
  size_t n_;
  size_t at_;
};

// At the first failed read, returns a ChargeParse with no record and that fault from the enclosing
// function.
#define ZY_TRY(expr)                                                                        \
  do {                                                                                      \
    if (const ChargeParseFault f_ = (expr); f_ != ChargeParseFault::kNone) return {{}, f_}; \
  } while (false)

}  // namespace

const char* ChargeParseFaultText(ChargeParseFault fault) {
  switch (fault) {
    case ChargeParseFault::kNone:
      return "ok";
    case ChargeParseFault::kUnknownCode:
      return "not a charge record";
    case ChargeParseFault::kShort:
      return "shorter than 7 bytes";
    case ChargeParseFault::kMissingField:
      return "a field is missing";
    case ChargeParseFault::kUnterminated:
      return "a field is not terminated";
    case ChargeParseFault::kBadNumber:
      return "a number is not hexadecimal";
    case ChargeParseFault::kOverflow:
      return "a number overflows its field";
    case ChargeParseFault::kBadDate:
      return "the start is no real date and time";
  }
  return "?";
}

ChargeParse ParseChargeRecord(uint16_t code, uint16_t subject, const uint8_t* payload,
                              size_t length) {
  if (code != kChargeInternalCall && code != kChargeExternalCall && code != kChargeCharge &&
      code != kChargeCredit) {
    return {{}, ChargeParseFault::kUnknownCode};
  }
  if (length < kFixedBytes) return {{}, ChargeParseFault::kShort};
  CChargeEntry r;
  r.callFlags = payload[0];
  r.ownerId = subject;
  r.recordCode = code;
  // The year byte is signed, so 0x17 gives 2023 and 0xFF gives 1999.
  r.start.year = 2000 + static_cast<int8_t>(payload[1]);
  r.start.month = payload[2];
  r.start.day = payload[3];
  r.start.hour = payload[4];
  r.start.minute = payload[5];
  r.start.second = payload[6];
  // The start is checked before any text field, so a bad date is reported even when a later field
  // is also malformed.
  if (!IsValidChargeDateTime(r.start)) return {{}, ChargeParseFault::kBadDate};

  FieldReader in(payload, length, kFixedBytes);
  std::string_view textA;
  // The first text is read for every code but kept only for charges and credits.
  ZY_TRY(in.Text(textA));
  uint64_t v = 0;
  std::string_view t;
  switch (code) {
    case kChargeInternalCall:
      ZY_TRY(in.Text(t));
      r.partyExtension = t;
      // Numbers read into v and then overwritten are checked for form and range only; reading them
      // keeps the following fields in their places.
      ZY_TRY(in.Hex(0xFFFF, v));
      ZY_TRY(in.Skip());
      ZY_TRY(in.Hex(0xFFFFFFFFu, v));
      r.conversationTime = static_cast<uint32_t>(v);
      ZY_TRY(in.Hex(0xFFFFFFFFu, v));
      r.totalTime = static_cast<uint32_t>(v);
      break;
    case kChargeExternalCall:
      ZY_TRY(in.Hex(0xFFFFFFFFu, v));
      ZY_TRY(in.Hex(0xFFFF, v));
      ZY_TRY(in.Hex(0xFFFF, v));
      r.trunkLine = static_cast<uint16_t>(v);
      ZY_TRY(in.Skip());
      ZY_TRY(in.Hex(0xFFFFFFFFu, v));
      r.conversationTime = static_cast<uint32_t>(v);
      ZY_TRY(in.Hex(0xFFFFFFFFu, v));
      r.totalTime = static_cast<uint32_t>(v);
      ZY_TRY(in.Hex(0xFFFFFFFFu, v));
      r.pulses = static_cast<uint32_t>(v);
      ZY_TRY(in.Hex(0xFFFF, v));
      r.accountCode = static_cast<uint16_t>(v);
      ZY_TRY(in.Text(t));
      r.externalNumber = t;
      ZY_TRY(in.Text(t));
      r.trunkName = t;
      // The last text is ignored and may be missing or cut.
      break;
    case kChargeCharge:
    case kChargeCredit: {
      r.extensionText = textA;
      int64_t amount = 0;
      ZY_TRY(in.SignedHex32(amount));
      r.amount = code == kChargeCredit ? -amount : amount;
      ZY_TRY(in.Hex(0xFFFF, v));
      r.accountCode = static_cast<uint16_t>(v);
      break;
    }
    default:
      break;
  }
  // Bytes after the last field read are not examined.
  return {std::move(r), ChargeParseFault::kNone};
}

#undef ZY_TRY

ChargeMode CChargeInfo::Mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

void CChargeInfo::SetMode(ChargeMode mode) {
  std::lock_guard lock(mutex_);
  mode_ = mode;
}

void CChargeInfo::Append(CChargeEntry record) {
  std::lock_guard lock(mutex_);
  records_.push_back(std::move(record));
}

void CChargeInfo::Clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

size_t CChargeInfo::Size() const {
  std::lock_guard lock(mutex_);
  return records_.size();
}

std::vector<CChargeEntry> CChargeInfo::Snapshot() const {
  std::lock_guard lock(mutex_);
  return records_;
}

uint64_t CChargeInfo::Dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void CChargeInfo::CountDropped() {
  std::lock_guard lock(mutex_);
  ++dropped_;
}

bool ApplyChargeRecord(const ReceivedFrame& frame, CChargeInfo& info, const LinkState& state,
                       const CChargeData& charging, const CExtInfo& extensions) {
  // The filter runs before parsing, so a record filtered out here is not counted as dropped.
  if (info.Mode() == ChargeMode::kPerAccountCode && !state.isOperator.load() &&
      !state.privileged.load() && frame.subject != state.ownId.load()) {
    return false;
  }
  ChargeParse parsed = ParseChargeRecord(frame.code, frame.subject, frame.payload, frame.length);
  if (!parsed.record) {
    info.CountDropped();
    char head[64];
    // This gives, for example, "Charge record FE08 of 12 dropped: a field is missing".
    std::snprintf(head, sizeof head, "Charge record %04X of %u dropped: ", frame.code,
                  frame.subject);
    DebugTrace(std::string(head) + ChargeParseFaultText(parsed.fault));
    return false;
  }
  CChargeEntry& r = *parsed.record;
  if (r.recordCode == kChargeInternalCall || r.recordCode == kChargeExternalCall) {
    // Charges and credits keep kCostNotComputed; their cost text comes from amount instead.
    charging.ComputeCost(r, extensions);
  }
  info.Append(std::move(r));
  return true;
}

bool RegisterChargeHandlers(LinkClient& link, CChargeInfo& info, const CChargeData& charging,
                            const CExtInfo& extensions) {
  const LinkState& state = link.State();
  for (uint16_t c : {code::kCharge07, code::kCharge08, code::kCharge34, code::kCharge35}) {
    // The lambda holds references only, so info, the link state, charging and extensions must stay
    // alive while the handlers can run.
    if (!link.Handlers().TakeOver(c,
                                  [&info, &state, &charging, &extensions](const ReceivedFrame& f) {
                                    (void)ApplyChargeRecord(f, info, state, charging, extensions);
                                  })) {
      // The first code that cannot be taken over ends the registration with false.
      return false;
    }
  }
  return true;
}

// Constructing lock_ from queryMutex_ blocks until any other query's ChargeQuery has been
// destroyed.
ChargeQuery::ChargeQuery(CChargeInfo& info) : info_(info), lock_(info.queryMutex_) {}

ChargeQuery::~ChargeQuery() = default;

ChargeRequestResult ChargeQuery::Request(LinkClient& link, ChargeMode mode,
                                         std::span<const uint16_t> items, bool clear) {
  // Emptying the container and setting the mode happen before the first request, so
  // ApplyChargeRecord filters the arrivals by this query's mode.
  info_.Clear();
  info_.SetMode(mode);
  ChargeRequestResult result;
  for (uint16_t item : items) {
    const bool ok = mode == ChargeMode::kPerExtension ? RequestStoredRecords(link, item, clear)
                                                      : RequestAccountRecords(link, item, clear);
    // For example, with items {10, 11, 12} where the request for 11 fails, answered is 1 and ok
    // stays false. An empty list gives ok true with answered 0.
    if (!ok) return result;
    ++result.answered;
  }
  result.ok = true;
  return result;
}

std::vector<CChargeEntry> ChargeQuery::Snapshot() const { return info_.Snapshot(); }

std::vector<CChargeEntry> ChargeQuery::Take() {
  std::lock_guard lock(info_.mutex_);
  std::vector<CChargeEntry> out;
  // The swap moves the records out under the container mutex, so appends from the receive thread
  // never interleave with it.
  out.swap(info_.records_);
  return out;
}

ChargeRequestResult RequestChargeRecords(LinkClient& link, CChargeInfo& info, ChargeMode mode,
                                         std::span<const uint16_t> items, bool clear,
                                         std::vector<CChargeEntry>& records) {
  ChargeQuery query(info);
  ChargeRequestResult result = query.Request(link, mode, items, clear);
  // The snapshot is taken while the query lock is still held, including after a failed request,
  // and the container keeps its records.
  records = query.Snapshot();
  return result;
}

}  // namespace zy
