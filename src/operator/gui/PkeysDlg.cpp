/*
 * Runs the programmable-keys panel. The constructor puts a KeyListModel behind a KeyFilterProxy
 * into a multi-selection list, reads the hotel view from a PBX parameter, tells the PBX of it, and
 * restores the saved rectangle. The caller fills the list with BuildList; after that, lamp and
 * label reports go to the model, and the tick timer, which runs only from show to hide, drives the
 * model's Tick. Activating a row sends a key press, and the context menu hands the sorted selected
 * key indices to menuRequested. The hotel view is kept the same in the check box, the key list,
 * the proxy and the model.
 */
#include "operator/gui/PkeysDlg.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QItemSelection>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScreen>
#include <QSizeGrip>
#include <QWindow>
#include <algorithm>

#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "link/DataMemCache.h"
#include "link/FrameBuilders.h"
#include "operator/gui/KeyListModel.h"

namespace zy {

namespace {
const QColor kBackground(215, 215, 215);
const QColor kTitleColour(43, 40, 128);
constexpr int kSideMargin = 7;
constexpr int kBottomMargin = 80;
constexpr int kCornerRadius = 10;
}  // namespace

CPkeysDlg::CPkeysDlg(ProgrammableKeys& keys, LinkClient& link, SettingsStore& store,
                     bool hotelFunctions, bool isOperator, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      keys_(keys),
      link_(link),
      store_(store),
      hotelFunctions_(hotelFunctions),
      isOperator_(isOperator) {
  setObjectName("Pkeys");
  setMinimumSize(kMinimumSize);
  // The model and the proxy are children of the panel, so Qt deletes them with it.
  model_ = new KeyListModel(keys_.list, this);
  model_->SetLanguage(ui::UiLanguage::Instance().Current());
  proxy_ = new KeyFilterProxy(this);
  proxy_->setSourceModel(model_);
  view_ = new QListView(this);
  view_->setObjectName("keys");
  view_->setModel(proxy_);
  // Extended selection lets the context menu act on several keys; NoEditTriggers keeps Enter and
  // double clicks as activations, which press the key.
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setUniformItemSizes(true);
  view_->setIconSize(QSize(16, 16));
  // The filter catches the view's context-menu events, see eventFilter.
  view_->installEventFilter(this);
  view_->setContextMenuPolicy(Qt::DefaultContextMenu);
  connect(view_, &QAbstractItemView::activated, this,
          [this](const QModelIndex& index) { (void)PressRow(index.row()); });
  hotel_ = new QCheckBox(this);
  hotel_->setObjectName("hotelView");
  // Dark text on the panel's light grey, whatever the program's palette.
  QPalette text = hotel_->palette();
  // Both roles are set because the check box's label may be drawn with either, depending on the
  // style; disabled text gets a mid grey.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
    text.setColor(role, Qt::black);
    text.setColor(QPalette::Disabled, role, QColor(90, 90, 90));
  }
  hotel_->setPalette(text);
  hotel_->setStyleSheet(QStringLiteral("QCheckBox { color: black; }"));
  connect(hotel_, &QCheckBox::toggled, this, [this](bool on) { SetHotelView(on); });
  grip_ = new QSizeGrip(this);
  grip_->setAccessibleName(tr("Ridimensiona"));

  // Opening: the hotel view from bit 8 of parameter 274, told to the PBX;
  // without the hotel functions the box is hidden and the PBX hears "off".
  bool hotelView = false;
  if (hotelFunctions_) {
    // No answer from ReadParameter leaves the view off. The parameter's text is read as a
    // hexadecimal number, and only kHotelViewBit is tested.
    if (auto word = link_.ReadParameter(link_.State().ownId, kParamOwnFlags2)) {
      hotelView = (ParseHexNumber(ParameterText(*word)) & kHotelViewBit) != 0;
    }
  } else {
    hotel_->hide();
  }
  {
    // The blocker stops toggled from calling SetHotelView, which would send the view as well; the
    // lines below set each part once and send once.
    const QSignalBlocker block(hotel_);
    hotel_->setChecked(hotelView);
  }
  keys_.list.SetHotelView(hotelView);
  proxy_->SetHotelView(hotelView);
  model_->HotelViewChanged();
  (void)SendHotelView(link_, hotelView);

  // The timer only gets its interval here; showEvent starts it.
  tick_.setInterval(kKeyTickMs);
  connect(&tick_, &QTimer::timeout, this, [this] { Tick(); });
  Relabel();
  RestoreWindowRecord();
}

// The route's flag is cleared here too, so a panel destroyed while shown does not leave it raised.
CPkeysDlg::~CPkeysDlg() { keys_.route.SetPanelVisible(false); }

void CPkeysDlg::BuildList(const CExtInfo& extensions) {
  // The hotel view is put back on the rebuilt list from the proxy, which holds the current
  // setting.
  keys_.list.Build(keys_.info, extensions, LinkStoredNumberReader(link_),
                   ui::UiLanguage::Instance().Current());
  keys_.list.SetHotelView(proxy_->HotelView());
  model_->Reload();
}

void CPkeysDlg::OnLamp(int keyIndex, int state) {
  // A key index that does not fit 16 bits, or a state outside 0-7, is dropped without a report.
  if (keyIndex < 0 || keyIndex > 0xFFFF || state < 0 || state > 7) return;
  model_->Lamp(static_cast<uint16_t>(keyIndex), static_cast<uint8_t>(state));
}

void CPkeysDlg::OnLabel(uint16_t keyIndex, const std::optional<std::string>& label) {
  model_->Label(keyIndex, label);
}

void CPkeysDlg::Refill() {
  // The selection is carried by key index rather than by row, because the reload may change which
  // row holds a key. The indices come back sorted, which binary_search needs.
  const std::vector<uint16_t> selected = SelectedKeys();
  model_->Reload();
  QItemSelection again;
  for (int row = 0; row < proxy_->rowCount(); ++row) {
    const QModelIndex index = proxy_->index(row, 0);
    const auto key = static_cast<uint16_t>(index.data(KeyListModel::kKeyIndexRole).toUInt());
    if (std::binary_search(selected.begin(), selected.end(), key)) again.select(index, index);
  }
  // Only rows the proxy shows can be selected again; a selected key the hotel view now hides stays
  // unselected.
  view_->selectionModel()->select(again, QItemSelectionModel::Select);
}

void CPkeysDlg::Tick() { model_->Tick(); }

void CPkeysDlg::SetHotelView(bool on) {
  // Without the hotel functions every request becomes "off", and the PBX is told "off" as well.
  if (!hotelFunctions_) on = false;
  // When the call comes from the box's own toggled signal, the box already matches and is left
  // alone; otherwise the blocker keeps the change from calling this method again.
  if (hotel_->isChecked() != on) {
    const QSignalBlocker block(hotel_);
    hotel_->setChecked(on);
  }
  keys_.list.SetHotelView(on);
  (void)SendHotelView(link_, on);
  model_->HotelViewChanged();
  proxy_->SetHotelView(on);
}

bool CPkeysDlg::HotelView() const { return proxy_->HotelView(); }

bool CPkeysDlg::PressRow(int row) {
  const QModelIndex index = proxy_->index(row, 0);
  // A row past the proxy's end gives an invalid index and sends nothing.
  if (!index.isValid()) return false;
  const auto keyIndex = static_cast<uint16_t>(index.data(KeyListModel::kKeyIndexRole).toUInt());
  // Without a link the press is neither sent nor reported.
  return SendKey(link_, static_cast<uint16_t>(0x8000 | keyIndex));
}

std::vector<uint16_t> CPkeysDlg::SelectedKeys() const {
  std::vector<uint16_t> out;
  // selectedRows yields proxy indices; their key-index role maps them back to keys whatever the
  // filtering.
  for (const QModelIndex& index : view_->selectionModel()->selectedRows()) {
    out.push_back(static_cast<uint16_t>(index.data(KeyListModel::kKeyIndexRole).toUInt()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

void CPkeysDlg::RequestMenu(QPoint globalPos) {
  // Non-operators, a missing callback and an empty selection all leave the request unmade.
  if (!isOperator_ || !menuRequested) return;
  const auto selected = SelectedKeys();
  if (selected.empty()) return;
  menuRequested(selected, globalPos);
}

bool CPkeysDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_) {
    if (event->type() == QEvent::ContextMenu) {
      auto* menu = static_cast<QContextMenuEvent*>(event);
      // The menu key opens it at the current row.
      QPoint at = menu->globalPos();
      if (menu->reason() == QContextMenuEvent::Keyboard) {
        // The point is the centre of the current row, mapped from the viewport because visualRect
        // is in viewport coordinates.
        at = view_->viewport()->mapToGlobal(view_->visualRect(view_->currentIndex()).center());
      }
      RequestMenu(at);
      // Returning true keeps the view from also handling the context menu.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CPkeysDlg::Relabel() {
  const QString title = tr("Tasti programmabili");
  setWindowTitle(title);
  setAccessibleName(title);
  view_->setAccessibleName(title);
  view_->setAccessibleDescription(
      tr("Invio o doppio clic preme il tasto; il tasto menu apre il menu della camera o "
         "dell'interno"));
  hotel_->setText(tr("Visualizzazione modo hotel"));
  hotel_->setAccessibleName(tr("Visualizzazione modo hotel"));
  hotel_->setAccessibleDescription(tr("Mostra solo i tasti delle camere con il loro stato"));
  grip_->setAccessibleName(tr("Ridimensiona"));
  // The model gets the language too, so its texts change along with the widget labels.
  model_->SetLanguage(ui::UiLanguage::Instance().Current());
  update();
}

void CPkeysDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kBackground);
  p.drawRoundedRect(rect(), kCornerRadius, kCornerRadius);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(26);
  p.setFont(font);
  p.setPen(kTitleColour);
  p.drawText(QRect(25, 5, width() - 30, kTitleBand), Qt::AlignLeft | Qt::AlignTop, windowTitle());
}

void CPkeysDlg::resizeEvent(QResizeEvent* event) {
  // The list starts 4 pixels below the 32-pixel title band and leaves 80 at the bottom; a 216-high
  // panel gives a list 216-32-4-80 = 100 high, and never less than 10.
  view_->setGeometry(kSideMargin, kTitleBand + 4, width() - 2 * kSideMargin,
                     std::max(10, height() - kTitleBand - 4 - kBottomMargin));
  hotel_->setGeometry(kSideMargin + 4, height() - 40, width() - 2 * kSideMargin - 24,
                      hotel_->sizeHint().height());
  grip_->setGeometry(width() - 18, height() - 18, 16, 16);
  // Rounded corners.
  QPainterPath path;
  // The mask makes the area outside the rounded corners neither drawn nor clickable.
  path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
  QWidget::resizeEvent(event);
}

void CPkeysDlg::showEvent(QShowEvent* event) {
  // Labels are routed to the panel and the lamps flash only while it is shown; hideEvent undoes
  // both.
  keys_.route.SetPanelVisible(true);
  tick_.start();
  QWidget::showEvent(event);
}

void CPkeysDlg::hideEvent(QHideEvent* event) {
  keys_.route.SetPanelVisible(false);
  tick_.stop();
  QWidget::hideEvent(event);
}

void CPkeysDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel();
  QWidget::changeEvent(event);
}

void CPkeysDlg::mousePressEvent(QMouseEvent* event) {
  // Dragged by its title.
  if (event->button() == Qt::LeftButton && event->position().y() < kTitleBand && windowHandle() &&
      windowHandle()->startSystemMove()) {
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void CPkeysDlg::RestoreWindowRecord() {
  QRect r = kDefaultRect;
  if (const auto saved = ReadWindowRect(store_, kPkeysWindow)) {
    // Stored right and bottom are exclusive, so 1 is taken off for QRect's inclusive corner: 282,
    // 477, 646, 693 gives a 364x216 rectangle, the same as kDefaultRect.
    r = QRect(QPoint(saved->left, saved->top), QPoint(saved->right - 1, saved->bottom - 1));
    // A saved size under 100 is first raised to 100, then to the minimum: a width of 50 becomes
    // 100, then 266.
    if (r.width() < 100) r.setWidth(100);
    if (r.height() < 100) r.setHeight(100);
  }
  r.setWidth(std::max(r.width(), kMinimumSize.width()));
  r.setHeight(std::max(r.height(), kMinimumSize.height()));
  // A rectangle off every screen (a screen that is gone) comes back onto
  // the primary one.
  bool onScreen = false;
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().intersects(r)) onScreen = true;
  }
  if (!onScreen) {
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
      const QRect area = primary->availableGeometry();
      // Only the top-left moves onto the primary screen's available area; the size is kept.
      r.moveTopLeft(area.topLeft());
    }
  }
  setGeometry(r);
}

void CPkeysDlg::SaveWindowRecord() {
  const QRect r = geometry();
  // Right and bottom are written as left + width and top + height, the exclusive form
  // RestoreWindowRecord expects.
  const WindowRect rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  const SettingsWriteResult written = WriteWindowRect(store_, kPkeysWindow, rect);
  if (!written.ok()) {
    ui::ShowErrorCp1252(this, SettingsWriteText(written, ui::UiLanguage::Instance().Current()));
  }
}

}  // namespace zy
