/*
 * Edits a ChargeFilter. Each of the kConditions rows has a check box whose bit comes from kFlags,
 * a two-entry choice and, for some rows, inputs; result_ holds the filter to return. The
 * constructor loads the rows from the given filter, and UpdateEnabled enables a row's controls
 * only while that row is ticked. OK runs Store, which checks the texts and writes result_ only
 * when all of them pass. ResetFilter unticks every row and marks the date and time limits as
 * forgotten, and Relabel rebuilds every text while keeping each choice.
 */
#include "accounting/gui/ChrgFilterDlg.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

// Row i of the dialog maps to kFlags[i]; this order matches the row names in Relabel and the fixed
// indexes used by UpdateEnabled.
constexpr uint8_t kFlags[CChrgFilterDlg::kConditions] = {
    kFilterPulses, kFilterPrefixes, kFilterNumbers,   kFilterDate,
    kFilterTime,   kFilterCodes,    kFilterAuxiliary, kFilterDirection};

QDateTime ToQt(const ChargeDateTime& t) {
  // Seconds are dropped, because the pickers work to the minute.
  return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, 0));
}

ChargeDateTime FromQt(const QDate& date, const QTime& time) {
  ChargeDateTime t;
  t.year = date.year();
  t.month = static_cast<uint8_t>(date.month());
  t.day = static_cast<uint8_t>(date.day());
  t.hour = static_cast<uint8_t>(time.hour());
  t.minute = static_cast<uint8_t>(time.minute());
  // Limits read back from the pickers always have second 0.
  t.second = 0;
  return t;
}

}  // namespace

CChrgFilterDlg::CChrgFilterDlg(const ChargeFilter& filter, QWidget* parent, const QDateTime& now)
    : QDialog(parent), result_(filter), now_(now) {
  setObjectName(QStringLiteral("ChrgFilterDlg"));
  for (int i = 0; i < kConditions; ++i) {
    conditions_[static_cast<size_t>(i)] = new QCheckBox(this);
    choices_[static_cast<size_t>(i)] = new QComboBox(this);
    conditions_[static_cast<size_t>(i)]->setChecked((filter.flags & kFlags[i]) != 0);
    connect(conditions_[static_cast<size_t>(i)], &QCheckBox::toggled, this,
            [this] { UpdateEnabled(); });
  }
  threshold_ = new QLineEdit(QString::number(filter.threshold), this);
  threshold_->setMaxLength(11);
  prefixes_ = new QLineEdit(FromCp1252(filter.prefixes), this);
  numbers_ = new QLineEdit(FromCp1252(filter.numbers), this);
  codes_ = new QLineEdit(FromCp1252(filter.codes), this);
  fromDate_ = new QDateEdit(this);
  toDate_ = new QDateEdit(this);
  for (QDateEdit* d : {fromDate_, toDate_}) {
    d->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    d->setCalendarPopup(true);
  }
  fromTime_ = new QTimeEdit(this);
  toTime_ = new QTimeEdit(this);
  for (QTimeEdit* t : {fromTime_, toTime_}) t->setDisplayFormat(QStringLiteral("HH:mm"));
  // Each limit missing from the filter shows now_, the time given by the caller.
  SetPickers(filter, now_);

  reset_ = new QPushButton(this);
  reset_->setAutoDefault(false);
  connect(reset_, &QPushButton::clicked, this, [this] { ResetFilter(); });
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons_->addButton(reset_, QDialogButtonBox::ResetRole);
  connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
    // OK closes the dialog only when Store accepts the inputs; otherwise Store has shown its
    // message and the dialog stays open.
    if (Store()) accept();
  });
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* grid = new QGridLayout;
  auto pair = [this](QWidget* a, QWidget* b) {
    auto* box = new QHBoxLayout;
    box->addWidget(a);
    box->addWidget(b);
    return box;
  };
  // Rows 3 and 4 take the date and time pickers in column 2 below, and rows 6 and 7 have only
  // their choice.
  QWidget* const inputs[kConditions] = {threshold_, prefixes_, numbers_, nullptr,
                                        nullptr,    codes_,    nullptr,  nullptr};
  for (int i = 0; i < kConditions; ++i) {
    grid->addWidget(conditions_[static_cast<size_t>(i)], i, 0);
    grid->addWidget(choices_[static_cast<size_t>(i)], i, 1);
    if (inputs[i]) grid->addWidget(inputs[i], i, 2);
  }
  grid->addLayout(pair(fromDate_, toDate_), 3, 2);
  grid->addLayout(pair(fromTime_, toTime_), 4, 2);
  grid->setColumnStretch(2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons_);

  // Keyboard order: each condition, its choice, its inputs.
  QWidget* previous = nullptr;
  auto chain = [&previous, this](QWidget* w) {
    if (previous) setTabOrder(previous, w);
    previous = w;
  };
  for (int i = 0; i < kConditions; ++i) {
    chain(conditions_[static_cast<size_t>(i)]);
    chain(choices_[static_cast<size_t>(i)]);
    if (inputs[i]) chain(inputs[i]);
    // The picker pairs follow the choices of the date and time rows, matching the grid.
    if (i == 3) {
      chain(fromDate_);
      chain(toDate_);
    }
    if (i == 4) {
      chain(fromTime_);
      chain(toTime_);
    }
  }
  chain(buttons_);
  Relabel();
  // The indexes are set after Relabel because the combo boxes have no entries until it fills them;
  // index 1 is the excluding choice.
  for (int i = 0; i < kConditions; ++i) {
    choices_[static_cast<size_t>(i)]->setCurrentIndex(
        filter.choices[static_cast<size_t>(i)] == kChoiceExcluding ? 1 : 0);
  }
  UpdateEnabled();
}

