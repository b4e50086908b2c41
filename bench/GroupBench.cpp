// Groups of 1,000 extensions: the groups panel's building (parameter 275 of
// every extension, 273 of every member, ten description files) up to its
// rows, against the same 1,000 reads of 275 alone; the goal is 0.5 s for
// the building.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "hotel/Group.h"
#include "hotel/GroupFile.h"
#include "link/LinkClient.h"
#include "model/ExtInfo.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"

namespace {

// The Rig is ready only when the loaded extension count equals kExtensions. Each iteration
// requires exactly kGroups groups, one per description file.
constexpr int kExtensions = 1000;
constexpr int kGroups = 10;

struct Rig {
  // sim is built from MakeScenario in the initializer list. The description files are written
  // before the simulator starts; file g holds the single line "Gruppo numero g".
  Rig() : sim(MakeScenario()) {
    folder =
        std::filesystem::temp_directory_path() / ("zy-group-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (int g = 1; g <= kGroups; ++g) {
      std::ofstream(folder / zy::GroupFileName(g), std::ios::binary)
          << "Gruppo numero " << g << "\r\n";
    }
    // Each early return leaves ready false, and the benchmarks then skip.
    if (!sim.Start(0)) return;
    link.SetPbxAddress("127.0.0.1", sim.Port());
    if (!link.OpenLink()) return;
    zy::SessionFlags flags;
    zy::LoginParams p;
    p.extension = "200";
    p.password = "1234";
    if (!zy::Login(link, p, flags).ok || !extensions.Load(link)) return;
    ready = extensions.Size() == kExtensions;
  }
  // The link is closed before the simulator stops, and the folder with the description files is
  // removed last.
  ~Rig() {
    link.Close();
    sim.Stop();
    std::filesystem::remove_all(folder);
  }
  static pbxsim::Scenario MakeScenario() {
    pbxsim::Scenario s = pbxsim::Scenario::Generate(kExtensions);
    s.GenerateGroups(kGroups);
    return s;
  }
  std::filesystem::path folder;
  zy::CExtInfo extensions;
  zy::LinkClient link;
  pbxsim::Simulator sim;
  bool ready = false;
};

void BM_GroupsOf1000Extensions(benchmark::State& state) {
  Rig rig;
  if (!rig.ready) return state.SkipWithError("no simulator session");
  const auto all = rig.extensions.Snapshot();
  const auto folder = rig.folder;
  // The reader captures the local copy of folder by reference. That copy outlives the loop, which
  // is the only place the reader is used.
  const zy::GroupDescriptionReader reader = [&folder](uint32_t g) {
    return zy::ReadGroupDescription(folder, static_cast<int>(g));
  };
  for (auto _ : state) {
    // Each iteration reruns the whole load against the same link and snapshot, then builds the
    // rows from the loaded groups.
    const zy::GroupLoad load = zy::LoadGroups(rig.link, all, reader);
    if (!load.ok || load.groups.size() != kGroups) return state.SkipWithError("load failed");
    benchmark::DoNotOptimize(zy::GroupRows(load.groups));
  }
  // Reporting items as iterations x 1000 makes the rate per extension, which is comparable with
  // the bare-read baseline.
  state.SetItemsProcessed(state.iterations() * kExtensions);
}
BENCHMARK(BM_GroupsOf1000Extensions)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: 1,000 bare reads of parameter 275.
void BM_BareReadsOf275(benchmark::State& state) {
  Rig rig;
  if (!rig.ready) return state.SkipWithError("no simulator session");
  const auto all = rig.extensions.Snapshot();
  for (auto _ : state) {
    for (const zy::CExtEntry& e : all) {
      // This is one read per extension, so 1000 reads per iteration.
      benchmark::DoNotOptimize(rig.link.ReadParameter(e.objectId, zy::kParamGroupNumber));
    }
  }
  state.SetItemsProcessed(state.iterations() * kExtensions);
}
BENCHMARK(BM_BareReadsOf275)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
