// The directories on loopback against the simulator, each with a baseline
// measured in the same run:
// - loading 10,000 system entries vs the bare range read of their records;
// - loading the private speed dials among 500 extensions x 100 vs the bare
//   range read, with the cache's size;
// - 10,000 lookups by number, indexed vs a scan of the copy;
// - a 10,000-line import: parsing the file alone, and the whole import
//   (delete, write, reload) vs the reload alone;
// - the panels' view of 10,000 and 65,536 rows: fill, keystroke, sort.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "directory/DirectoryCopy.h"
#include "directory/DirectoryCsv.h"
#include "directory/DirectoryView.h"
#include "link/LinkClient.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"

namespace {

// A simulator with `entries` directory entries and `dials` speed dials for
// each of `extensions` extensions, and a link logged in as 200.
struct Pbx {
  Pbx(int extensions, int entries, int dials) {
    pbxsim::Scenario s = pbxsim::Scenario::Generate(extensions);
    s.GenerateDirectory(entries, dials);
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    sim->SetReceivedLimit(64);
    ok = sim->Start(0);
    link.SetPbxAddress("127.0.0.1", sim->Port());
    ok = ok && link.OpenLink();
    zy::SessionFlags flags;
    ok = ok && zy::Login(link, zy::LoginParams{"200", "1234", 20000, 16}, flags).ok;
  }
  std::unique_ptr<pbxsim::Simulator> sim;
  zy::LinkClient link;
  bool ok = false;
};

void BM_LoadSystemDirectory(benchmark::State& state) {
  // range(1) picks the variant: Args({10000, 1}) times the bare range read and Args({10000, 0})
  // the directory's Reload, both against a simulator holding range(0) entries.
  const bool bare = state.range(1) != 0;
  Pbx pbx(4, static_cast<int>(state.range(0)), 0);
  if (!pbx.ok) return state.SkipWithError("simulator");
  zy::CPdirInfo dir;
  for (auto _ : state) {
    if (bare) {
      // Dropping the cached range before each read keeps every iteration from reusing records kept
      // from the previous one. The same mask and value go to both calls, so the read covers
      // exactly the range that was dropped.
      pbx.link.DropCachedRange(0xFFFF, zy::kParamDirEntry);
      if (!pbx.link.ReadParameterRange(0xFFFF, zy::kParamDirEntry))
        return state.SkipWithError("read");
    } else if (!dir.Reload(pbx.link)) {
      return state.SkipWithError("load");
    }
  }
  state.counters["entries"] = static_cast<double>(dir.Snapshot()->Entries().size());
  state.SetLabel(bare ? "bare range read" : "LoadDirectory");
}
// UseRealTime reports wall-clock time, which includes the waits on the simulator's socket, rather
// than only the CPU time of the benchmark thread.
BENCHMARK(BM_LoadSystemDirectory)
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LoadSpeedDials(benchmark::State& state) {
  const bool bare = state.range(0) != 0;
  // There are no system entries here, only 100 speed dials for each of 500 extensions, so the
  // simulator holds 50,000 dial records. Only the logged-in extension's dials count as its own.
  Pbx pbx(500, 0, 100);
  if (!pbx.ok) return state.SkipWithError("simulator");
  zy::CPdipInfo dials;
  for (auto _ : state) {
    if (bare) {
      pbx.link.DropCachedRange(0xFF00, zy::kParamPrivateEntry);
      if (!pbx.link.ReadParameterRange(0xFF00, zy::kParamPrivateEntry))
        return state.SkipWithError("read");
    } else if (!dials.Reload(pbx.link)) {
      return state.SkipWithError("load");
    }
  }
  // The counters come from the state after the last iteration: own is the size of the dials
  // snapshot, cached is the number of items in the link's cache, and cache_kB is its payload bytes
  // divided by 1024 (for example 51,200 bytes gives 50.0).
  state.counters["own"] = static_cast<double>(dials.Snapshot()->Entries().size());
  state.counters["cached"] = static_cast<double>(pbx.link.Cache().Size());
  state.counters["cache_kB"] = static_cast<double>(pbx.link.Cache().PayloadBytes()) / 1024.0;
  state.SetLabel(bare ? "bare range read, 500 x 100" : "LoadPrivateDirectory, 500 x 100");
}
BENCHMARK(BM_LoadSpeedDials)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Builds an in-memory system copy with no PBX behind it. Entry i gets id i, the name "Voce i" and
// the number "06" followed by i padded to six digits, so i = 42 gives "06000042". Every number is
// unique, so each lookup by number can match at most one entry.
zy::DirectorySnapshot BigCopy(int n) {
  std::vector<zy::CDirEntry> entries;
  for (int i = 0; i < n; ++i) {
    char number[16];
    // Below 1,000,000 the number is 8 characters, which fits the 16-byte buffer; this also covers
    // the 65,536-row copy.
    std::snprintf(number, sizeof number, "06%06d", i);
    entries.push_back({static_cast<uint16_t>(i), 0x7FFF, "Voce " + std::to_string(i), number, 0});
  }
  return zy::DirectorySnapshot(zy::DirectoryKind::kSystem, true, 5, "7", std::move(entries));
}

void BM_LookupsByNumber(benchmark::State& state) {
  const bool scan = state.range(0) != 0;
  const zy::DirectorySnapshot copy = BigCopy(10000);
  std::vector<std::string> numbers;
  for (int i = 0; i < 10000; ++i) {
    char number[16];
    // Because 7919 has no factor 2 or 5 in common with 10000, i -> (i * 7919) % 10000 is a
    // permutation of 0..9999. Every entry is therefore looked up exactly once, in scattered order:
    // i = 1 gives 7919 and i = 2 gives 5838.
    std::snprintf(number, sizeof number, "06%06d", (i * 7919) % 10000);
    numbers.push_back(number);
  }
  for (auto _ : state) {
    size_t found = 0;
    for (const auto& n : numbers) {
      if (scan) {
        // The scan compares entries in order and stops at the first match. Over the permuted
        // numbers it averages about 5,000 comparisons per lookup, about 50 million per iteration.
        for (const auto& e : copy.Entries()) {
          if (e.phoneNumber == n) {
            ++found;
            break;
          }
        }
      } else {
        // The bool result of the comparison with nullptr adds 0 or 1, so both variants count the
        // same way.
        found += copy.FindByPhoneNumber(n) != nullptr;
      }
    }
    // Keeping found observable stops the compiler from removing the lookup loops as dead code.
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(scan ? "10,000 lookups, scan" : "10,000 lookups, index");
}
BENCHMARK(BM_LookupsByNumber)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The panel's view over a large copy: filling, one keystroke in "Per nome",
// a click on the name header. The table model of the window adds its own
// cost on top.
void BM_PanelView(benchmark::State& state) {
  // range(0) is the number of rows in the copy. range(1) selects the action: 0 fill, 1 keystroke,
  // 2 header click.
  const int rows = static_cast<int>(state.range(0));
  const int action = static_cast<int>(state.range(1));
  auto copy = std::make_shared<zy::DirectorySnapshot>(BigCopy(rows));
  zy::DirectoryView view(zy::DirectoryKind::kSystem);
  // The view is filled once before timing, so the keystroke and sort actions act on a full view.
  // The fill action sets the same snapshot again on each iteration.
  view.SetSnapshot(copy);
  bool flip = false;
  for (auto _ : state) {
    switch (action) {
      case 0:
        view.SetSnapshot(copy);
        break;
      case 1:
        (void)view.SetFilterText(zy::FilterKind::kName, flip ? "voce 1" : "voce 12");
        break;
      default:
        view.ClickHeader(1);
        break;
    }
    // flip toggles under every action but is read only by the keystroke case.
    flip = !flip;
    benchmark::DoNotOptimize(view.RowCount());
  }
  // The array is indexed by action. The registered arguments use only 0, 1 and 2, so the index
  // stays in range.
  static const char* const kActions[] = {"fill", "keystroke in Per nome", "sort by name"};
  state.SetLabel(std::to_string(rows) + " rows, " + kActions[action]);
}
BENCHMARK(BM_PanelView)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({10000, 2})
    ->Args({65536, 0})
    ->Args({65536, 1})
    ->Args({65536, 2})
    ->Unit(benchmark::kMillisecond);

// Writes a semicolon-separated file with CRLF line endings. For i = 17 the line is "17;Voce
// importata 17;+39 06 100017;2", where the last field is 1 + i % 16. The process id in the name
// keeps concurrent runs from sharing the file.
std::string ImportFileOf(int lines) {
  const std::string path = std::filesystem::temp_directory_path() /
                           ("zy-import-bench-" + std::to_string(::getpid()) + ".csv");
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < lines; ++i) {
    out << i << ";Voce importata " << i << ";+39 06 " << 100000 + i << ";" << 1 + i % 16 << "\r\n";
  }
  return path;
}

void BM_ImportParse(benchmark::State& state) {
  // The file is written once, outside timing. Reading it back happens inside the loop, so the
  // measured time covers both reading and parsing.
  const std::string path = ImportFileOf(10000);
  zy::ImportOptions o;
  o.separator = ';';
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // A fresh counter on each iteration keeps the counts from accumulating across iterations.
    zy::ImportCounter counter;
    size_t accepted = 0;
    for (auto line : zy::SplitLines(text)) {
      // accepted counts only the lines for which ParseImportLine returns a value.
      accepted +=
          zy::ParseImportLine(line, o, zy::DirectoryKind::kSystem, 100000, counter).has_value();
    }
    benchmark::DoNotOptimize(accepted);
  }
  // The file is removed only after the loop; an early return would leave it on disk.
  std::filesystem::remove(path);
  state.SetLabel("read and parse 10,000 lines");
}
BENCHMARK(BM_ImportParse)->Unit(benchmark::kMillisecond);