QPushButton* CChrgFilterDlg::OkButton() const { return buttons_->button(QDialogButtonBox::Ok); }

void CChrgFilterDlg::SetPickers(const ChargeFilter& filter, const QDateTime& now) {
  const QDateTime from = filter.from ? ToQt(*filter.from) : now;
  const QDateTime to = filter.to ? ToQt(*filter.to) : now;
  fromDate_->setDate(from.date());
  fromTime_->setTime(from.time());
  toDate_->setDate(to.date());
  toTime_->setTime(to.time());
}

void CChrgFilterDlg::ResetFilter() {
  for (QCheckBox* box : conditions_) box->setChecked(false);
  ChargeFilter cleared = result_;
  cleared.from.reset();
  cleared.to.reset();
  // The pickers move to the current time, not to the now_ given at construction; choices and typed
  // texts are left as they are.
  SetPickers(cleared, QDateTime::currentDateTime());
  // The limits are forgotten even if the pickers are not touched again.
  limitsCleared_ = true;
  UpdateEnabled();
}

bool CChrgFilterDlg::Store() {
  ChargeFilter f = result_;
  bool ok = false;
  // The threshold is checked even when its row is unticked, so a bad number blocks OK; "abc" fails
  // to parse, "300" is out of range, and " 12 " gives 12.
  const qlonglong threshold = threshold_->text().trimmed().toLongLong(&ok);
  if (!ok) {
    ui::ShowError(this, ui::UiLanguage::Instance().Text(kStrEnterInteger));
    threshold_->setFocus();
    threshold_->selectAll();
    return false;
  }
  // The range 0-255 means the cast to uint8_t below cannot wrap.
  if (threshold < 0 || threshold > 255) {
    ui::ShowError(this, ui::UiLanguage::Instance().Text(kStrBadThreshold));
    threshold_->setFocus();
    threshold_->selectAll();
    return false;
  }
  const std::string codes = ToCp1252(codes_->text().trimmed());
  // An empty code list is accepted without a check.
  if (!codes.empty() && !IsValidChargeCodeList(codes)) {
    ui::ShowError(this, ui::UiLanguage::Instance().Text(kStrBadCodeList));
    codes_->setFocus();
    codes_->selectAll();
    return false;
  }
  // The flags are rebuilt from the ticks, and every row's choice is stored whether the row is
  // ticked or not.
  f.flags = 0;
  for (int i = 0; i < kConditions; ++i) {
    if (conditions_[static_cast<size_t>(i)]->isChecked()) f.flags |= kFlags[i];
    f.choices[static_cast<size_t>(i)] =
        choices_[static_cast<size_t>(i)]->currentIndex() == 1 ? kChoiceExcluding : kChoiceOnly;
  }
  f.threshold = static_cast<uint8_t>(threshold);
  f.prefixes = ToCp1252(prefixes_->text().trimmed());
  f.numbers = ToCp1252(numbers_->text().trimmed());
  f.codes = codes;
  // The pickers give the limits whenever a condition uses them; after
  // "Azzera filtro" with neither ticked they stay unset.
  if ((f.flags & (kFilterDate | kFilterTime)) != 0 || !limitsCleared_) {
    f.from = FromQt(fromDate_->date(), fromTime_->time());
    f.to = FromQt(toDate_->date(), toTime_->time());
  } else {
    f.from.reset();
    f.to.reset();
  }
  // result_ changes only here, so a failed Store leaves the previous result in place.
  result_ = f;
  return true;
}

