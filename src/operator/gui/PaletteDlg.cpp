/*
 * Builds and runs the service bar. At construction CPaletteDlg reads its bar record, lays out one
 * ServiceButton for each place the bar layout lists, and puts itself on a screen. A click goes to
 * Click, which either sends the button's service code over the link or opens the configuration
 * dialog. An accepted dialog reaches Apply, which stores the new mask and columns and rebuilds the
 * buttons. The window's shape is a mask set on each resize, and it is dragged by the system move
 * or, failing that, by its own mouse tracking.
 */
#include "operator/gui/PaletteDlg.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "link/FrameBuilders.h"
#include "link/LinkClient.h"
#include "operator/ServiceBar.h"
#include "operator/gui/ServiceIcons.h"
#include "operator/gui/SetupbarDlg.h"

namespace zy {

namespace {

void ShowWriteFailure(QWidget* parent, const SettingsWriteResult& written) {
  // A successful write shows nothing, so callers can pass every result through here.
  if (written.ok()) return;
  ui::ShowErrorCp1252(parent, SettingsWriteText(written, ui::UiLanguage::Instance().Current()));
}

}  // namespace

// ---------------------------------------------------------------------------

ServiceButton::ServiceButton(int button, QWidget* parent)
    : QAbstractButton(parent), button_(button) {
  // StrongFocus lets a button take the focus from both Tab and a click; WA_Hover has the widget
  // get the hover updates that enter and leave rely on.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

QSize ServiceButton::sizeHint() const { return {kBarButtonWidth, kBarButtonHeight}; }

void ServiceButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Pressed wins over hover, and hover wins over rest; the focus frame is drawn in any of the
  // three looks.
  const ui::ServiceLook look = isDown() ? ui::ServiceLook::kPressed
                               : hover_ ? ui::ServiceLook::kHover
                                        : ui::ServiceLook::kRest;
  ui::PaintServiceButton(p, QRectF(rect()), button_, look, hasFocus());
}

void ServiceButton::enterEvent(QEnterEvent* event) {
  // hover_ only decides the look; update() repaints so the change shows at once.
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ServiceButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// ---------------------------------------------------------------------------

CPaletteDlg::CPaletteDlg(PaletteContext context, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), context_(context) {
  setObjectName(QStringLiteral("Ppbar"));
  setAttribute(Qt::WA_TranslucentBackground, false);
  // Build runs before Place because Place checks the screens against size(), which only Build's
  // setFixedSize gives the bar.
  const BarRecord record = ReadBarRecord(context_.store);
  mask_ = record.mask;
  columns_ = record.columns;
  activeAtStart_ = record.active;
  Build();
  Place(record.rect);
  Relabel();
}

CPaletteDlg::~CPaletteDlg() = default;

QString CPaletteDlg::ButtonText(int button) {
  switch (button) {
    case 0:
      return tr("Casella vocale");
    case 1:
      return tr("Ripetizione ultimo numero");
    case 2:
      return tr("Abilita invio identità su interno");
    case 3:
      return tr("Maschera invio identità su interno");
    case 4:
      return tr("Accoda chiamata");
    case 5:
      return tr("Configura barra servizi");
    default:
      // Numbers outside 0-5 get an empty text.
      return {};
  }
}

ServiceButton* CPaletteDlg::Button(int button) const {
  // Out-of-range numbers give null, and so do buttons the current mask leaves out, since Build
  // resets every slot to null before filling the shown ones.
  if (button < 0 || button >= kServiceButtonCount) return nullptr;
  return buttons_[static_cast<size_t>(button)];
}

void CPaletteDlg::Build() {
  // The configuration button may be the one whose click got here: the old
  // buttons go once the click is over.
  for (ServiceButton*& b : buttons_) {
    if (!b) continue;
    b->hide();
    b->deleteLater();
    b = nullptr;
  }
  const BarLayout layout = LayoutBar(mask_, static_cast<uint32_t>(columns_));
  QWidget* previous = nullptr;
  for (const BarButtonPlace& place : layout.buttons) {
    // buttons_ is indexed by button number, not by position on the bar, while the Tab order
    // follows the layout's order through `previous`.
    auto* b = new ServiceButton(place.button, this);
    b->setObjectName(QStringLiteral("button%1").arg(place.controlId));
    b->setGeometry(place.x, place.y, place.width, place.height);
    // The lambda captures the button number, not the pointer, so a later rebuild cannot leave it
    // pointing at a deleted button.
    connect(b, &QAbstractButton::clicked, this, [this, n = place.button] { Click(n); });
    buttons_[static_cast<size_t>(place.button)] = b;
    if (previous) setTabOrder(previous, b);
    previous = b;
    b->show();
  }
  // A fixed size also fires resizeEvent, which cuts the window mask to the new size.
  setFixedSize(layout.width, layout.height);
  Relabel();
}

void CPaletteDlg::Place(const std::optional<WindowRect>& rect) {
  QPoint topLeft;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (rect) {
    topLeft = QPoint(rect->left, rect->top);
  } else if (primary) {
    // With no saved rectangle, the bar's top-left corner goes to the centre of the primary screen;
    // with neither a rectangle nor a screen it stays at (0, 0).
    topLeft = primary->geometry().center();
  }
  // A bar off every screen (a screen that is gone) comes back onto the
  // primary one.
  const QRect wanted(topLeft, size());
  bool onScreen = false;
  // Any overlap with any screen's available area counts as on screen, even a sliver.
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().intersects(wanted)) onScreen = true;
  }
  if (!onScreen && primary) topLeft = primary->availableGeometry().center();
  move(topLeft);
}

