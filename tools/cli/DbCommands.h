// zyphone-cli's database commands and the call handler's part of `login`:
// the same CallHandlerDb the phone runs, with the stored settings or the
// --db-* options in their place.
//
// Threading: the main thread (the client's owner thread).
#pragma once

#include <memory>

#include "CliOptions.h"
#include "base/SettingsStore.h"
#include "history/CallHandlerDb.h"

namespace zy::cli {

// The phone's settings with the options' values for the database in front.
class DbSettings final : public SettingsStore {
 public:
  DbSettings(const Options& options, const SettingsStore* stored);
  std::optional<std::string> ReadText(SettingsRoot root, std::string_view key,
                                      std::string_view valueName) const override;
  SettingsWriteResult WriteText(SettingsRoot, std::string_view key, std::string_view,
                                std::string_view) override;
  std::optional<std::uint32_t> ReadNumber(SettingsRoot root, std::string_view key,
                                          std::string_view valueName) const override;
  SettingsWriteResult WriteNumber(SettingsRoot, std::string_view key, std::string_view,
                                  std::uint32_t) override;

 private:
  const Options& options_;
  const SettingsStore* stored_;
};

// db init | bump | release --own-id ID --node N | watch SECONDS [--poll-ms N]
int RunDbCommand(const Options& options, const SettingsStore* stored);

// The time-outs of the client's connections (short: --timeout-ms).
DbTimeouts CliDbTimeouts(const Options& options);

}  // namespace zy::cli