void CChrgFilterDlg::UpdateEnabled() {
  for (int i = 0; i < kConditions; ++i) {
    choices_[static_cast<size_t>(i)]->setEnabled(conditions_[static_cast<size_t>(i)]->isChecked());
  }
  // The input rows use the fixed order of kFlags; rows 6 and 7 have no inputs, only their choice.
  threshold_->setEnabled(conditions_[0]->isChecked());
  prefixes_->setEnabled(conditions_[1]->isChecked());
  numbers_->setEnabled(conditions_[2]->isChecked());
  fromDate_->setEnabled(conditions_[3]->isChecked());
  toDate_->setEnabled(conditions_[3]->isChecked());
  fromTime_->setEnabled(conditions_[4]->isChecked());
  toTime_->setEnabled(conditions_[4]->isChecked());
  codes_->setEnabled(conditions_[5]->isChecked());
}

void CChrgFilterDlg::Relabel() {
  setWindowTitle(tr("Imposta filtro di visualizzazione"));
  setAccessibleName(windowTitle());
  const QString names[kConditions] = {tr("Soglia scatti"),  tr("Prefissi"), tr("Numeri"),
                                      tr("Data"),           tr("Ora"),      tr("Codici"),
                                      tr("Add. ausiliari"), tr("Chiamate")};
  const QString help[kConditions] = {tr("Filtra per numero di scatti"),
                                     tr("Filtra per prefisso del numero chiamato"),
                                     tr("Filtra per finale del numero chiamato"),
                                     tr("Filtra per data"),
                                     tr("Filtra per ora del giorno"),
                                     tr("Filtra per codice conto"),
                                     tr("Filtra gli addebiti e gli accrediti"),
                                     tr("Filtra per direzione della chiamata")};
  // Row 7 names the two directions, so its index 0 (kChoiceOnly) is outgoing and index 1
  // (kChoiceExcluding) is incoming, as Store maps them.
  const std::array<QString, 2> lists[kConditions] = {
      {tr("Solo le"), tr("Con esclusione delle")}, {tr("Solo"), tr("Con esclusione di")},
      {tr("Solo"), tr("Con esclusione di")},       {tr("Solo le"), tr("Con esclusione delle")},
      {tr("Solo le"), tr("Con esclusione delle")}, {tr("Solo"), tr("Con esclusione di")},
      {tr("Solo i"), tr("Con esclusione dei")},    {tr("Solo le uscenti"), tr("Solo le entranti")}};
  for (int i = 0; i < kConditions; ++i) {
    QCheckBox* box = conditions_[static_cast<size_t>(i)];
    box->setText(names[i]);
    box->setAccessibleName(names[i]);
    box->setAccessibleDescription(help[i]);
    QComboBox* choice = choices_[static_cast<size_t>(i)];
    // The current index is kept across the rebuild; on the first call the box is empty, and its -1
    // becomes 0.
    const int current = std::max(0, choice->currentIndex());
    choice->clear();
    choice->addItem(lists[i][0]);
    choice->addItem(lists[i][1]);
    choice->setCurrentIndex(current);
    choice->setAccessibleName(tr("Scelta per %1").arg(names[i]));
    choice->setAccessibleDescription(help[i]);
    // The open list is read out under the same name.
    choice->view()->setAccessibleName(choice->accessibleName());
  }
  threshold_->setAccessibleName(tr("Soglia scatti"));
  threshold_->setAccessibleDescription(tr("Un numero intero da 0 a 255"));
  prefixes_->setAccessibleName(tr("Prefissi"));
  prefixes_->setAccessibleDescription(tr("Prefissi separati da punto e virgola"));
  numbers_->setAccessibleName(tr("Numeri"));
  numbers_->setAccessibleDescription(tr("Finali di numero separati da punto e virgola"));
  codes_->setAccessibleName(tr("Codici"));
  codes_->setAccessibleDescription(tr("Codici conto separati da punto e virgola"));
  fromDate_->setAccessibleName(tr("Data iniziale"));
  toDate_->setAccessibleName(tr("Data finale"));
  fromTime_->setAccessibleName(tr("Ora iniziale"));
  toTime_->setAccessibleName(tr("Ora finale"));
  reset_->setText(tr("A&zzera filtro"));
  reset_->setAccessibleName(tr("Azzera filtro"));
  reset_->setAccessibleDescription(tr("Toglie tutte le condizioni"));
  OkButton()->setText(tr("OK"));
  OkButton()->setAccessibleName(tr("OK"));
  buttons_->button(QDialogButtonBox::Cancel)->setText(tr("Annulla"));
  buttons_->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Annulla"));
}

void CChrgFilterDlg::changeEvent(QEvent* event) {
  // Texts are rebuilt on a language change before the base class handles the event.
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

}  // namespace zy
