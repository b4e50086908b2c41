/*
 * Shows the call queue in a frameless tool window. A QueueListModel over the queue feeds a
 * single-selection tree view, and two check boxes switch the model's external and internal
 * filters. Each queue event updates the model and brings the window up without taking the focus. A
 * double click or Enter on a row picks up that entry's call over the link. The saved rectangle is
 * restored and saved through the settings store, kept to a minimum size, and brought back onto the
 * primary screen when it is off every screen.
 */
#include "operator/gui/PqueueDlg.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScreen>
#include <QSizeGrip>
#include <QTreeView>
#include <QWindow>
#include <algorithm>

#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "operator/gui/QueueListModel.h"

namespace zy {

namespace {
const QColor kBackground(215, 215, 215);
const QColor kTitleColour(43, 40, 128);
constexpr int kSideMargin = 7;
constexpr int kBottomMargin = 100;
constexpr int kCornerRadius = 10;

// Texts with an id come from the language table instead of tr.
QString Text(int id) { return ui::UiLanguage::Instance().Text(id); }
}  // namespace

CPqueueDlg::CPqueueDlg(CQueueInfo& queue, LinkClient& link, SettingsStore& store,
                       const CPdirInfo* directory, int maskLength, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), link_(link), store_(store) {
  setObjectName("Pqueue");
  setMinimumSize(kMinimumSize);
  // Shown at every queue change without taking the focus from the phone.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The model is a child of the window, and it reads the queue and the directory it is given.
  model_ = new QueueListModel(queue, directory, maskLength, this);
  view_ = new QTreeView(this);
  view_->setObjectName("queue");
  view_->setModel(model_);
  view_->setRootIsDecorated(false);
  view_->setItemsExpandable(false);
  view_->setUniformRowHeights(true);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Single selection with whole rows means there is one row to pick up, the one under the current
  // index.
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setIconSize(QSize(16, 16));
  view_->header()->setStretchLastSection(true);
  // A double click or Enter picks up (each once: not through `activated`,
  // which a double click would add to).
  connect(view_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { (void)PickUpRow(index.row()); });
  view_->installEventFilter(this);
  // The current row follows the rows that come and go, so the keyboard
  // always has one to pick up.
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
    // The first row becomes current only when nothing is; a row added later does not move the
    // current row.
    if (!view_->currentIndex().isValid()) view_->setCurrentIndex(model_->index(0, 0));
  });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    // After a reset the old current index has gone, so row 0 becomes current whenever there is a
    // row.
    if (model_->rowCount() > 0) view_->setCurrentIndex(model_->index(0, 0));
  });

  external_ = new QCheckBox(this);
  external_->setObjectName("external");
  internal_ = new QCheckBox(this);
  internal_->setObjectName("internal");
  for (QCheckBox* box : {external_, internal_}) {
    QPalette text = box->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
      text.setColor(role, Qt::black);
    }
    box->setPalette(text);
    box->setStyleSheet(QStringLiteral("QCheckBox { color: black; }"));
  }
  // Each box switches its own filter in the model; the boxes start unchecked, and the model's
  // filter state is taken as it is.
  connect(external_, &QCheckBox::toggled, this,
          [this](bool on) { model_->SetFilter(QueueFilter::kExternal, on); });
  connect(internal_, &QCheckBox::toggled, this,
          [this](bool on) { model_->SetFilter(QueueFilter::kInternal, on); });
  grip_ = new QSizeGrip(this);
  // Tab goes from the list to the external box and then to the internal box.
  setTabOrder(view_, external_);
  setTabOrder(external_, internal_);
  Relabel();
  RestoreWindowRecord();
}

CPqueueDlg::~CPqueueDlg() = default;

void CPqueueDlg::OnQueueEvent(const QueueEvent& event) {
  model_->OnChange(event);
  // A hidden window is shown, and any window is raised, so every queue change brings it to the
  // front; WA_ShowWithoutActivating keeps the phone's focus.
  if (!isVisible()) show();
  raise();
}

bool CPqueueDlg::PickUpRow(int row) {
  const CQueueEntry* entry = model_->EntryAt(row);
  // A row with no entry returns false; otherwise the result is the pickup request's.
  if (!entry) return false;
  return PickUpQueuedCall(link_, entry->reference);
}

