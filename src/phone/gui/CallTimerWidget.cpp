/*
 * Shows a call's running duration next to two lamps with level meters, one for the voice sent and
 * one for the voice received. Start stamps the clock, drains stale peaks and starts a 100 ms poll
 * timer. Each Poll reformats the elapsed seconds, reads the level and mute sources, and hands each
 * lamp a decayed meter fraction and a lit flag. Stop takes one last Poll before clearing the
 * running state, so the label keeps the final duration while the lamps go dark. Relabel rewrites
 * accessible names, descriptions and tooltips whenever the duration text, the mute state or the
 * language changes.
 */
#include "phone/gui/CallTimerWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "phone/PhoneAudio.h"

namespace zy::ui {

namespace {

// The meter's floor: a peak this many decibels below full scale, or quieter, shows as an empty
// meter.
constexpr double kMeterRangeDb = 60;

}  // namespace

// ---------------------------------------------------------------------------

LevelLamp::LevelLamp(Direction direction, QWidget* parent)
    : QAbstractButton(parent), direction_(direction) {
  // The lit state is the button's checked state, which SendLit, ReceiveLit and a screen reader all
  // see.
  setCheckable(true);
  setFocusPolicy(Qt::NoFocus);
  // A lamp, not a key: clicks go through to the window.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LevelLamp::SetLevel(double fraction, bool lit) {
  // Clamping comes before the comparison, so a negative value from Poll's decay lands at 0.
  // Nothing is repainted when neither the level nor the lit state changed.
  fraction = std::clamp(fraction, 0.0, 1.0);
  if (fraction == level_ && lit == isChecked()) return;
  level_ = fraction;
  setChecked(lit);
  update();
}

void LevelLamp::SetMuted(bool muted) {
  // Repaints only on a real change; in paintEvent the muted colour takes precedence over the lit
  // colour.
  if (muted == muted_) return;
  muted_ = muted;
  update();
}

// At the 50x20 size hint, r spans 0.5..49.5 with h 19. The arrow is centred at x 6.25 and the lamp
// at x 18.75 with radius 4.75. The meter starts at x 27.5 and has 22 pixels for five 2.8-pixel
// segments and four 2-pixel gaps.
void LevelLamp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal h = r.height();

  // An arrow: up for what leaves, down for what arrives.
  const qreal aw = h * 0.5;
  const QPointF c(r.left() + aw / 2 + 1, r.center().y());
  const qreal s = h * 0.22;
  QPolygonF arrow;
  if (direction_ == Direction::kSend) {
    arrow << QPointF(c.x(), c.y() - s) << QPointF(c.x() + s, c.y() + s * 0.6)
          << QPointF(c.x() - s, c.y() + s * 0.6);
  } else {
    arrow << QPointF(c.x(), c.y() + s) << QPointF(c.x() + s, c.y() - s * 0.6)
          << QPointF(c.x() - s, c.y() - s * 0.6);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xC8, 0xCE, 0xD6));
  p.drawPolygon(arrow);

  // The lamp: green while voice flows, red while the microphone is muted.
  const qreal d = h * 0.5;
  const QPointF lampCentre(r.left() + aw + 4 + d / 2, r.center().y());
  QColor lamp = QColor(0x2A, 0x30, 0x36);
  if (muted_) {
    lamp = QColor(0xE5, 0x48, 0x3C);
  } else if (isChecked()) {
    lamp = QColor(0x4C, 0xD9, 0x64);
  }
  p.setPen(QPen(QColor(0, 0, 0, 140), 1));
  p.setBrush(lamp);
  p.drawEllipse(lampCentre, d / 2, d / 2);

  // The meter: five segments.
  const qreal left = lampCentre.x() + d / 2 + 4;
  const qreal width = r.right() - left;
  constexpr int kSegments = 5;
  const qreal gap = 2;
  const qreal seg = (width - gap * (kSegments - 1)) / kSegments;
  // Rounding up means any non-zero level lights at least one segment. The small epsilon keeps a
  // level just above a whole number by rounding error from lighting one extra. For example, 0.667
  // gives ceil(3.335) = 4 segments, and 0 gives none.
  const int on = static_cast<int>(std::ceil(level_ * kSegments - 1e-9));
  for (int i = 0; i < kSegments; ++i) {
    const QRectF box(left + i * (seg + gap), r.center().y() - h * 0.2, seg, h * 0.4);
    // Only the topmost segment has its own colour, so a meter reaching full scale stands out.
    QColor colour = i < on
                        ? (i == kSegments - 1 ? QColor(0xF2, 0xB1, 0x34) : QColor(0x4C, 0xD9, 0x64))
                        : QColor(0x2A, 0x30, 0x36);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(box, 1.5, 1.5);
  }
}

