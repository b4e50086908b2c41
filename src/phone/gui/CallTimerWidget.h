// The call timer of the phone window, outside the PBX's display: the call's
// duration (mm:ss, h:mm:ss past an hour) while the media run, and a lamp
// with a small level meter for each direction (the voice sent and the voice
// received), lit while audio flows that way. The send lamp shows red while
// the microphone is muted.
//
// The levels come from a level source (the audio engine's peaks in the
// program, anything in tests), read every 100 ms while the timer runs and
// never otherwise. The clock is injectable too.
//
// For a screen reader: the duration is a text labelled "Durata chiamata",
// each lamp a checkable item, checked while lit, its description saying
// whether the microphone is muted.
//
// Threading: window thread.
#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "media/AudioEngine.h"

namespace zy {
class PhoneAudio;
}

namespace zy::ui {

// One direction's lamp and meter.
class LevelLamp : public QAbstractButton {
 public:
  enum class Direction { kSend, kReceive };
  LevelLamp(Direction direction, QWidget* parent);

  // `fraction` 0..1 of the meter; `lit` the lamp.
  void SetLevel(double fraction, bool lit);
  void SetMuted(bool muted);
  double Level() const { return level_; }
  bool Muted() const { return muted_; }
  QSize sizeHint() const override { return {50, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Direction direction_;
  double level_ = 0;
  bool muted_ = false;
};

class CallTimerWidget : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(CallTimerWidget)

 public:
  using LevelSource = std::function<AudioLevels()>;
  // Milliseconds of a steady clock.
  using Clock = std::function<int64_t()>;

  static constexpr int kPollMs = 100;
  // A peak from here up lights a lamp (about -50 dBFS).
  static constexpr uint16_t kLitPeak = 100;

  explicit CallTimerWidget(QWidget* parent = nullptr);

  void SetLevelSource(LevelSource source) { source_ = std::move(source); }
  // Whether the microphone is muted now, read with the levels.
  void SetMuteSource(std::function<bool()> source) { muteSource_ = std::move(source); }
  // Levels and mute from the phone's sound side (null: none).
  void Attach(PhoneAudio* audio);
  // A media command of the PBX: voice starts the timer, 0 stops it, the
  // tones leave it as it is.
  void MediaCommand(uint16_t command);
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  // The media opened: the duration starts from 00:00 (a running timer goes
  // on) and the levels are read.
  void Start();
  // The media closed: the duration stops where it is, the lamps go out.
  void Stop();
  bool Running() const { return running_; }
  void SetMuted(bool muted);

  QString Text() const { return time_.text(); }
  bool SendLit() const { return send_.isChecked(); }
  bool ReceiveLit() const { return receive_.isChecked(); }
  const LevelLamp& SendLamp() const { return send_; }
  const LevelLamp& ReceiveLamp() const { return receive_; }
  bool Polling() const { return poll_.isActive(); }
  // One look at the clock and the levels (the poll timer's work).
  void Poll();

  // "mm:ss", or "h:mm:ss" from an hour on.
  static QString FormatDuration(int64_t seconds);
  // A peak (0..32768) on the meter's 60 dB scale, 0..1.
  static double MeterFraction(uint16_t peak);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Relabel();
  int64_t Now() const;

  QLabel time_;
  LevelLamp send_;
  LevelLamp receive_;
  QTimer poll_;
  LevelSource source_;
  std::function<bool()> muteSource_;
  Clock clock_;
  int64_t startedAt_ = 0;
  bool running_ = false;
};

}  // namespace zy::ui
