/*
 * Runs a private PulseAudio daemon for tests. The constructor makes a throw-away folder and
 * derives the socket address from it. Start writes a start-up script into that folder and forks
 * the daemon with its environment pointed there. It then polls pactl until the daemon answers and
 * starts two parec listeners. Stop and Kill end the listeners before the server, and the
 * destructor also deletes the folder; pid_ above zero means a server is running.
 */
#include "support/PulseServer.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace zy::test {
namespace {

using namespace std::chrono_literals;

// Tries each PATH entry in order and returns the first executable match; "/usr/bin:/bin" is
// searched when PATH is unset, and an empty string means none.
std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

PulseServer::PulseServer() {
  // mkdtemp fills in the XXXXXX in place; on failure dir_ stays empty and Start refuses to run.
  char pattern[] = "/tmp/zy-pulse-XXXXXX";
  if (::mkdtemp(pattern) != nullptr) dir_ = pattern;
  address_ = "unix:" + dir_ + "/native";
}

PulseServer::~PulseServer() {
  Stop();
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

std::string PulseServer::Unavailable() {
  if (FindProgram("pulseaudio").empty()) return "the pulseaudio program is not installed";
  if (FindProgram("pactl").empty()) return "the pactl program is not installed";
  return {};
}

bool PulseServer::Start() {
  // A second Start while the server runs returns true without starting another one.
  if (dir_.empty() || !Unavailable().empty()) return false;
  if (pid_ > 0) return true;
  std::filesystem::create_directories(dir_ + "/runtime");
  std::filesystem::create_directories(dir_ + "/home");
  const std::string config = dir_ + "/server.pa";
  {
    std::ofstream f(config);
    // The ".fail" line makes a failing line of the script fail the daemon's start-up.
    f << ".fail\n"
      << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << dir_ << "/native\n"
      << "load-module module-null-sink sink_name=headset_out "
         "sink_properties='device.description=\"Headset A\"'\n"
      << "load-module module-null-sink sink_name=mic_in "
         "sink_properties='device.description=\"Test feed\"'\n"
      << "load-module module-remap-source master=mic_in.monitor source_name=headset_mic "
         "source_properties='device.description=\"Headset A microphone\"'\n"
      << "set-default-sink headset_out\n"
      << "set-default-source headset_mic\n";
  }
  const std::string program = FindProgram("pulseaudio");
  const std::string log = dir_ + "/server.log";
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  // Child only: the environment changes and the stderr redirection apply to the daemon alone, and
  // _exit(127) ends a child whose exec failed without running the parent's exit handlers.
  if (pid == 0) {
    ::setenv("XDG_RUNTIME_DIR", (dir_ + "/runtime").c_str(), 1);
    ::setenv("PULSE_RUNTIME_PATH", (dir_ + "/runtime").c_str(), 1);
    ::setenv("HOME", (dir_ + "/home").c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::FILE* out = std::freopen(log.c_str(), "a", stderr);
    (void)out;
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::execl(program.c_str(), program.c_str(), "-n", "-F", config.c_str(), "--daemonize=no",
            "--exit-idle-time=-1", "--system=false", "--disallow-exit", "--log-target=stderr",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  pid_ = pid;
  // Up to 100 tries 50 ms apart, about 5 s. A daemon that has already exited is reaped and
  // reported as a failure, and one that is still silent at the end is stopped.
  for (int i = 0; i < 100; ++i) {
    if (Pactl("info") == 0) {
      StartListeners();
      return true;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(50ms);
  }
  Stop();
  return false;
}

// Null sinks left alone run in blocks of up to two seconds, so a stream
// that connects then waits that long for its first data. A listener asking
// for 10 ms on each sink's monitor keeps them running in 10 ms blocks, as
// a sound card would.
void PulseServer::StartListeners() {
  std::vector<std::string> files;
  // Each listener records its monitor as raw 8 kHz mono into a file of its own, so a file that has
  // grown shows the sink is running.
  for (const char* monitor : {"headset_out.monitor", "mic_in.monitor"}) {
    files.push_back(dir_ + "/" + monitor + ".raw");
    const std::string file = files.back();
    const pid_t pid = ::fork();
    if (pid < 0) continue;
    if (pid == 0) {
      const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execlp("parec", "parec", "-s", address_.c_str(), "-d", monitor, "--latency-msec=10",
               "--rate=8000", "--channels=1", "--raw", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    listeners_.push_back(pid);
  }
  // Running once both have had data: the sinks have left their long block.
  for (int i = 0; i < 300; ++i) {
    std::error_code ec;
    if (std::all_of(files.begin(), files.end(), [&](const std::string& f) {
          return std::filesystem::exists(f, ec) && std::filesystem::file_size(f, ec) > 0;
        })) {
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  // What they hear is not kept.
  for (const std::string& f : files) ::truncate(f.c_str(), 0);
}

void PulseServer::StopListeners() {
  for (pid_t pid : listeners_) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  listeners_.clear();
}

void PulseServer::Stop() {
  // The listeners go first because they are clients of this server's socket.
  StopListeners();
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Waits up to 200 × 10 ms, about 2 s, for the daemon to exit on SIGTERM before falling back to
  // Kill.
  for (int i = 0; i < 200; ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
  Kill();
}

void PulseServer::Kill() {
  StopListeners();
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

int PulseServer::Pactl(const std::string& args, std::string* out) const {
  // Only the address is quoted; `args` reaches the shell as given, and 2>&1 puts pactl's error
  // text into `out` as well.
  const std::string command = "pactl -s '" + address_ + "' " + args + " 2>&1";
  std::FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  std::string text;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
  const int status = ::pclose(p);
  if (out != nullptr) *out = text;
  // Returns -1 when popen failed or pactl did not exit normally.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string PulseServer::Log() const {
  // Returns the whole log, or an empty string when the file does not exist.
  std::ifstream f(dir_ + "/server.log");
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace zy::test
