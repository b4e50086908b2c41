/*
 * Builds the wake-up alarm dialog for a list of extensions; OpenAlarmDialog is what runs it. Load
 * reads the extensions' alarms into opening_ and copies them into slots_, which ShowSlots puts on
 * the widgets. From then on the check boxes and TakeTimeBox update slots_ directly. accept first
 * takes any typed times, then lets AlarmRefusal veto, and then sends what PlanAlarmSends derives
 * from the opening and the current slots.
 */
#include "hotel/gui/SetAlarm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/StringIds.h"
#include "base/StringTable.h"
#include "base/gui/BusyCursor.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "hotel/RoomText.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

// Looks up a string id in the interface's current language.
QString Loaded(int id) { return ui::UiLanguage::Instance().Text(id); }

// Raises the window's flag while the dialog runs.
class ModalScope {
 public:
  // exchange raises the flag and keeps its earlier value, which the destructor puts back. A scope
  // opened while the flag is already up therefore leaves it up when it ends.
  explicit ModalScope(std::atomic<bool>& flag) : flag_(flag), was_(flag.exchange(true)) {}
  ~ModalScope() { flag_ = was_; }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  std::atomic<bool>& flag_;
  bool was_;
};

}  // namespace

CSetAlarm::CSetAlarm(LinkClient& link, std::vector<CExtEntry> extensions, QWidget* parent)
    : QDialog(parent), link_(link), extensions_(std::move(extensions)) {
  setObjectName(QStringLiteral("SetAlarm"));
  auto* grid = new QGridLayout;
  // Each alarm kind gets its own grid row: check box, label and time box.
  for (AlarmKind k : {kAlarmOneShot, kAlarmDaily}) {
    checks_[k] = new QCheckBox(this);
    combos_[k] = new QComboBox(this);
    combos_[k]->setEditable(true);
    // NoInsert keeps typed times out of the list of choices.
    combos_[k]->setInsertPolicy(QComboBox::NoInsert);
    // Room for a typed time of ten characters.
    combos_[k]->setMinimumContentsLength(static_cast<int>(kAlarmBoxChars));
    combos_[k]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combos_[k]->lineEdit()->setMaxLength(static_cast<int>(kAlarmBoxChars));
    for (std::string_view choice : kAlarmChoices) {
      combos_[k]->addItem(
          QString::fromLatin1(choice.data(), static_cast<qsizetype>(choice.size())));
    }
    // With no index and empty text, a box starts with no time shown. It stays disabled until its
    // check box is ticked.
    combos_[k]->setCurrentIndex(-1);
    combos_[k]->setEditText({});
    combos_[k]->setEnabled(false);
    // Both the combo box and its line edit are filtered, because focus and keys can reach either
    // one.
    combos_[k]->installEventFilter(this);
    combos_[k]->lineEdit()->installEventFilter(this);
    labels_[k] = new QLabel(this);
    labels_[k]->setBuddy(combos_[k]);
    connect(checks_[k], &QCheckBox::toggled, this, [this, k](bool on) {
      // Ticking or unticking changes only the enabled flag; the time is kept.
      slots_[k].enabled = on;
      combos_[k]->setEnabled(on);
    });
    // Choosing a listed time takes it at once.
    connect(combos_[k], &QComboBox::activated, this, [this, k](int) { TakeTimeBox(k); });
    grid->addWidget(checks_[k], k, 0);
    grid->addWidget(labels_[k], k, 1);
    grid->addWidget(combos_[k], k, 2);
  }
  ok_ = new QPushButton(this);
  cancel_ = new QPushButton(this);
  ok_->setDefault(true);
  // Cancel never becomes the default button, even when it has the focus, so Enter presses OK.
  cancel_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, &CSetAlarm::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  setTabOrder(checks_[kAlarmOneShot], combos_[kAlarmOneShot]);
  setTabOrder(combos_[kAlarmOneShot], checks_[kAlarmDaily]);
  setTabOrder(checks_[kAlarmDaily], combos_[kAlarmDaily]);
  setTabOrder(combos_[kAlarmDaily], ok_);
  setTabOrder(ok_, cancel_);
  Retranslate();
}

