/*
 * Starts the local command pipe's server for the login when the settings ask for it, and holds it
 * until Stop, which the destructor also calls.
 */
#include "app/PipeLoginStep.h"

#include "base/StringIds.h"
#include "base/gui/BusyCursor.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"

namespace zy {

PipeLoginStep::PipeLoginStep(PipeService& service, const SettingsStore& store)
    : service_(service), store_(store) {}

PipeLoginStep::~PipeLoginStep() { Stop(); }

bool PipeLoginStep::Start(QWidget* parent) {
  const PipeSettings settings = ReadPipeSettings(store_);
  if (!settings.run) return true;
  // A second "Entra..." keeps the server that runs.
  if (server_ && server_->Running()) return true;
  service_.SetLog(settings.log ? std::optional<std::string>(kPipeLogFile) : std::nullopt);
  const auto path = LocalCommandPath(std::string(kPipeName));
  auto server = std::make_unique<LocalCommandServer>(service_);
  // No socket path, an open that is not kOk and a start that fails all end alike: the new server
  // is dropped and server_ is left as it was.
  if (!path || server->Open(*path) != LocalCommandServer::OpenResult::kOk || !server->Start()) {
    ui::NormalCursor normal;
    ui::ShowError(parent, ui::UiLanguage::Instance().Text(kStrPipeStartFailed));
    return false;
  }
  server_ = std::move(server);
  if (started_) started_(QString::fromStdString(*path));
  return true;
}

void PipeLoginStep::Stop() {
  if (server_) server_->Stop();
  server_.reset();
}

}  // namespace zy
