// The login's pipe step: when "CheckPipe" is on, the local command pipe's
// server is started before the PBX is asked anything. A socket another
// program serves (or a place that cannot be used) stops the login with
// message 408 and leaves the login dialog open; a second "Entra..." keeps
// a server that already runs. The server is stopped at shutdown, or when
// the login is given up.
//
// Threading: window thread (the server serves on its own thread).
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "automation/PipeService.h"
#include "base/SettingsStore.h"
#include "platform/LocalCommandServer.h"

class QWidget;

namespace zy {

class PipeLoginStep {
 public:
  PipeLoginStep(PipeService& service, const SettingsStore& store);
  ~PipeLoginStep();
  PipeLoginStep(const PipeLoginStep&) = delete;
  PipeLoginStep& operator=(const PipeLoginStep&) = delete;

  // The step: true when the pipe is off or runs (started now or before);
  // false, message 408 shown on `parent`, when it cannot be started.
  [[nodiscard]] bool Start(QWidget* parent);
  void Stop();
  // The running server; null when none runs.
  const LocalCommandServer* Server() const { return server_.get(); }
  // Told the socket's path each time a server is started.
  void SetStartedHook(std::function<void(const QString& path)> hook) { started_ = std::move(hook); }

 private:
  PipeService& service_;
  const SettingsStore& store_;
  std::unique_ptr<LocalCommandServer> server_;
  std::function<void(const QString&)> started_;
};

}  // namespace zy