CSetAlarm::~CSetAlarm() = default;

bool CSetAlarm::Load() {
  std::vector<uint16_t> owners;
  owners.reserve(extensions_.size());
  // OpenAlarms identifies each extension by its objectId, in list order.
  for (const CExtEntry& e : extensions_) owners.push_back(e.objectId);
  {
    // The wait cursor is held only for the read, so the error box below appears with the normal
    // cursor.
    const ui::BusyCursor busy;
    opening_ = OpenAlarms(link_, owners);
  }
  if (!opening_.ok) {
    ui::ShowError(this, Loaded(kStrCannotLoadLists));
    return false;
  }
  // opening_ stays as the state that was read; PlanAlarmSends later receives both it and the
  // edited slots_.
  slots_ = opening_.alarms;
  ShowSlots();
  return true;
}

void CSetAlarm::ShowSlots() {
  for (AlarmKind k : {kAlarmOneShot, kAlarmDaily}) {
    // Blocking toggled keeps the check-box handler from writing into slots_ while they are being
    // shown, so the box's enabled state is set by hand instead.
    const QSignalBlocker block(checks_[k]);
    checks_[k]->setChecked(slots_[k].enabled);
    combos_[k]->setEnabled(slots_[k].enabled);
    combos_[k]->setCurrentIndex(-1);
    // A time is shown only for a ticked alarm that has one; an unticked alarm, or kNoAlarmTime,
    // leaves the box empty.
    combos_[k]->setEditText(slots_[k].enabled && slots_[k].time != kNoAlarmTime
                                ? QString::fromStdString(AlarmBoxText(slots_[k].time))
                                : QString());
  }
}

void CSetAlarm::TakeTimeBox(AlarmKind kind) {
  QComboBox* box = combos_[kind];
  const QString text = box->currentText();
  // The box's text is what a person types: Latin digits and separators.
  const uint16_t time = ParseAlarmBox(text.left(kAlarmBoxChars).toStdString());
  slots_[kind].time = time;
  const QString shown = QString::fromStdString(AlarmBoxText(time));
  // The text is rewritten, with signals blocked, only when it differs from the formatted form, so
  // a box already showing that form is left as it is.
  if (box->currentText() != shown) {
    const QSignalBlocker block(box);
    box->setEditText(shown);
  }
}

void CSetAlarm::accept() {
  for (AlarmKind k : {kAlarmOneShot, kAlarmDaily}) {
    // Times that were typed but not yet taken, without a focus change or Enter, are read now.
    // Unticked alarms keep their times untouched.
    if (slots_[k].enabled) TakeTimeBox(k);
  }
  // On refusal the named box takes the focus with its text selected, and the dialog stays open.
  if (const auto refused = AlarmRefusal(slots_)) {
    combos_[*refused]->setFocus(Qt::OtherFocusReason);
    combos_[*refused]->lineEdit()->selectAll();
    return;
  }
  const auto sends = PlanAlarmSends(opening_, slots_);
  // A failed send shows the error and keeps the dialog open, so OK can be pressed again.
  if (!ApplyAlarms(link_, sends).ok) {
    ui::ShowError(this, Loaded(kStrAlarmNotSent));
    return;
  }
  QDialog::accept();
}

