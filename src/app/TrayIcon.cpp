/*
 * Keeps a tray icon, its tooltip and its menu in step with a TrayState fed by the phone's ring,
 * status and link events. It raises a desktop notice when a call rings while the window is not in
 * front. Each event updates the state first and then calls Refresh, which redraws the icon and
 * tooltip from that state and the ND lamp. Notices go to a DesktopNotifier made at the first one
 * and fall back to the tray balloon; their answer action goes off hook. An event filter on the
 * window clears the missed mark once the window is in front.
 */
#include "app/TrayIcon.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "phone/PhoneControls.h"
#include "phone/PhoneMenus.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

QString Loaded(int id) { return ui::UiLanguage::Instance().Text(id); }

}  // namespace

TrayIcon::TrayIcon(Phone& phone, QWidget& window)
    : phone_(phone), window_(window), menu_(std::make_unique<QMenu>()) {
  menu_->setObjectName(QStringLiteral("trayMenu"));
  show_ = menu_->addAction(QString());
  QObject::connect(show_, &QAction::triggered, this, [this] { ShowPhone(); });
  nd_ = menu_->addAction(QString());
  nd_->setCheckable(true);
  // After the click, the item's checked state is the ND state wanted.
  QObject::connect(nd_, &QAction::triggered, this, [this](bool on) { SetNd(on); });
  menu_->addSeparator();
  quit_ = menu_->addAction(QString());
  // The window asks whether to close, as its own close key does.
  QObject::connect(quit_, &QAction::triggered, &window_, [this] { window_.close(); });
  // The menu shows the ND state of the moment it opens.
  QObject::connect(menu_.get(), &QMenu::aboutToShow, this, [this] { Refresh(); });
  icon_.setContextMenu(menu_.get());
  QObject::connect(
      &icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A single or double click shows the phone; the context click is left to the menu.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
          ShowPhone();
        }
      });
  QObject::connect(&icon_, &QSystemTrayIcon::messageClicked, this, [this] { ShowPhone(); });

  settle_.setSingleShot(true);
  settle_.setInterval(kSettleTime);
  // Redrawn only when SettleRing reports that the state changed.
  QObject::connect(&settle_, &QTimer::timeout, this, [this] {
    if (state_.SettleRing()) Refresh();
  });
  window_.installEventFilter(this);
  Relabel();
  Refresh();
  // Without a tray on this desktop the icon is simply not shown.
  if (QSystemTrayIcon::isSystemTrayAvailable()) icon_.show();
}

TrayIcon::~TrayIcon() {
  window_.removeEventFilter(this);
  if (notifier_) notifier_->Withdraw();
  icon_.hide();
}

void TrayIcon::SetNotifier(std::unique_ptr<DesktopNotifier> notifier) {
  notifier_ = std::move(notifier);
  if (!notifier_) return;
  notifier_->onAction = [this](const QString& key) {
    if (key == QLatin1String(kAnswerKey)) Answer();
  };
  // A notice the service later reports as failed falls back to the balloon too, just as a refused
  // Show does.
  notifier_->onFailed = [this](const DesktopNotice& notice) { FallBack(notice); };
}

// ---------------------------------------------------------------------------

void TrayIcon::RingStarted() {
  // The window counts as in front only when it is visible, active and not minimized; RingStarted
  // decides from this whether a notice is due.
  const bool inFront = window_.isVisible() && window_.isActiveWindow() && !window_.isMinimized();
  if (state_.RingStarted(inFront)) Notify();
  Refresh();
}

void TrayIcon::RingStopped() {
  if (notifier_) notifier_->Withdraw();
  // When RingStopped returns true the settle timer runs, and SettleRing decides at its end whether
  // the state changes.
  if (state_.RingStopped()) settle_.start();
  Refresh();
}

void TrayIcon::StatusChanged(uint8_t status) {
  state_.StatusChanged(status);
  Refresh();
}

void TrayIcon::LinkLost() {
  // A pending settle is dropped so that it cannot act on a ring from before the link was lost.
  settle_.stop();
  if (notifier_) notifier_->Withdraw();
  state_.LinkLost();
  Refresh();
}

void TrayIcon::LinkRestored() {
  state_.LinkRestored();
  Refresh();
}

void TrayIcon::Notify() {
  // The caller is read from the display when the ring starts, and kept for the missed-call
  // tooltip.
  caller_ = FromCp1252(CallerText(phone_.Display()));
  DesktopNotice notice;
  notice.appName = window_.windowTitle().trimmed();
  notice.title = Loaded(kStrTrayRinging);
  notice.body = caller_;
  notice.iconName = QStringLiteral("call-start");
  notice.actionKey = QLatin1String(kAnswerKey);
  notice.actionLabel = tr("Rispondi");
  notice.category = QStringLiteral("call.incoming");
  notice.urgent = true;
  // The default notifier is made here, at the first notice, and wired as one given through
  // SetNotifier is.
  if (!notifier_) SetNotifier(std::make_unique<FreedesktopNotifier>());
  if (!notifier_->Show(notice)) FallBack(notice);
}