// ---------------------------------------------------------------------------

CallTimerWidget::CallTimerWidget(QWidget* parent)
    : QWidget(parent),
      time_(this),
      send_(LevelLamp::Direction::kSend, this),
      receive_(LevelLamp::Direction::kReceive, this) {
  setObjectName(QStringLiteral("callTimer"));
  time_.setObjectName(QStringLiteral("callTime"));
  send_.setObjectName(QStringLiteral("sendLevel"));
  receive_.setObjectName(QStringLiteral("receiveLevel"));
  QFont font = time_.font();
  font.setPixelSize(15);
  font.setWeight(QFont::DemiBold);
  // A monospace face keeps every digit the same width, so the label does not shift as the seconds
  // change.
  font.setStyleHint(QFont::Monospace);
  font.setFamily(QStringLiteral("DejaVu Sans Mono"));
  time_.setFont(font);
  time_.setText(FormatDuration(0));
  time_.setTextInteractionFlags(Qt::NoTextInteraction);
  // Light on the phone's dark body, dimmer while no call runs.
  QPalette palette = time_.palette();
  // Active and Inactive share one colour, so the text does not change with window focus. The
  // Disabled colour is the dim one, shown between calls because Stop disables the label.
  palette.setColor(QPalette::Active, QPalette::WindowText, QColor(0xEE, 0xF1, 0xF5));
  palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0xEE, 0xF1, 0xF5));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9C, 0xA5, 0xB1));
  time_.setPalette(palette);
  // Fixing the size keeps each lamp at its hint, the geometry the paint code was laid out for.
  send_.setFixedSize(send_.sizeHint());
  receive_.setFixedSize(receive_.sizeHint());

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(6);
  row->addWidget(&time_);
  row->addWidget(&send_);
  row->addWidget(&receive_);
  // The stretch keeps the timer and lamps packed at the left edge of the row.
  row->addStretch(1);

  // The timer is only configured here; Start and Stop run it, so levels are read only during a
  // call.
  poll_.setInterval(kPollMs);
  QObject::connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
  Relabel();
  time_.setEnabled(false);  // dim until a call runs
}

