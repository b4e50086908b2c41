// A 100,000-line recipient list, from the file on disk: reading its bytes
// alone (the baseline), and reading and parsing it into recipients as the
// send dialog does. Every fiftieth line is refused (no separator).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "messaging/SmsList.h"

namespace {

const std::string& ListFile() {
  static const std::string path = [] {
    const auto p = std::filesystem::temp_directory_path() /
                   ("zy-smslist-bench-" + std::to_string(::getpid()) + ".txt");
    std::ofstream out(p, std::ios::binary);
    for (int i = 0; i < 100000; ++i) {
      if (i % 50 == 49) {
        out << "riga senza separatore " << i << "\r\n";
      } else {
        out << "\"Cliente " << i << "\";+39 333," << (1000000 + i) << "\r\n";
      }
    }
    return p.string();
  }();
  return path;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return std::move(s).str();
}

void BM_ReadListBytes(benchmark::State& state) {
  const std::string& path = ListFile();
  for (auto _ : state) benchmark::DoNotOptimize(ReadBytes(path));
}
BENCHMARK(BM_ReadListBytes)->Unit(benchmark::kMillisecond);

void BM_ReadAndParseList(benchmark::State& state) {
  const std::string& path = ListFile();
  size_t recipients = 0;
  for (auto _ : state) {
    const zy::SmsList list = zy::ParseSmsList(ReadBytes(path));
    recipients = list.recipients.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["recipients"] = static_cast<double>(recipients);
}
BENCHMARK(BM_ReadAndParseList)->Unit(benchmark::kMillisecond);

}  // namespace
