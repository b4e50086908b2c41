// A database row decoded from fuzz input, for the targets that read rows.
//
// Input: byte 0 the field count (0-15); then per field a flag byte (bit 0:
// NULL), a length byte and that many bytes (cut at the end of the input).
// `consumed` tells where the row's bytes end.
//
// Threading: the fuzz target's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "history/DbValues.h"

namespace zy::fuzz {

struct FuzzDbRow {
  FuzzDbRow(const uint8_t* data, size_t size) {
    auto byte = [&]() -> uint8_t { return consumed < size ? data[consumed++] : 0; };
    fields = byte() & 15;
    texts.resize(fields);
    values.resize(fields);
    lengths.resize(fields);
    for (unsigned i = 0; i < fields; ++i) {
      const bool isNull = byte() & 1;
      size_t n = byte();
      if (n > size - consumed) n = size - consumed;
      texts[i].assign(reinterpret_cast<const char*>(data + consumed), n);
      consumed += n;
      values[i] = isNull ? nullptr : texts[i].c_str();
      lengths[i] = isNull ? 0 : n;
    }
  }
  FuzzDbRow(const FuzzDbRow&) = delete;
  FuzzDbRow& operator=(const FuzzDbRow&) = delete;

  DbRow Row() const { return DbRow(values.data(), lengths.data(), fields); }

  unsigned fields = 0;
  size_t consumed = 0;
  std::vector<std::string> texts;
  std::vector<const char*> values;
  std::vector<unsigned long> lengths;
};

}  // namespace zy::fuzz