void BM_ImportIntoPbx(benchmark::State& state) {
  const bool reloadOnly = state.range(0) != 0;
  Pbx pbx(4, 10000, 0);
  if (!pbx.ok) return state.SkipWithError("simulator");
  zy::CPdirInfo dir;
  // The initial Load happens before timing, so dir already holds the copy that the first
  // ImportFile or Reload works against.
  if (!dir.Load(pbx.link)) return state.SkipWithError("load");
  const std::string path = ImportFileOf(10000);
  zy::ImportOptions o;
  o.separator = ';';
  size_t imported = 0;
  for (auto _ : state) {
    if (reloadOnly) {
      if (!dir.Reload(pbx.link)) return state.SkipWithError("reload");
    } else {
      // An import counts as successful only when it ends with a reload. imported keeps the count
      // from the last iteration, so the counter stays 0 in reload-only mode.
      const zy::ImportResult r = zy::ImportFile(pbx.link, dir, path, o);
      if (!r.reloaded) return state.SkipWithError("import");
      imported = r.imported;
    }
  }
  std::filesystem::remove(path);
  state.counters["imported"] = static_cast<double>(imported);
  state.SetLabel(reloadOnly ? "reload alone" : "overwrite import of 10,000 lines");
}
// Iterations(3) fixes the count at three instead of letting the library grow it. Each import
// rewrites 10,000 records on the simulator.
BENCHMARK(BM_ImportIntoPbx)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