bool CSetAlarm::eventFilter(QObject* watched, QEvent* event) {
  for (AlarmKind k : {kAlarmOneShot, kAlarmDaily}) {
    // Only events of the two time boxes, in either of their two parts, are handled here; the loop
    // stops at the first match.
    if (watched != combos_[k] && watched != combos_[k]->lineEdit()) continue;
    // A disabled box is not read when it loses the focus.
    if (event->type() == QEvent::FocusOut && combos_[k]->isEnabled()) {
      // Leaving for the other part of the same box is not leaving it.
      QWidget* now = QApplication::focusWidget();
      if (now != combos_[k] && now != combos_[k]->lineEdit()) TakeTimeBox(k);
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Return and Enter read the box. The event is never consumed here and still goes on to the
      // base class.
      if (key == Qt::Key_Return || key == Qt::Key_Enter) TakeTimeBox(k);
    }
    break;
  }
  return QDialog::eventFilter(watched, event);
}

void CSetAlarm::Retranslate() {
  const Language language = ui::UiLanguage::Instance().Current();
  std::string title = LoadString(kStrAlarmTitle, language);
  // Each label is added in list order, after a space.
  for (const CExtEntry& e : extensions_) title += " " + RoomLabel(e);
  const QString t = FromCp1252(title);
  setWindowTitle(t);
  setAccessibleName(t);
  checks_[kAlarmOneShot]->setText(tr("Sveglia &temporanea"));
  checks_[kAlarmOneShot]->setAccessibleName(tr("Sveglia temporanea"));
  checks_[kAlarmOneShot]->setAccessibleDescription(tr("Una sola sveglia all'ora indicata"));
  checks_[kAlarmDaily]->setText(tr("Sveglia &ricorrente"));
  checks_[kAlarmDaily]->setAccessibleName(tr("Sveglia ricorrente"));
  checks_[kAlarmDaily]->setAccessibleDescription(tr("Una sveglia ogni giorno all'ora indicata"));
  const QString timeHelp = tr("Ora come 7.30, 7:30 o 0730; Invio conferma");
  labels_[kAlarmOneShot]->setText(tr("&Ora:"));
  labels_[kAlarmDaily]->setText(tr("O&ra:"));
  combos_[kAlarmOneShot]->setAccessibleName(tr("Ora della sveglia temporanea"));
  combos_[kAlarmDaily]->setAccessibleName(tr("Ora della sveglia ricorrente"));
  for (AlarmKind k : {kAlarmOneShot, kAlarmDaily}) {
    combos_[k]->setAccessibleDescription(timeHelp);
    combos_[k]->lineEdit()->setAccessibleName(combos_[k]->accessibleName());
    combos_[k]->lineEdit()->setAccessibleDescription(timeHelp);
    // A label's accessible name is its text without the mnemonic ampersand, so "&Ora:" becomes
    // "Ora:".
    labels_[k]->setAccessibleName(labels_[k]->text().remove(QLatin1Char('&')));
  }
  ok_->setText(tr("OK"));
  ok_->setAccessibleName(tr("OK"));
  ok_->setAccessibleDescription(tr("Salva le sveglie e chiude"));
  cancel_->setText(tr("Annulla"));
  cancel_->setAccessibleName(tr("Annulla"));
  cancel_->setAccessibleDescription(tr("Chiude senza salvare"));
}

void CSetAlarm::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(event);
}

bool OpenAlarmDialog(LinkClient& link, const CExtInfo& extensions, std::span<const uint16_t> ids,
                     std::atomic<bool>& modalOpen, QWidget* parent) {
  std::vector<CExtEntry> chosen;
  for (uint16_t id : ids) {
    // Ids that extensions does not know are skipped.
    if (auto e = extensions.FindById(id)) chosen.push_back(std::move(*e));
  }
  // When nothing is found there is no dialog, the flag is left untouched and the result is false.
  if (chosen.empty()) return false;
  // The flag is raised before the dialog exists, so it also covers Load's blocking read and any
  // error message. It drops when the function returns.
  const ModalScope modal(modalOpen);
  CSetAlarm dialog(link, std::move(chosen), parent);
  if (!dialog.Load()) return false;
  // True only when OK got the alarms sent; Cancel or closing the dialog gives false.
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace zy
