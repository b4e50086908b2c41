// The sound libraries' own diagnostics on the sound-card path, taken when no
// sound server answers: PortAudio started on a machine whose server address
// leads nowhere, or whose server was just killed, makes ALSA's library (and
// JACK's, where PortAudio brings it) complain. The process's real standard
// error is captured: the lines reach it only with ZYPHONE_AUDIO_DEBUG, and
// reach the trace whenever one is set.
#include "platform/SoundLibraryLog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/DebugTrace.h"
#include "media/AudioDevice.h"
#include "platform/AudioSystems.h"
#include "support/PulseServer.h"

namespace zy {
namespace {

// An environment variable set (or unset) for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// What the process writes on file descriptor 2 meanwhile, whoever writes it.
class CapturedStandardError {
 public:
  explicit CapturedStandardError(std::filesystem::path file) : file_(std::move(file)) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~CapturedStandardError() { Text(); }
  CapturedStandardError(const CapturedStandardError&) = delete;
  CapturedStandardError& operator=(const CapturedStandardError&) = delete;

  // Ends the capture and returns what was written.
  std::string Text() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
    }
    std::ifstream in(file_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path file_;
  int saved_ = -1;
};

bool HasAlsaLine(const std::string& text) { return text.find("ALSA lib ") != std::string::npos; }

struct Case {
  const char* name;
  bool debug;       // ZYPHONE_AUDIO_DEBUG set
  bool traceSink;   // a trace sink installed (else the trace is standard error)
  bool onStderr;    // the library's lines appear on standard error
  bool lostServer;  // a server answered first, then was killed
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SoundLibraryLogTest : public ::testing::TestWithParam<Case> {};

TEST_P(SoundLibraryLogTest, LinesOfTheCardPathGoToTheTraceAndToStderrOnlyWhenAskedFor) {
  const Case& c = GetParam();
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zy-soundlog-" + std::to_string(::getpid()) + "-" + c.name);
  std::filesystem::create_directories(dir);
  std::optional<test::PulseServer> pulse;
  if (c.lostServer) {
    const std::string why = test::PulseServer::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    pulse.emplace();
    ASSERT_TRUE(pulse->Start()) << pulse->Log();
  }
  ScopedEnv server("PULSE_SERVER",
                   pulse ? pulse->Address() : "unix:" + (dir / "no-server").string());
  ScopedEnv debug("ZYPHONE_AUDIO_DEBUG", c.debug ? std::optional<std::string>("1") : std::nullopt);

  std::vector<std::string> trace;
  if (c.traceSink) {
    SetDebugTraceSink([&trace](std::string_view line) { trace.emplace_back(line); });
  }
  struct SinkReset {
    ~SinkReset() { SetDebugTraceSink({}); }
  } sinkReset;
  std::string captured;
  {
    CapturedStandardError err(dir / "stderr.txt");
    std::string error;
    auto system = MakeAudioSystem("", error);
    ASSERT_TRUE(system) << error;
    if (pulse) {
      ASSERT_GT(system->DeviceCount(AudioDirection::kPlayback), 0) << "the server's devices";
      const uint64_t changes = system->ListChanges();
      pulse->Kill();
      // The server's end is noticed on its own thread; the next look after
      // that switches to the sound card.
      for (int i = 0; i < 300 && system->ListChanges() == changes; ++i) {
        (void)system->DeviceCount(AudioDirection::kPlayback);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_NE(system->ListChanges(), changes) << "still on the lost server";
    }
    // The sound card's devices, looked for and opened as a call would.
    const int devices = system->DeviceCount(AudioDirection::kPlayback);
    std::unique_ptr<AudioPlayback> playback;
    std::unique_ptr<AudioCapture> capture;
    (void)system->OpenPlayback(kDefaultAudioDevice, nullptr, playback);
    (void)system->OpenCapture(kDefaultAudioDevice, capture);
    (void)system->OpenPlayback(devices, nullptr, playback);
    playback.reset();
    capture.reset();
    system.reset();
    captured = err.Text();
  }
  std::filesystem::remove_all(dir);

  if (c.onStderr) {
    EXPECT_TRUE(HasAlsaLine(captured)) << captured;
  } else {
    EXPECT_EQ(captured, "");
  }
  if (c.traceSink) {
    bool alsa = false;
    for (const auto& line : trace) {
      alsa = alsa || line.starts_with("ALSA lib ");
      // The library's messages arrive as a format and its arguments.
      EXPECT_EQ(line.find('%'), std::string::npos) << line;
      EXPECT_FALSE(line.ends_with("\n")) << line;
      if (c.onStderr) {
        EXPECT_NE(captured.find(line + "\n"), std::string::npos) << line;
      }
    }
    EXPECT_TRUE(alsa) << ::testing::PrintToString(trace);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundLibraryLogTest,
    ::testing::Values(Case{"quiet_with_trace", false, true, false, false},
                      Case{"quiet_without_trace", false, false, false, false},
                      Case{"debug_with_trace", true, true, true, false},
                      Case{"debug_without_trace", true, false, true, false},
                      Case{"quiet_after_server_lost", false, true, false, true},
                      Case{"debug_after_server_lost", true, true, true, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zy
