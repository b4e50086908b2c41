// The call list at 100,000 entries: the store loaded and saved against the
// same bytes read and written raw (with the same flush and rename), and
// 10,000 records merged into the full list through the list's indexes
// against a linear search for the entry of each record.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/DebugTrace.h"
#include "history/CallInfo.h"

namespace {

namespace fs = std::filesystem;

// The list's size for the load, save and merge benches; Entries() gives each entry a distinct
// number, so 100,000 entries are 100,000 separate list rows.
constexpr int kEntries = 100000;
// Record i names the number of entry i * 10, so the 10,000 records reach entries 0 to 99,990 and
// each one meets an existing number.
constexpr int kRecords = 10000;

// The type cycles through 1, 2 and 4, and the low 16 bits of dateWord carry i % 1440 / 60 above i
// % 60; for example, i = 125 gives 2 << 8 | 5, so 0x0C010205.
std::vector<zy::CCallEntry> Entries(int n) {
  std::vector<zy::CCallEntry> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    zy::CCallEntry& e = out[static_cast<size_t>(i)];
    e.type = static_cast<uint16_t>(1 << (i % 3));
    e.occurrences = 1;
    e.year = 26;
    e.dateWord =
        0x0C010000u | static_cast<uint32_t>(i % 1440 / 60) << 8 | static_cast<uint32_t>(i % 60);
    char number[16];
    std::snprintf(number, sizeof number, "06%08d", i);
    e.number = number;
  }
  return out;
}

// Fields are separated by NUL bytes written through %c with 0, and snprintf counts them in n;
// copying n + 1 bytes keeps the closing NUL as well.
std::vector<uint8_t> Record(int i) {
  char text[96];
  // Numbers of the list (every tenth), newer than their entries.
  const int n = snprintf(text, sizeof text, "%x%c1%c06%08d%c1a%cc02%c900%c0%c%x", 1 + (i * 10) % 3,
                         0, 0, i * 10, 0, 0, 0, 0, 0, i + 1);
  return std::vector<uint8_t>(text, text + n + 1);
}

// A unique temporary folder per bench, removed with everything in it when the bench ends; the
// error_code overload keeps removal from throwing.
struct Folder {
  Folder() {
    char tmpl[] = "/tmp/zy-callbench-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// Trace output is thrown away so that writing it does not count in the timed loops.
void Quiet() {
  zy::SetDebugTraceSink([](std::string_view) {});
}

void BM_LoadCalls(benchmark::State& state) {
  Quiet();
  // The store file is written before the loop, so each iteration times only LoadCalls on the same
  // 0x10 store.
  Folder folder;
  const auto bytes = zy::EncodeCallStore(Entries(kEntries));
  {
    FILE* f = std::fopen((folder.path / zy::CallStoreFileName(0x10)).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  zy::CCallInfo calls;
  calls.SetStoreFolder(folder.path);
  for (auto _ : state) {
    benchmark::DoNotOptimize(calls.LoadCalls(0x10));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadCalls)->Unit(benchmark::kMillisecond);

void BM_RawRead(benchmark::State& state) {
  Folder folder;
  const auto bytes = zy::EncodeCallStore(Entries(kEntries));
  const fs::path file = folder.path / "raw";
  {
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // The buffer is allocated once outside the loop, so the raw read times only open, read and
  // close, reading until the buffer is full or read returns zero or an error.
  std::vector<uint8_t> in(bytes.size());
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    size_t got = 0;
    while (got < in.size()) {
      const ssize_t n = ::read(fd, in.data() + got, in.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(in.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

void BM_SaveCalls(benchmark::State& state) {
  Quiet();
  Folder folder;
  zy::CCallInfo calls;
  calls.SetStoreFolder(folder.path);
  (void)calls.LoadCalls(0x10);
  for (const auto& e : Entries(kEntries)) calls.ApplyEntry(e);
  for (auto _ : state) {
    if (calls.SaveCalls() != zy::CallStoreSave::kSaved) state.SkipWithError("not saved");
  }
}
BENCHMARK(BM_SaveCalls)->Unit(benchmark::kMillisecond);

void BM_RawWrite(benchmark::State& state) {
  Folder folder;
  const auto bytes = zy::EncodeCallStore(Entries(kEntries));
  const fs::path file = folder.path / "raw", temp = folder.path / "raw.new";
  for (auto _ : state) {
    // Each iteration writes to a temporary file, syncs and closes it, then renames it over the
    // target, matching the store's flush and rename.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      state.SkipWithError("short write");
    }
    ::fsync(fd);
    ::close(fd);
    std::rename(temp.c_str(), file.c_str());
  }
}
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);

// 10,000 records into 100,000 entries, grouped, through the list.
void BM_MergeIndexed(benchmark::State& state) {
  Quiet();
  std::vector<std::vector<uint8_t>> records;
  for (int i = 0; i < kRecords; ++i) records.push_back(Record(i));
  const auto entries = Entries(kEntries);
  for (auto _ : state) {
    // Merging changes the list, so each iteration rebuilds it from the entries with the timer
    // paused and times only the merge.
    state.PauseTiming();
    zy::CCallInfo calls;
    for (const auto& e : entries) calls.ApplyEntry(e);
    state.ResumeTiming();
    for (const auto& r : records) calls.ApplyCallRecord(r);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_MergeIndexed)->Unit(benchmark::kMillisecond);

// The same merge with the entry of each record found by walking the list.
void BM_MergeLinear(benchmark::State& state) {
  std::vector<zy::CCallEntry> parsed;
  // Records are parsed outside the loop, so the linear bench times only the search and the update.
  for (int i = 0; i < kRecords; ++i) parsed.push_back(zy::ParseCallRecord(Record(i)));
  const auto entries = Entries(kEntries);
  for (auto _ : state) {
    state.PauseTiming();
    auto list = entries;
    state.ResumeTiming();
    for (const auto& r : parsed) {
      bool found = false;
      for (auto& e : list) {
        if (e.type == r.type && e.number == r.number) {
          // An entry is updated only when the record is at least as new, by year and then
          // dateWord, and occurrences grows only when the callId differs; a record with no match
          // is appended.
          if (r.year > e.year || (r.year == e.year && r.dateWord >= e.dateWord)) {
            e.dateWord = r.dateWord;
            if (r.callId != e.callId) ++e.occurrences;
            e.callId = r.callId;
          }
          found = true;
          break;
        }
      }
      if (!found) list.push_back(r);
    }
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
// Up to 10,000 × 100,000 comparisons per pass, so one iteration is enough.
BENCHMARK(BM_MergeLinear)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
