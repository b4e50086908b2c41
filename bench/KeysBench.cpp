// The programmable keys, each with a baseline measured in the same run:
// - the keys' load: 2048 own keys among 100,352 key records of 49
//   extensions in the range answer, vs the bare range read of them;
// - building the panel's list of 2048 keys with 500 stored-number reads,
//   vs 500 bare reads;
// - one tick of 2048 flashing keys, vs a tick of 2048 steady ones;
// - 10,000 lamp updates.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "link/LinkClient.h"
#include "model/ExtInfo.h"
#include "operator/KeyInfo.h"
#include "operator/ProgKey.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"

namespace {

// The extensions take ids kOwnId to kOwnId + 48 and numbers 200 to 248. The login as 200 therefore
// lands on kOwnId.
constexpr uint16_t kOwnId = 0x8010;

// 49 extensions with 2048 keys each (the first is the own one, logged in),
// and `stored` stored-number texts.
struct Pbx {
  explicit Pbx(int stored = 0) {
    pbxsim::Scenario s;
    // 49 extensions with 2048 keys each give the 100,352 key records of the range answer.
    for (int e = 0; e < 49; ++e) {
      auto& ext = s.AddExtension(static_cast<uint16_t>(kOwnId + e), std::to_string(200 + e));
      ext.password = "1";
      for (int k = 0; k < 2048; ++k) {
        // Keys below stored get function 0x2000 + k and the others 0x8000 + k. The text is the hex
        // of 0x10000 | function: k = 5 gives "12005", and k = 700 gives "182BC".
        const uint32_t function =
            k < stored ? 0x2000u + static_cast<uint32_t>(k) : 0x8000u + static_cast<uint32_t>(k);
        char text[16];
        std::snprintf(text, sizeof text, "%X", 0x10000u | function);
        ext.keys.push_back(text);
      }
    }
    // Stored-number texts exist only for the first stored keys, at ids 0x2000 + k. For example, k
    // = 0 gets "061000000".
    for (int k = 0; k < stored; ++k) {
      s.SetRecord(static_cast<uint16_t>(0x2000 + k), zy::kParamStoredNumberText,
                  "06" + std::to_string(1000000 + k));
    }
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    sim->SetReceivedLimit(64);
    ok = sim->Start(0);
    link.SetPbxAddress("127.0.0.1", sim->Port());
    ok = ok && link.OpenLink();
    zy::SessionFlags flags;
    ok = ok && zy::Login(link, zy::LoginParams{"200", "1", 20000, 16}, flags).ok;
  }
  std::unique_ptr<pbxsim::Simulator> sim;
  zy::LinkClient link;
  bool ok = false;
};

void BM_LoadKeys(benchmark::State& state) {
  const bool bare = state.range(0) != 0;
  Pbx pbx;
  if (!pbx.ok) return state.SkipWithError("simulator");
  zy::CKeyInfo keys;
  for (auto _ : state) {
    // Dropping the key range before either branch makes both variants fetch the 100,352 records
    // from the simulator on every iteration.
    pbx.link.DropCachedRange(zy::kKeyRangeMask, zy::kKeyRangeValue);
    if (bare) {
      if (!pbx.link.ReadParameterRange(zy::kKeyRangeMask, zy::kKeyRangeValue))
        return state.SkipWithError("read");
    } else {
      // Clear before Load makes each iteration start from an empty list.
      keys.Clear();
      if (!keys.Load(pbx.link)) return state.SkipWithError("load");
    }
  }
  // The count is read after the last iteration, from whatever the last Load left.
  state.counters["keys"] = static_cast<double>(keys.Size());
  state.SetLabel(bare ? "bare range read" : "CKeyInfo::Load");
}
BENCHMARK(BM_LoadKeys)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildWithStoredNumbers(benchmark::State& state) {
  const bool bare = state.range(0) != 0;
  Pbx pbx(500);
  if (!pbx.ok) return state.SkipWithError("simulator");
  zy::CKeyInfo keys;
  // Keys and extensions are loaded once, before timing, so the timed branch measures only Build
  // and its stored-number reads.
  if (!keys.Load(pbx.link)) return state.SkipWithError("load");
  zy::CExtInfo extensions;
  if (!extensions.Load(pbx.link)) return state.SkipWithError("extensions");
  zy::CProgKeyList list;
  for (auto _ : state) {
    if (bare) {
      // These are the same 500 ids that the scenario filled with stored-number texts, read one by
      // one with no list built.
      for (uint16_t k = 0; k < 500; ++k) {
        benchmark::DoNotOptimize(
            pbx.link.ReadParameter(static_cast<uint16_t>(0x2000 + k), zy::kParamStoredNumberText));
      }
    } else {
      list.Build(keys, extensions, zy::LinkStoredNumberReader(pbx.link));
    }
  }
  state.SetLabel(bare ? "500 bare reads" : "build of 2048 keys, 500 stored numbers");
}
BENCHMARK(BM_BuildWithStoredNumbers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A list of 2048 keys without a PBX.
void MakeList(zy::CProgKeyList& list, uint8_t state) {
  std::vector<zy::CKeyEntry> entries;
  // Entry k gets 0x10000 | (0x300 + (k & 0xFF)), so the values repeat every 256 keys: k = 257
  // gives 0x10301. The list is built with a static empty extension model and an empty reader, so
  // no stored numbers are read.
  for (uint16_t k = 0; k < 2048; ++k) entries.push_back({k, 0x10000u | (0x0300u + (k & 0xFF))});
  static const zy::CExtInfo extensions;
  list.Build(entries, extensions, {});
  // Every lamp gets the same state. BM_TickFlashing passes 1 for its steady label and 3 for its
  // flashing label.
  for (uint16_t k = 0; k < 2048; ++k) (void)list.SetLamp(k, state);
}

void BM_TickFlashing(benchmark::State& state) {
  const bool steady = state.range(0) != 0;
  zy::CProgKeyList list;
  MakeList(list, steady ? 1 : 3);
  size_t changed = 0;
  // changed sums the sizes of the lists that Tick returns. The counter divides by the iterations
  // to give the average per tick.
  for (auto _ : state) changed += list.Tick().size();
  state.counters["changed/tick"] =
      static_cast<double>(changed) / static_cast<double>(state.iterations());
  state.SetLabel(steady ? "2048 steady keys" : "2048 flashing keys");
}
BENCHMARK(BM_TickFlashing)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_LampUpdates(benchmark::State& state) {
  zy::CProgKeyList list;
  MakeList(list, 0);
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      benchmark::DoNotOptimize(
          list.SetLamp(static_cast<uint16_t>(i % 2048), static_cast<uint8_t>(1 + i % 7)));
    }
  }
  state.SetLabel("10,000 lamp updates");
}
BENCHMARK(BM_LampUpdates)->Unit(benchmark::kMicrosecond);

}  // namespace
