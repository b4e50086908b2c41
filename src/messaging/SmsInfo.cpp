/*
 * Drives an SMS run over its recipients, one attempt at a time. StartRun makes every entry due at
 * once and starts the owner's timer. Each Tick sends one frame for the first due entry. PhoneBusy,
 * PhoneIdle, LinkLost or the take limit end that attempt through EndAttempt, which marks the entry
 * delivered or schedules a retry. When no entry is in progress, due or waiting, Tick stops the
 * timer, writes the report aside, renames it into place and tells the sink.
 */
#include "messaging/SmsInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace zy {

int64_t SystemSmsClock::MonotonicMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::time_t SystemSmsClock::Now() const { return std::time(nullptr); }

void CSmsInfo::StartRun(const std::vector<SmsRecipient>& recipients, std::string text,
                        std::string reportPath) {
  // A run still on is stopped first, so its timer is off before the entries are replaced. An empty
  // list then leaves the engine cleared and idle.
  if (running_) Stop();
  Clear();
  if (recipients.empty()) return;
  const std::time_t now = clock_.Now();
  const int64_t nowMs = clock_.MonotonicMs();
  entries_.reserve(recipients.size());
  for (const SmsRecipient& r : recipients) {
    CSmsEntry e;
    e.name = r.name;
    e.number = r.number;
    e.time = now;
    e.dueMs = nowMs;
    entries_.push_back(std::move(e));
  }
  text_ = std::move(text);
  reportPath_ = std::move(reportPath);
  running_ = true;
  sink_.SmsTimer(true);
}

void CSmsInfo::Stop() {
  running_ = false;
  sink_.SmsTimer(false);
}

void CSmsInfo::Cancel() {
  if (running_) Stop();
  Clear();
}

void CSmsInfo::Clear() {
  entries_.clear();
  text_.clear();
  reportPath_.clear();
  deliveryFlag_ = false;
  attemptTaken_ = false;
}

void CSmsInfo::Tick(bool phoneBusy) {
  if (!running_) return;
  const int64_t nowMs = clock_.MonotonicMs();
  for (CSmsEntry& e : entries_) {
    // An attempt the PBX never took would hold the run for ever.
    if (e.inProgress && !attemptTaken_ && nowMs - attemptStartMs_ >= periods_.takeMs) EndAttempt();
  }
  // A busy phone or an open attempt blocks a new frame, so only one attempt is out at a time.
  if (phoneBusy) return;
  for (const CSmsEntry& e : entries_)
    if (e.inProgress) return;

  bool waiting = false;
  for (CSmsEntry& e : entries_) {
    // Entries are taken in list order, so an earlier recipient that is due again goes before later
    // ones. An entry whose retry is still ahead only keeps the run from ending.
    if (e.delivered || e.attemptsLeft == 0) continue;
    if (e.dueMs > nowMs) {
      waiting = true;
      continue;
    }
    // The attempt is counted before the frame goes out, so a third attempt leaves attemptsLeft at
    // 0 and no retry is scheduled after it.
    --e.attemptsLeft;
    e.inProgress = true;
    e.time = clock_.Now();
    e.dueMs = nowMs;
    attemptStartMs_ = nowMs;
    attemptTaken_ = false;
    deliveryFlag_ = false;
    // A frame that does not go out is an attempt the PBX never takes: it
    // ends at the take limit like one the PBX ignored.
    (void)sink_.SendSms(e.number, text_);
    // At most one frame per tick; the next entry waits until this attempt ends.
    return;
  }
  if (waiting) return;
  // Every entry is now delivered or out of attempts, and the timer goes off before the report is
  // written.
  Stop();
  const bool written = WriteSmsReport(reportPath_, text_, entries_);
  sink_.RunFinished(reportPath_, written);
}

void CSmsInfo::PhoneBusy(bool busy) {
  // Only the rise to busy counts here; the return to idle arrives through PhoneIdle.
  if (busy && running_) attemptTaken_ = true;
}

void CSmsInfo::PhoneIdle() {
  if (!running_) return;
  // The phone was busy after the frame and is idle again: the PBX carried
  // the attempt out.
  if (attemptTaken_) SetDeliveryFlag();
  EndAttempt();
}

void CSmsInfo::LinkLost() {
  // Both flags are cleared before ending, so a cut attempt never counts as delivered, even if busy
  // was seen.
  attemptTaken_ = false;
  deliveryFlag_ = false;
  EndAttempt();
}

void CSmsInfo::EndAttempt() {
  const std::time_t now = clock_.Now();
  const int64_t nowMs = clock_.MonotonicMs();
  for (CSmsEntry& e : entries_) {
    if (!e.inProgress) continue;
    e.inProgress = false;
    // An undelivered entry with no attempts left keeps the time its last attempt started, and that
    // is the time the report shows. Example: a retryMs of 60000 puts the next attempt 60 s ahead
    // on both clocks.
    if (deliveryFlag_) {
      e.delivered = true;
    } else if (e.attemptsLeft > 0) {
      e.time = now + periods_.retryMs / 1000;
      e.dueMs = nowMs + periods_.retryMs;
    }
  }
  // deliveryFlag_ is left as it is; Tick clears it when the next attempt starts.
  attemptTaken_ = false;
}

std::string SmsReportText(std::string_view text, const std::vector<CSmsEntry>& entries) {
  std::string out = "Report di invio del messaggio:\n";
  out += text;
  out += '\n';
  for (const CSmsEntry& e : entries) {
    out += "Invio sms a;";
    out += e.name;
    out += ';';
    out += e.number;
    out += ';';
    std::tm tm{};
    const std::time_t t = e.time;
    // localtime_r fills the local calendar fields. The month counts from 0 and the year from 1900,
    // hence the additions below.
    localtime_r(&t, &tm);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
    out += stamp;
    out += e.delivered ? ";positivo\n" : ";negativo\n";
  }
  return out;
}

bool WriteSmsReport(const std::string& path, std::string_view text,
                    const std::vector<CSmsEntry>& entries) {
  if (path.empty()) return false;
  // The temporary file sits beside `path`, so the final rename replaces the report in one step.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  const std::string bytes = SmsReportText(text, entries);
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried, and a short write goes on from where it stopped. A zero
    // count fails rather than looping.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Each call stands before `&& ok`, so it still runs after an earlier failure. fsync puts the
  // bytes on disk before the rename exposes them.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  struct stat old {};
  // mkstemp creates the file readable only by its owner. An existing report's permission bits are
  // kept; otherwise the file gets 0644.
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  ok = ::chmod(temp.c_str(), mode) == 0 && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

}  // namespace zy
