// Arbitrary PBX payloads through both directory record parsers. A parsed
// entry that fits a record is encoded again and must parse back to itself
// (the parsers read only within the payload; sanitizers catch the rest).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "directory/DirEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  for (const zy::DirectoryKind kind : {zy::DirectoryKind::kSystem, zy::DirectoryKind::kPrivate}) {
    const zy::CDirEntry e = kind == zy::DirectoryKind::kSystem ? zy::ParseSystemRecord(7, payload)
                                                               : zy::ParsePrivateRecord(7, payload);
    std::string record;
    if (zy::EncodeRecord(kind, e, record) != zy::RecordStatus::kOk) continue;
    const zy::CDirEntry back = kind == zy::DirectoryKind::kSystem
                                   ? zy::ParseSystemRecord(7, record)
                                   : zy::ParsePrivateRecord(7, record);
    if (!(back == e) || record.size() > zy::kMaxRecordBytes) std::abort();
  }
  (void)zy::ParseDigits(payload);
  return 0;
}
