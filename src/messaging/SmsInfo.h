// An SMS run: the recipients of a list or an area, sent one after the other
// in the background, each tried up to three times 60 seconds apart, and the
// report written when the run ends.
//
// The owner's run timer (every kTickMs while a run is on) calls Tick; the
// phone window calls PhoneBusy when its busy bit changes, PhoneIdle when its
// status byte returns to 0, and LinkLost when the link breaks. The PBX sends
// an SMS while this phone is busy with it: an attempt it carried out (the
// phone became busy after the frame and then idle again) counts as
// delivered. An attempt the PBX never took (not busy within kTakeMs) or one
// cut by a lost link ends undelivered, so the run never stalls. Schedules use
// the clock's monotonic time, the report shows each last attempt's local
// calendar time.
//
// Threading: one owner thread (the window thread, or the command-line
// client's main thread) calls everything; the clock and the sink are called
// on it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "messaging/SmsList.h"

namespace zy {

// Time for the engine: monotonic milliseconds for the schedule, calendar
// seconds for what the report shows.
class SmsClock {
 public:
  virtual ~SmsClock() = default;
  virtual int64_t MonotonicMs() const = 0;
  virtual std::time_t Now() const = 0;
};

// The system's clocks.
class SystemSmsClock : public SmsClock {
 public:
  int64_t MonotonicMs() const override;
  std::time_t Now() const override;
};

// What the engine asks of its owner.
class SmsRunSink {
 public:
  virtual ~SmsRunSink() = default;
  // Start (true) or stop (false) the run timer.
  virtual void SmsTimer(bool on) = 0;
  // One SMS frame; false when it could not be sent.
  virtual bool SendSms(std::string_view number, std::string_view text) = 0;
  // The run ended; `reportWritten` false when the report file could not be
  // written (the owner tells the user, naming `reportPath`).
  virtual void RunFinished(const std::string& reportPath, bool reportWritten) = 0;
};

struct CSmsEntry {
  uint8_t attemptsLeft = 3;
  bool delivered = false;
  bool inProgress = false;
  std::string name;  // may be empty
  std::string number;
  // Creation time, then the time of the next attempt while waiting for a
  // retry, then the time the last attempt started (calendar, for the report).
  std::time_t time = 0;
  // The same moments on the monotonic clock, for the schedule.
  int64_t dueMs = 0;
};

class CSmsInfo {
 public:
  static constexpr int kTickMs = 5000;
  static constexpr int kRetryMs = 60000;
  static constexpr int kTakeMs = 30000;
  static constexpr uint8_t kAttempts = 3;

  // Periods, shortened by tests.
  struct Periods {
    int retryMs = kRetryMs;
    int takeMs = kTakeMs;
  };

  CSmsInfo(const SmsClock& clock, SmsRunSink& sink) : clock_(clock), sink_(sink) {}
  CSmsInfo(const SmsClock& clock, SmsRunSink& sink, Periods periods)
      : clock_(clock), sink_(sink), periods_(periods) {}

  // Periods for the runs from now on (tests shorten them).
  void SetPeriods(Periods periods) { periods_ = periods; }

  // Empties the container and starts a run over `recipients`: running on,
  // then the run timer started. An empty list starts nothing.
  void StartRun(const std::vector<SmsRecipient>& recipients, std::string text,
                std::string reportPath);
  // Stops the run and empties the container: no report.
  void Cancel();
  // Empties the container of a finished run.
  void Clear();

  // One tick of the run timer; `phoneBusy` is the busy bit of the phone.
  void Tick(bool phoneBusy);
  // The phone's busy bit changed.
  void PhoneBusy(bool busy);
  // The phone's status byte became 0 after being non-zero: the end of the
  // attempt in progress.
  void PhoneIdle();
  // The link broke: the attempt in progress ends undelivered.
  void LinkLost();

  bool Running() const { return running_; }
  const std::vector<CSmsEntry>& Entries() const { return entries_; }
  const std::string& Text() const { return text_; }
  const std::string& ReportPath() const { return reportPath_; }
  // The flag of the attempt in progress.
  bool DeliveryFlag() const { return deliveryFlag_; }

 private:
  void Stop();
  void EndAttempt();
  // The flag's one setter: the PBX carried the attempt out.
  void SetDeliveryFlag() { deliveryFlag_ = true; }

  const SmsClock& clock_;
  SmsRunSink& sink_;
  Periods periods_;
  std::vector<CSmsEntry> entries_;
  std::string text_;
  std::string reportPath_;
  bool running_ = false;
  bool deliveryFlag_ = false;
  bool attemptTaken_ = false;  // busy seen since the frame went out
  int64_t attemptStartMs_ = 0;
};

// The report of a run: "Report di invio del messaggio:\n" and the text, a
// line feed, then one line per recipient. Written aside and renamed over
// `path` when complete; false when that failed.
[[nodiscard]] bool WriteSmsReport(const std::string& path, std::string_view text,
                                  const std::vector<CSmsEntry>& entries);
// The report's bytes (local times of the last attempts).
std::string SmsReportText(std::string_view text, const std::vector<CSmsEntry>& entries);

}  // namespace zy