void CPaletteDlg::Click(int button) {
  if (button == kConfigureButton) {
    Configure();
    return;
  }
  const LinkState& state = context_.link.State();
  // The code depends on the link's operator and privilege flags; 0 means this button has no
  // service in that role, and nothing is sent.
  const uint16_t code = ServiceCode(button, state.isOperator.load(), state.privileged.load());
  if (code == 0) return;
  // Without a link the request is neither sent nor reported.
  (void)SendServiceFunction(context_.link, code);
}

void CPaletteDlg::Configure() {
  CSetupbarDlg dialog(mask_, columns_, this);
  // exchange keeps the flag's previous value and puts it back afterwards, so an outer raise of the
  // same flag survives this dialog.
  const bool was = context_.modalOpen.exchange(true);
  // A set runDialog replaces exec, and its return value is read just like exec's.
  const int result = runDialog ? runDialog(dialog) : dialog.exec();
  context_.modalOpen = was;
  if (result != QDialog::Accepted) return;
  Apply(dialog.Mask(), dialog.Columns());
}

void CPaletteDlg::Apply(uint32_t mask, int columns) {
  // Columns are normalised before the comparison, so a count that normalises to the current one
  // writes nothing and rebuilds nothing.
  columns = BarColumns(static_cast<uint32_t>(columns));
  if (mask == mask_ && columns == columns_) return;
  mask_ = mask;
  columns_ = columns;
  SettingsWriteResult written = WriteWindowNumber(context_.store, kPpbarWindow, kWindowMask, mask_);
  if (written.ok()) {
    // The column count is written only after the mask was written; either failure yields a single
    // message.
    written = WriteWindowNumber(context_.store, kPpbarWindow, kWindowColumns,
                                static_cast<uint32_t>(columns_));
  }
  ShowWriteFailure(this, written);
  // The buttons are rebuilt even when the write failed, because mask_ and columns_ already hold
  // the new values.
  Build();
}

void CPaletteDlg::SaveWindowRecord() {
  const QRect r = geometry();
  // Right and bottom are exclusive, so left + width; a bar at x 100 and 180 wide is stored as left
  // 100, right 280.
  const WindowRect rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  // The message has no parent widget.
  ShowWriteFailure(nullptr, WriteBarRecord(context_.store, rect, mask_, columns_));
}

void CPaletteDlg::Relabel() {
  const QString title = tr("Barra servizi");
  setWindowTitle(title);
  setAccessibleName(title);
  setAccessibleDescription(tr("Pulsanti dei servizi del centralino"));
  for (int b = 0; b < kServiceButtonCount; ++b) {
    ServiceButton* button = buttons_[static_cast<size_t>(b)];
    if (!button) continue;
    const QString text = ButtonText(b);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setAccessibleDescription(b == kConfigureButton
                                         ? tr("Apre la configurazione della barra")
                                         : tr("Chiede il servizio al centralino"));
  }
}

void CPaletteDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), kBackground);
  p.setPen(Qt::NoPen);
  p.setBrush(kInnerPanel);
  // The inner panel is inset 12 pixels on every side, with 4-pixel corners, inside the flat grey
  // fill.
  p.drawRoundedRect(QRectF(rect()).adjusted(kInnerInset, kInnerInset, -kInnerInset, -kInnerInset),
                    4, 4);
}

void CPaletteDlg::resizeEvent(QResizeEvent* event) {
  // Rounded corners but the bottom-right one, which is square.
  QPainterPath path;
  // kCornerDiameter 50 gives a 25-pixel radius. At 200x100 the 25x25 square starts at (175, 75)
  // and covers the rounding of the bottom-right corner.
  const qreal radius = kCornerDiameter / 2.0;
  path.addRoundedRect(QRectF(rect()), radius, radius);
  path.addRect(
      QRectF(width() - kSquareCorner, height() - kSquareCorner, kSquareCorner, kSquareCorner));
  // With WindingFill the overlap of the two shapes stays filled; simplified() merges them into one
  // outline before it turns into a polygon.
  path.setFillRule(Qt::WindingFill);
  setMask(QRegion(path.simplified().toFillPolygon().toPolygon()));
  QWidget::resizeEvent(event);
}

void CPaletteDlg::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  // Presses inside the 10-pixel strip along the right and bottom edges go to QWidget instead of
  // starting a drag.
  if (event->button() == Qt::LeftButton && at.x() < width() - kDragStrip &&
      at.y() < height() - kDragStrip) {
    if (windowHandle() && windowHandle()->startSystemMove()) {
      event->accept();
      return;
    }
    // Without a system move, the offset of the cursor from the frame's top-left is kept, and
    // mouseMoveEvent keeps that offset while the left button is held.
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void CPaletteDlg::mouseMoveEvent(QMouseEvent* event) {
  if (dragOffset_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - *dragOffset_);
    event->accept();
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void CPaletteDlg::mouseReleaseEvent(QMouseEvent* event) {
  // Clearing the offset ends a manual drag; later moves with no press are passed on.
  dragOffset_.reset();
  QWidget::mouseReleaseEvent(event);
}

void CPaletteDlg::changeEvent(QEvent* event) {
  // A language change retitles the window and retexts every shown button.
  if (event->type() == QEvent::LanguageChange) Relabel();
  QWidget::changeEvent(event);
}

}  // namespace zy
