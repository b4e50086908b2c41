// A private sound server for tests: a PulseAudio daemon of its own, in a
// throw-away folder (its own runtime folder, home and socket), with a
// headset made of null sinks:
// - "headset_out" ("Headset A"): the headset's loudspeaker, the default
//   playback device; its monitor "headset_out.monitor" hears what is played;
// - "mic_in": what the test plays into it reaches the microphone;
// - "headset_mic" ("Headset A microphone"): the monitor of "mic_in",
//   remapped into an ordinary source, the default capture device.
// Two listeners (parec) keep the null sinks running in 10 ms blocks. The
// server and the listeners are stopped by their process ids; Kill stops the
// server as a crash would.
//
// Threading: one owner thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zy::test {

class PulseServer {
 public:
  PulseServer();
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // Why no server can be run here (the program is missing), or empty.
  static std::string Unavailable();

  // Starts the server (again) and waits until it answers; false on failure.
  bool Start();
  // Stops it (SIGTERM, then SIGKILL) and waits for it.
  void Stop();
  // Kills it at once, as a crash would.
  void Kill();
  bool Running() const { return pid_ > 0; }

  // The address for clients ("unix:/.../native").
  const std::string& Address() const { return address_; }
  // Runs pactl against the server; its exit status, its output in `out`.
  int Pactl(const std::string& args, std::string* out = nullptr) const;
  // The server's log so far.
  std::string Log() const;

 private:
  void StartListeners();
  void StopListeners();

  std::string dir_;
  std::vector<pid_t> listeners_;
  std::string address_;
  pid_t pid_ = -1;
};

}  // namespace zy::test