void TrayIcon::FallBack(const DesktopNotice& notice) {
  // Only while that call still rings.
  if (state_.Status() != TrayStatus::kRinging) return;
  trayMessage_ = notice.title + u'\n' + notice.body;
  // Counted whether or not the balloon could be shown, since without a tray the icon is hidden.
  ++trayMessages_;
  if (icon_.isVisible()) icon_.showMessage(notice.title, notice.body, QSystemTrayIcon::Information);
}

void TrayIcon::Answer() {
  if (state_.Status() != TrayStatus::kRinging) return;
  state_.Answered();
  (void)phone_.PressControl(control::kOffHook);
  ShowPhone();
}

void TrayIcon::ShowPhone() {
  window_.showNormal();
  window_.raise();
  window_.activateWindow();
  state_.WindowShown();
  Refresh();
}

void TrayIcon::SetNd(bool on) {
  // NdMenuFunction picks the function from the lamp's present state and the one wanted, as the ND
  // key's menu does.
  phone_.SendFunction(NdMenuFunction(phone_.LampOn(PhoneLamp::Nd), on));
  Refresh();
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    if (event->type() == QEvent::WindowActivate ||
        (event->type() == QEvent::Show && window_.isActiveWindow())) {
      if (state_.MissedMark()) {
        state_.WindowShown();
        Refresh();
      }
    } else if (event->type() == QEvent::LanguageChange ||
               event->type() == QEvent::WindowTitleChange) {
      Relabel();
      Refresh();
    }
  }
  return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

void TrayIcon::Relabel() {
  show_->setText(tr("Mostra il telefono"));
  nd_->setText(tr("Non disturbare"));
  quit_->setText(tr("Esci"));
}

void TrayIcon::Refresh() {
  icon_.setIcon(Picture(state_.Status(), state_.MissedMark()));
  QString tip = window_.windowTitle().trimmed();
  if (!tip.isEmpty()) tip += u'\n';
  tip += Loaded(state_.StatusTextId());
  if (state_.MissedMark()) {
    tip += u'\n' + Loaded(kStrTrayMissedCall);
    // Line breaks in the caller's display text become spaces so it stays on the tooltip's line.
    if (!caller_.isEmpty()) tip += QStringLiteral(": ") + QString(caller_).replace(u'\n', u' ');
  }
  icon_.setToolTip(tip);
  nd_->setChecked(phone_.LampOn(PhoneLamp::Nd));
  // ND is offered only when the phone's function states allow it and the link is up.
  nd_->setEnabled(phone_.FunctionStates().nd && state_.Status() != TrayStatus::kLinkLost);
}

QIcon TrayIcon::Picture(TrayStatus status, bool missed) {
  constexpr int kSide = 64;
  QPixmap pixmap(kSide, kSide);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QColor disc;
  switch (status) {
    case TrayStatus::kLoggedIn:
      disc = QColor(0x2E, 0x9E, 0x4F);
      break;
    case TrayStatus::kRinging:
      disc = QColor(0xE8, 0x9B, 0x17);
      break;
    case TrayStatus::kInCall:
      disc = QColor(0x2F, 0x6F, 0xD6);
      break;
    case TrayStatus::kLinkLost:
      disc = QColor(0x6B, 0x72, 0x7C);
      break;
  }
  p.setPen(QPen(QColor(0, 0, 0, 120), 2));
  p.setBrush(disc);
  p.drawEllipse(QRectF(3, 3, kSide - 6, kSide - 6));

  // A handset: a thick arc with two ear pieces.
  QPen handset(Qt::white, 7, Qt::SolidLine, Qt::RoundCap);
  p.setPen(handset);
  p.setBrush(Qt::NoBrush);
  const QRectF arc(17, 24, 30, 30);
  // Qt arc angles are in sixteenths of a degree, so this draws 140 degrees starting at 20.
  p.drawArc(arc, 20 * 16, 140 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(10, 33, 15, 10), 3, 3);
  p.drawRoundedRect(QRectF(39, 33, 15, 10), 3, 3);
  if (status == TrayStatus::kRinging) {
    // Sound waves above the handset.
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(22, 9, 20, 12), 30 * 16, 120 * 16);
  }
  if (status == TrayStatus::kLinkLost) {
    // A cross: no link.
    p.setPen(QPen(QColor(0xFF, 0xD5, 0xD5), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 14), QPointF(44, 30));
    p.drawLine(QPointF(44, 14), QPointF(20, 30));
  }
  if (missed) {
    // The missed-call mark: a red dot in the corner.
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(QColor(0xE0, 0x2B, 0x2B));
    // The dot is 25 pixels wide at the top right, ending 1 pixel short of the edge (38 + 25 = 63).
    p.drawEllipse(QRectF(kSide - 26, 0, 25, 25));
  }
  p.end();
  return QIcon(pixmap);
}

}  // namespace zy
