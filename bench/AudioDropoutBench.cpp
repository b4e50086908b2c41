// Dropouts of a call's sound through a private sound server, with the
// machine idle and with every core kept busy, in the same run.
//
// The phone logs in to the simulator, dials its echo service (600) and
// carries the call through the server's null-sink headset; an 850 Hz tone is
// played into the headset's microphone and the loudspeaker's monitor is
// recorded. Once the echo is heard, the recording is cut into 20 ms windows:
// "silent" windows (below -40 dBFS) are dropouts, "weak" ones (more than
// 3 dB under the tone's level) lost part of their sound. The monitor's own
// lost frames are counted apart, so the listener's faults are not taken for
// the phone's. The load is one busy shell loop per argument (`sh -c 'while
// :; do :; done'`, normal priority), started once the echo is heard.
//
// Needs the pulseaudio program; skipped without it.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/FrameBuilders.h"
#include "link/LinkClient.h"
#include "media/MediaControl.h"
#include "pbxsim/Simulator.h"
#include "phone/PhoneAudio.h"
#include "phone/Session.h"
#include "platform/PulseAudioDevice.h"
#include "platform/VirtualAudioDevice.h"
#include "support/HeadsetListener.h"
#include "support/PulseServer.h"
#include "support/ToneMeasure.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kToneHz = 850;
constexpr int16_t kTonePeak = 8192;     // -15 dBFS rms
constexpr size_t kWindowSamples = 160;  // 20 ms
constexpr size_t kWindows = 600;
constexpr double kSilentDbfs = -40;

// The first media command the link reports.
class MediaEvents : public zy::LinkEventSink {
 public:
  void Post(zy::LinkEvent event) override {
    if (auto* m = std::get_if<zy::MediaEvent>(&event)) {
      std::lock_guard lock(mutex_);
      if (!command_) command_ = m->command;
      cv_.notify_all();
    }
  }
  std::optional<uint16_t> Wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, limit, [&] { return command_.has_value(); });
    return command_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<uint16_t> command_;
};

// The headset's listener with this bench's tone.
class Listener : public zy::test::HeadsetListener {
 public:
  explicit Listener(const std::string& address) : HeadsetListener(address, kToneHz, kTonePeak) {}
};

// Busy shell loops, stopped by their process ids.
class Load {
 public:
  explicit Load(int loops) {
    for (int i = 0; i < loops; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~Load() {
    for (pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// An even UDP port with the next one free too (RTP and RTCP).
int FreeEvenPort() {
  for (int port = 30000 + 2 * (::getpid() % 5000); port < 65534; port += 2) {
    bool free = true;
    for (int p : {port, port + 1}) {
      const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(p));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      free = free && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(s);
    }
    if (free) return port;
  }
  return 20000;
}

void BM_EchoDropouts(benchmark::State& state) {
  const int loops = static_cast<int>(state.range(0));
  const bool muteCheck = state.range(1) != 0;
  const std::string why = zy::test::PulseServer::Unavailable();
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) {
    zy::test::PulseServer server;
    if (!server.Start()) {
      state.SkipWithError("the sound server did not start");
      return;
    }
    pbxsim::Scenario scenario;
    scenario.AddExtension(0x0011, "201").password = "1234";
    pbxsim::MediaService echo;
    echo.number = "600";
    echo.mode = pbxsim::MediaMode::kEcho;
    scenario.AddMediaService(echo);
    pbxsim::Simulator sim(std::move(scenario));
    if (!sim.Start(0)) {
      state.SkipWithError("simulator");
      return;
    }
    MediaEvents events;
    zy::LinkClient link(&events);
    link.SetPbxAddress("127.0.0.1", sim.Port());
    zy::StartupSettings settings;
    settings.rtpPort = FreeEvenPort();
    zy::LoginParams params{"201", "1234", static_cast<uint16_t>(settings.rtpPort), 0};
    zy::SessionFlags flags;
    if (!link.OpenLink() || !zy::Login(link, params, flags).ok) {
      state.SkipWithError("login failed");
      return;
    }
    auto audio =
        std::make_unique<zy::PhoneAudio>(std::make_unique<zy::PulseAudioSystem>(server.Address()),
                                         std::filesystem::temp_directory_path().string());
    audio->Media().SetTrace([](std::string_view) {});
    audio->Configure(settings);
    bool dialled = audio->CheckAvailable() == 0 && zy::SendKey(link, 'X');
    for (char d : std::string("600")) dialled = dialled && zy::SendKey(link, d);
    const auto command = dialled ? events.Wait(5s) : std::nullopt;
    if (!command || *command != zy::kAudioVoice || audio->OnMedia(*command, link.State()) != 0) {
      state.SkipWithError("the call to the echo service did not start");
      return;
    }

    Listener ear(server.Address());
    const auto delay = ear.Start() ? ear.WaitForTone(3s) : std::nullopt;
    if (!delay) {
      state.SkipWithError("no echo");
      return;
    }
    Load load(loops);
    std::this_thread::sleep_for(500ms);  // the load settles
    const auto cpuStart = audio->Engine().RunStats();
    const auto measureStart = Clock::now();
    ear.Clear();
    bool muted = false;
    while (ear.Heard() < kWindows * kWindowSamples && Clock::now() - measureStart < 30s) {
      if (muteCheck && !muted && Clock::now() - measureStart > 3s) {
        muted = server.Pactl("set-sink-mute mic_in 1") == 0;
        std::this_thread::sleep_for(400ms);
        if (server.Pactl("set-sink-mute mic_in 0") != 0) muted = false;
      }
      std::this_thread::sleep_for(20ms);
    }
    if (muteCheck && !muted) {
      state.SkipWithError("the microphone's feed could not be muted");
      return;
    }
    const auto heard = ear.Take();
    const auto cpu = audio->Engine().RunStats();
    const double seconds = std::chrono::duration<double>(Clock::now() - measureStart).count();
    const uint64_t lost = ear.LostFrames();
    ear.Stop();
    audio->StopMedia();
    audio.reset();
    link.Close();
    sim.Stop();

    const double toneDbfs = 20 * std::log10(kTonePeak / 32768.0 / std::sqrt(2.0));
    size_t windows = 0, silent = 0, weak = 0;
    for (size_t at = 0; at + kWindowSamples <= heard.size(); at += kWindowSamples) {
      const std::span<const int16_t> w(heard.data() + at, kWindowSamples);
      const double level = zy::test::LevelDbfs(w);
      ++windows;
      silent += level < kSilentDbfs;
      weak += level >= kSilentDbfs && level < toneDbfs - 3;
    }
    state.counters["windows"] = static_cast<double>(windows);
    state.counters["silent"] = static_cast<double>(silent);
    state.counters["weak"] = static_cast<double>(weak);
    state.counters["monitor_lost_frames"] = static_cast<double>(lost);
    state.counters["tone_to_echo_ms"] = static_cast<double>(delay->count());
    state.counters["worker_cpu_pct"] = (cpu.workerCpuNs - cpuStart.workerCpuNs) / 1e7 / seconds;
  }
  std::string label = loops == 0 ? "idle" : std::to_string(loops) + " busy loops";
  if (muteCheck) label += ", microphone muted 400 ms";
  state.SetLabel(label);
}
BENCHMARK(BM_EchoDropouts)
    ->ArgNames({"busy_loops", "mute_check"})
    ->Args({0, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