int64_t CallTimerWidget::Now() const {
  // An injected clock takes precedence over the steady clock. Either gives milliseconds, and only
  // differences from startedAt_ are used.
  if (clock_) return clock_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

QString CallTimerWidget::FormatDuration(int64_t seconds) {
  // Negative input shows as 00:00. For 3725 seconds, h is 1, m is 2 and s is 5, giving "1:02:05";
  // 65 seconds gives "01:05". Hours are neither padded nor capped.
  seconds = std::max<int64_t>(seconds, 0);
  const int64_t h = seconds / 3600;
  const int64_t m = seconds / 60 % 60;
  const int64_t s = seconds % 60;
  auto two = [](int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  if (h > 0) return QString::number(h) + u':' + two(m) + u':' + two(s);
  return two(m) + u':' + two(s);
}

double CallTimerWidget::MeterFraction(uint16_t peak) {
  // Converts a linear peak to dBFS and maps -60..0 dB onto 0..1. A peak of 3277 is about -20 dB
  // and gives 40 / 60, about 0.67. kLitPeak 100 is about -50 dB and gives about 0.16. Peaks above
  // 32768 exceed 0 dB and clamp to 1. Zero returns early because log10(0) is minus infinity.
  if (peak == 0) return 0;
  const double db = 20 * std::log10(peak / 32768.0);
  return std::clamp((db + kMeterRangeDb) / kMeterRangeDb, 0.0, 1.0);
}

void CallTimerWidget::Attach(PhoneAudio* audio) {
  // A null audio removes both sources; Poll then reads zero levels and leaves the mute state as it
  // is.
  if (!audio) {
    source_ = {};
    muteSource_ = {};
    return;
  }
  // The pointer is held in both lambdas and called through on every Poll while a call runs.
  source_ = [audio] { return audio->Engine().TakePeakLevels(); };
  muteSource_ = [audio] { return audio->MicrophoneMuted(); };
}

void CallTimerWidget::MediaCommand(uint16_t command) {
  // Any other command is ignored, so tones neither start nor stop the timer.
  if (command == kAudioVoice) Start();
  if (command == kAudioIdle) Stop();
}

void CallTimerWidget::Start() {
  // A second Start during a call is ignored, so the duration keeps counting from the first one.
  if (running_) return;
  running_ = true;
  startedAt_ = Now();
  if (source_) (void)source_();  // what the last call left is not this call's
  time_.setText(FormatDuration(0));
  time_.setEnabled(true);
  poll_.start();
  Relabel();
}

void CallTimerWidget::Stop() {
  if (!running_) return;
  // This Poll must run while running_ is still true, because Poll returns at once otherwise; it
  // puts the last whole second on the label.
  Poll();
  running_ = false;
  poll_.stop();
  // The lamps are cleared directly instead of decaying. The mute flag is reset because no mute
  // source is read between calls.
  send_.SetLevel(0, false);
  receive_.SetLevel(0, false);
  send_.SetMuted(false);
  time_.setEnabled(false);
  Relabel();
}

void CallTimerWidget::Poll() {
  if (!running_) return;
  // The elapsed time is truncated to whole seconds, so 1999 ms shows 00:01. Relabel therefore runs
  // about once a second, not on every poll.
  const QString text = FormatDuration((Now() - startedAt_) / 1000);
  if (text != time_.text()) {
    time_.setText(text);
    Relabel();
  }
  const AudioLevels levels = source_ ? source_() : AudioLevels{};
  // The meter falls back gently; the lamp follows the last look only.
  auto show = [](LevelLamp& lamp, uint16_t peak) {
    // The meter takes the higher of the new reading and the previous level decayed. From 1.0 in
    // silence it falls to 0.58, 0.33, 0.18, 0.09 and 0.03, then to 0 after SetLevel's clamp, about
    // six polls. The lit flag uses only this poll's peak.
    lamp.SetLevel(std::max(MeterFraction(peak), lamp.Level() * 0.6 - 0.02), peak >= kLitPeak);
  };
  // Without a mute source the send lamp keeps whatever mute state it last had.
  if (muteSource_) SetMuted(muteSource_());
  show(send_, levels.send);
  show(receive_, levels.receive);
}

void CallTimerWidget::SetMuted(bool muted) {
  // The send lamp's own flag is the stored mute state; Relabel runs only on a change so the
  // description follows it.
  if (muted == send_.Muted()) return;
  send_.SetMuted(muted);
  Relabel();
}

void CallTimerWidget::Relabel() {
  setAccessibleName(tr("Durata chiamata e livelli audio"));
  time_.setAccessibleName(tr("Durata chiamata"));
  // The duration itself is the value a screen reader reads out.
  time_.setAccessibleDescription(
      (running_ ? tr("Chiamata in corso da %1") : tr("Ultima chiamata: %1")).arg(time_.text()));
  send_.setAccessibleName(tr("Audio inviato"));
  send_.setAccessibleDescription(send_.Muted()
                                     ? tr("Microfono escluso")
                                     : tr("Acceso mentre la voce parte verso il chiamato"));
  receive_.setAccessibleName(tr("Audio ricevuto"));
  receive_.setAccessibleDescription(tr("Acceso mentre arriva la voce del chiamato"));
  // Tooltips reuse the accessible names, so both are retranslated together.
  send_.setToolTip(send_.accessibleName());
  receive_.setToolTip(receive_.accessibleName());
  time_.setToolTip(time_.accessibleName());
}

void CallTimerWidget::changeEvent(QEvent* event) {
  // A LanguageChange arrives once a new translator is in place, so tr yields the new strings here.
  if (event->type() == QEvent::LanguageChange) Relabel();
  QWidget::changeEvent(event);
}

}  // namespace zy::ui
