// Requests per second through the command pipe: a real socket, the server's
// thread, one connection per request as every client makes them, with and
// without the traffic log.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "automation/PipeService.h"
#include "directory/DirectoryCopy.h"
#include "link/LinkClient.h"
#include "model/ExtInfo.h"
#include "platform/LocalCommandServer.h"

namespace {

namespace fs = std::filesystem;

// Makes one SOCK_SEQPACKET connection per request. MSG_NOSIGNAL turns a closed peer into a send
// error instead of SIGPIPE. A reply counts when recv returns a non-empty message; any part of it
// beyond 64 bytes is discarded.
bool Ask(const sockaddr_un& address, const std::string& request) {
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0;
  char reply[64];
  ok = ok && recv(fd, reply, sizeof reply, 0) > 0;
  close(fd);
  return ok;
}

void BM_PipeRequests(benchmark::State& state) {
  // The process id keeps the socket, the log and the saved file of concurrent runs apart.
  const fs::path folder = fs::temp_directory_path() / ("zy-pipe-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string path = (folder / "ZazIreviPipe").string();
  zy::LinkClient link;
  zy::CExtInfo extensions;
  zy::CPdirInfo directory;
  // The link is never opened and the models are empty, so a call request has no phone to use.
  zy::PipeService service(link, extensions, directory);
  // range(1) turns on the traffic log. Only kind 0 is also registered with the log on.
  if (state.range(1)) service.SetLog((folder / "DalmLog.txt").string());
  zy::LocalCommandServer server(service);
  if (server.Open(path) != zy::LocalCommandServer::OpenResult::kOk || !server.Start()) {
    state.SkipWithError("no socket");
    return;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  // 0: a call refused (no phone), 1: a syntax error, 2: the directory saved.
  const std::string requests[] = {std::string("[CHIAMATA|600]") + '\0', "[CHIAMATA|600]",
                                  "[SALVAELENCO|" + (folder / "elenco.txt").string() + "]" + '\0'};
  // range(0) indexes the three requests. The registered kinds are 0 to 2.
  const std::string& request = requests[state.range(0)];
  for (auto _ : state) {
    if (!Ask(address, request)) {
      state.SkipWithError("no reply");
      break;
    }
  }
  // kIsRate divides the iteration count by the elapsed time, which gives requests per second.
  state.counters["requests/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // The server is stopped before its folder, socket included, is removed.
  server.Stop();
  fs::remove_all(folder);
}
BENCHMARK(BM_PipeRequests)
    ->ArgNames({"kind", "log"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->UseRealTime();

}  // namespace
