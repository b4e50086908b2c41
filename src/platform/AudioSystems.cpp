/*
 * Builds the process's AudioSystem from a text choice. "none" gives a system with no devices, an
 * empty choice gives the desktop system, and "virtual..." gives a VirtualAudioSystem with one
 * device built from the parsed options. The desktop system forwards each call to the sound server
 * while it is connected, and otherwise to a PortAudio system made on first need.
 * CombinedAudioSystem maps one run of ids across several systems by subtracting each system's
 * count in turn.
 */
#include "platform/AudioSystems.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/PortAudioDevice.h"
#include "platform/PulseAudioDevice.h"
#include "platform/VirtualAudioDevice.h"

namespace zy {
namespace {

// Several systems in a row: the ids of each kind run through the first
// system's devices, then the next one's. The default device is the default
// of one chosen system.
class CombinedAudioSystem : public AudioSystem {
 public:
  CombinedAudioSystem(std::vector<std::unique_ptr<AudioSystem>> parts, size_t defaultPart)
      : parts_(std::move(parts)), defaultPart_(defaultPart) {}

  int DeviceCount(AudioDirection direction) override {
    int n = 0;
    for (auto& p : parts_) n += p->DeviceCount(direction);
    return n;
  }
  std::optional<std::string> DeviceName(AudioDirection direction, int id) override {
    int local = id;
    AudioSystem* part = Locate(direction, local);
    return part != nullptr && local >= 0 ? part->DeviceName(direction, local) : std::nullopt;
  }
  uint64_t ListChanges() const override {
    uint64_t n = 0;
    // A change in any part changes the sum.
    for (const auto& p : parts_) n += p->ListChanges();
    return n;
  }
  bool QueryFormat(AudioDirection direction, int id) override {
    int local = id;
    AudioSystem* part = Locate(direction, local);
    return part != nullptr && part->QueryFormat(direction, local);
  }
  uint32_t OpenCapture(int id, std::unique_ptr<AudioCapture>& out) override {
    int local = id;
    AudioSystem* part = Locate(AudioDirection::kCapture, local);
    return part != nullptr ? part->OpenCapture(local, out) : kAudioErrBadDevice;
  }
  uint32_t OpenPlayback(int id, AudioFrameSource* source,
                        std::unique_ptr<AudioPlayback>& out) override {
    int local = id;
    AudioSystem* part = Locate(AudioDirection::kPlayback, local);
    return part != nullptr ? part->OpenPlayback(local, source, out) : kAudioErrBadDevice;
  }

 private:
  // The system holding device `id`, with `id` made its own.
  AudioSystem* Locate(AudioDirection direction, int& id) {
    // The default id is tested before the negative check; it goes to the chosen part with the id
    // unchanged.
    if (id == kDefaultAudioDevice) {
      return defaultPart_ < parts_.size() ? parts_[defaultPart_].get() : nullptr;
    }
    if (id < 0) return nullptr;
    // With capture counts 3 and 2, id 4 passes the first part as 1, which is below 2, so the
    // second part gets local id 1.
    for (auto& p : parts_) {
      const int n = p->DeviceCount(direction);
      if (id < n) return p.get();
      id -= n;
    }
    // Ids past the total give null, as does every id when there are no parts; the opens then
    // return kAudioErrBadDevice.
    return nullptr;
  }

  std::vector<std::unique_ptr<AudioSystem>> parts_;
  size_t defaultPart_;
};

// The desktop's sound server while one answers, else the sound card
// through PortAudio (made when first needed). The server is asked again at
// every use, so one that starts (or comes back) later takes over.
class DesktopAudioSystem : public AudioSystem {
 public:
  DesktopAudioSystem() : pulse_(std::make_unique<PulseAudioSystem>()) {}

  int DeviceCount(AudioDirection direction) override { return Active().DeviceCount(direction); }
  std::optional<std::string> DeviceName(AudioDirection direction, int id) override {
    return Active().DeviceName(direction, id);
  }
  int DefaultDevice(AudioDirection direction) override { return Active().DefaultDevice(direction); }
  // The server's changes, plus one for each switch between server and card.
  uint64_t ListChanges() const override {
    std::lock_guard lock(mutex_);
    return pulse_->ListChanges() + switches_;
  }
  bool QueryFormat(AudioDirection direction, int id) override {
    return Active().QueryFormat(direction, id);
  }
  uint32_t OpenCapture(int id, std::unique_ptr<AudioCapture>& out) override {
    return Active().OpenCapture(id, out);
  }
  uint32_t OpenPlayback(int id, AudioFrameSource* source,
                        std::unique_ptr<AudioPlayback>& out) override {
    return Active().OpenPlayback(id, source, out);
  }

 private:
  AudioSystem& Active() {
    // Connected is asked before the lock is taken, so the server query never runs under mutex_.
    const bool server = pulse_->Connected();
    std::lock_guard lock(mutex_);
    // onServer_ starts true, so a first use without a server counts one switch.
    if (server != onServer_) {
      onServer_ = server;
      ++switches_;
    }
    if (server) return *pulse_;
    // The card system is made once and kept after the server returns, ready for the next
    // fall-back.
    if (!card_) card_ = std::make_unique<PortAudioSystem>();
    return *card_;
  }

  std::unique_ptr<PulseAudioSystem> pulse_;
  mutable std::mutex mutex_;
  bool onServer_ = true;
  uint64_t switches_ = 0;
  std::unique_ptr<PortAudioSystem> card_;
};

}  // namespace

std::unique_ptr<AudioSystem> MakeAudioSystem(std::string_view choice, std::string& error) {
  std::vector<std::unique_ptr<AudioSystem>> parts;
  // With no parts, the combined system has no devices and every open fails.
  if (choice == "none") {
    return std::make_unique<CombinedAudioSystem>(std::move(parts), 0);
  }
  if (choice.empty()) return std::make_unique<DesktopAudioSystem>();
  if (!choice.starts_with("virtual")) {
    error = "ZYPHONE_AUDIO: \"virtual[:OPTION...]\", \"none\" or nothing";
    return nullptr;
  }
  auto config = ParseVirtualAudioSpec(choice, error);
  if (!config) {
    error = "ZYPHONE_AUDIO: " + error;
    return nullptr;
  }
  auto system = std::make_unique<VirtualAudioSystem>();
  VirtualAudioDevice& device = system->AddDevice(std::move(*config));
  if (!device.FileError().empty()) {
    error = "ZYPHONE_AUDIO: " + device.FileError();
    return nullptr;
  }
  return system;
}

// An overwrite flag of 0 keeps a role the environment already set.
void SetProcessSoundRole() { setenv(kSoundRoleVariable, "phone", 0); }

std::unique_ptr<AudioSystem> MakeProcessAudioSystem() {
  const char* env = std::getenv("ZYPHONE_AUDIO");
  std::string error;
  // An unset variable counts as the empty choice, which means the desktop system.
  auto system = MakeAudioSystem(env != nullptr ? env : "", error);
  if (system) return system;
  std::fprintf(stderr, "zyphone: %s; using the sound card\n", error.c_str());
  // On a bad choice the error is printed, and the desktop system is used instead.
  return MakeAudioSystem("", error);
}

}  // namespace zy