bool CPqueueDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter is handled here, and the event consumed, so the view does not also activate the row;
    // other keys and a press with no current row go on as usual.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && view_->currentIndex().isValid()) {
      (void)PickUpRow(view_->currentIndex().row());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CPqueueDlg::Relabel() {
  const QString title = Text(kStrQueueTitle);
  setWindowTitle(title);
  setAccessibleName(title);
  view_->setAccessibleName(title);
  view_->setAccessibleDescription(tr("Invio o doppio clic risponde alla chiamata in coda"));
  external_->setText(Text(kStrQueueExternal));
  external_->setAccessibleName(Text(kStrQueueExternal));
  external_->setAccessibleDescription(tr("Mostra le chiamate esterne in coda"));
  internal_->setText(Text(kStrQueueInternal));
  internal_->setAccessibleName(Text(kStrQueueInternal));
  internal_->setAccessibleDescription(tr("Mostra le chiamate interne in coda"));
  grip_->setAccessibleName(tr("Ridimensiona"));
  // Telling the view that header column 0 changed makes it read the header text again in the new
  // language.
  model_->headerDataChanged(Qt::Horizontal, 0, 0);
  update();
}

void CPqueueDlg::paintEvent(QPaintEvent*) {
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

void CPqueueDlg::resizeEvent(QResizeEvent* event) {
  // The list starts right under the title band and leaves 100 pixels at the bottom for the two
  // boxes: a 300-high window gives 300-32-100 = 168, never less than 10.
  view_->setGeometry(kSideMargin, kTitleBand, width() - 2 * kSideMargin,
                     std::max(10, height() - kTitleBand - kBottomMargin));
  const int boxWidth = width() - 2 * kSideMargin - 24;
  // The boxes sit 60 and 40 pixels above the bottom edge, one under the other.
  external_->setGeometry(kSideMargin + 4, height() - 60, boxWidth, external_->sizeHint().height());
  internal_->setGeometry(kSideMargin + 4, height() - 40, boxWidth, internal_->sizeHint().height());
  grip_->setGeometry(width() - 18, height() - 18, 16, 16);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
  QWidget::resizeEvent(event);
}

void CPqueueDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel();
  QWidget::changeEvent(event);
}

void CPqueueDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().y() < kTitleBand && windowHandle() &&
      windowHandle()->startSystemMove()) {
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

QRect CPqueueDlg::RectFromRecord(const std::optional<WindowRect>& saved) {
  QRect r = kDefaultRect;
  if (saved) {
    // Stored right and bottom are exclusive, hence the 1 taken off for QRect's inclusive corner.
    r = QRect(QPoint(saved->left, saved->top), QPoint(saved->right - 1, saved->bottom - 1));
    // A saved size first goes up to kFloor and then to kMinimumSize; a missing record keeps
    // kDefaultRect, which is also raised to the minimum.
    if (r.width() < kFloor) r.setWidth(kFloor);
    if (r.height() < kFloor) r.setHeight(kFloor);
  }
  r.setWidth(std::max(r.width(), kMinimumSize.width()));
  r.setHeight(std::max(r.height(), kMinimumSize.height()));
  return r;
}

void CPqueueDlg::RestoreWindowRecord() {
  QRect r = RectFromRecord(ReadWindowRect(store_, kPqueueWindow));
  bool onScreen = false;
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().intersects(r)) onScreen = true;
  }
  if (!onScreen) {
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
      // Only the top-left moves onto the primary screen's available area; the size from
      // RectFromRecord is kept.
      r.moveTopLeft(primary->availableGeometry().topLeft());
    }
  }
  setGeometry(r);
}

void CPqueueDlg::SaveWindowRecord() {
  const QRect r = geometry();
  // The stored right and bottom are exclusive, left + width and top + height, the form
  // RectFromRecord expects back.
  const WindowRect rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  const SettingsWriteResult written = WriteWindowRect(store_, kPqueueWindow, rect);
  if (!written.ok()) {
    ui::ShowErrorCp1252(this, SettingsWriteText(written, ui::UiLanguage::Instance().Current()));
  }
}

}  // namespace zy
