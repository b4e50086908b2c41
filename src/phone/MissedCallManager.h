// The phone's side of the call handler's database (the missed-call manager):
// what the first login, the idle phone and the end of the program ask of it.
// The database module implements it; the program and the command-line
// client hand one to the session (AppSession::missedCalls), and without one
// the cooperation is off.
//
// Threading: one owner thread (the window thread, the command-line client's
// main thread) calls every method. Restart, Stop and ReleaseClaims wait for
// the database (each bounded by the connection's time-outs);
// ReleaseClaimsLater queues the work on the module's own database thread and
// returns at once.
#pragma once

namespace zy {

class MissedCallManager {
 public:
  virtual ~MissedCallManager() = default;

  // Stops the manager when it runs, then starts it from the stored settings
  // with a test connection: 1 active, 0 switched off in the settings, a
  // negative value when it could not start (the caller tells the user).
  [[nodiscard]] virtual int Restart() = 0;
  // Ends the database library; the manager is off afterwards. Work queued
  // by ReleaseClaimsLater is finished first.
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
  // Gives back every missed call this extension has claimed for callback.
  virtual void ReleaseClaims() = 0;
  // The same on the database thread (the phone has become idle).
  virtual void ReleaseClaimsLater() = 0;
};

}  // namespace zy
