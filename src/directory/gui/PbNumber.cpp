/*
 * Builds the directory entry editor from a PbNumberSetup. The snapshot supplies the kind, digits
 * and prefix, and the routes and lines fill their lists with the route number or line id as item
 * data. The constructor fills the fields from the entry, or from a prefilled free short number for
 * a new one, and selects the routing button and list item. accept builds a CDirEntry and checks it
 * with ParseShortNumberField, CheckShortNumber and EncodeRecord. It stores result_ and closes only
 * when all of them pass. Relabel runs at construction and on each language change.
 */
#include "directory/gui/PbNumber.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "directory/DirectoryEdit.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

// The array position is both the button id in the button group and the index into choices_.
constexpr RoutingChoice kChoices[] = {RoutingChoice::kDefault, RoutingChoice::kNone,
                                      RoutingChoice::kRoute, RoutingChoice::kLine};

// A choice not in the table maps to 0, the default routing.
int IndexOf(RoutingChoice choice) {
  for (int i = 0; i < 4; ++i) {
    if (kChoices[i] == choice) return i;
  }
  return 0;
}

}  // namespace

CPbNumber::CPbNumber(PbNumberSetup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("CPbNumber"));
  setModal(true);
  // A null snapshot is replaced by an empty one, so every later `*setup_.copy` in the constructor,
  // accept and Relabel dereferences a valid object.
  if (!setup_.copy) setup_.copy = std::make_shared<const DirectorySnapshot>();
  const DirectorySnapshot& copy = *setup_.copy;
  const bool system = copy.Kind() == DirectoryKind::kSystem;
  const int digits = copy.Digits();

  shortNumberLabel_ = new QLabel(this);
  shortNumber_ = new QLineEdit(this);
  shortNumber_->setObjectName(QStringLiteral("shortNumber"));
  // The length limit and the validator both follow the digits. With 3 digits the pattern is
  // [0-9]{0,3}, which still allows an empty field; accept reads an empty field as 0.
  shortNumber_->setMaxLength(digits);
  shortNumber_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), shortNumber_));
  shortNumberLabel_->setBuddy(shortNumber_);
  prefix_ = new QLineEdit(this);
  prefix_->setObjectName(QStringLiteral("prefix"));
  prefix_->setReadOnly(true);
  prefix_->setText(FromCp1252(copy.Prefix()));
  // The read-only prefix is kept about eight digits wide.
  prefix_->setMaximumWidth(prefix_->fontMetrics().horizontalAdvance(QString(8, u'0')));

  nameLabel_ = new QLabel(this);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("name"));
  nameLabel_->setBuddy(name_);
  numberLabel_ = new QLabel(this);
  number_ = new QLineEdit(this);
  number_->setObjectName(QStringLiteral("number"));
  numberLabel_->setBuddy(number_);
  areaLabel_ = new QLabel(this);
  area_ = new QComboBox(this);
  area_->setObjectName(QStringLiteral("area"));
  // The kAreaCount items start empty and get their texts in Relabel. Only the system directory
  // lets the area be chosen.
  for (int i = 0; i < kAreaCount; ++i) area_->addItem(QString());
  area_->setEnabled(system);
  areaLabel_->setBuddy(area_);

  routing_ = new QGroupBox(this);
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    choices_[i] = new QRadioButton(routing_);
    // The button group makes the four choices exclusive, and its ids match the kChoices positions.
    group->addButton(choices_[i], i);
  }
  choices_[0]->setObjectName(QStringLiteral("routingDefault"));
  choices_[1]->setObjectName(QStringLiteral("routingNone"));
  choices_[2]->setObjectName(QStringLiteral("routingRoute"));
  choices_[3]->setObjectName(QStringLiteral("routingLine"));
  routeList_ = new QComboBox(routing_);
  routeList_->setObjectName(QStringLiteral("routes"));
  for (const CTkroute& r : setup_.routes)
    routeList_->addItem(FromCp1252(RouteLabel(r)), r.routeNumber);
  lineList_ = new QComboBox(routing_);
  lineList_->setObjectName(QStringLiteral("lines"));
  for (const CTkline& l : setup_.lines) lineList_->addItem(FromCp1252(LineLabel(l)), l.lineId);
  // Any toggle re-enables the route and line lists to match the checked choice.
  QObject::connect(group, &QButtonGroup::idToggled, this, [this](int, bool) { EnableLists(); });

  auto* groupLayout = new QGridLayout(routing_);
  groupLayout->addWidget(choices_[0], 0, 0);
  groupLayout->addWidget(choices_[1], 1, 0);
  groupLayout->addWidget(choices_[2], 2, 0);
  groupLayout->addWidget(routeList_, 2, 1);
  groupLayout->addWidget(choices_[3], 3, 0);
  groupLayout->addWidget(lineList_, 3, 1);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("ok"));
  cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, &CPbNumber::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* form = new QGridLayout;
  form->addWidget(shortNumberLabel_, 0, 0);
  auto* shortRow = new QHBoxLayout;
  shortRow->addWidget(prefix_);
  shortRow->addWidget(shortNumber_, 1);
  form->addLayout(shortRow, 0, 1);
  form->addWidget(nameLabel_, 1, 0);
  form->addWidget(name_, 1, 1);
  form->addWidget(numberLabel_, 2, 0);
  form->addWidget(number_, 2, 1);
  form->addWidget(areaLabel_, 3, 0);
  form->addWidget(area_, 3, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(routing_);
  layout->addWidget(buttons);
  setMinimumWidth(fontMetrics().horizontalAdvance(QString(44, u'x')));

  // The fields from the entry, or a new entry's free short number.
  const CDirEntry start = setup_.entry.value_or(CDirEntry{});
  shortNumber_->setText(
      setup_.entry ? QStringLiteral("%1").arg(start.shortNumber, digits, 10, QLatin1Char('0'))
                   : FromCp1252(PrefillShortNumber(copy)));
  name_->setText(FromCp1252(start.name));
  number_->setText(FromCp1252(start.phoneNumber));
  // An area out of range, or any area in a private directory, shows as the first item.
  area_->setCurrentIndex(system && start.area < kAreaCount ? start.area : 0);

  const RoutingChoice choice = RoutingChoiceOf(start.routing);
  choices_[IndexOf(choice)]->setChecked(true);
  if (choice == RoutingChoice::kRoute) {
    // If the entry's route is not in the list, the list keeps its current item.
    const int i = routeList_->findData(RouteOf(start.routing));
    if (i >= 0) routeList_->setCurrentIndex(i);
  } else if (choice == RoutingChoice::kLine) {
    const int i = lineList_->findData(LineOf(start.routing));
    if (i >= 0) lineList_->setCurrentIndex(i);
  }
  EnableLists();
  Relabel();
}

std::optional<uint16_t> CPbNumber::OldShortNumber() const {
  if (!setup_.entry) return std::nullopt;
  return setup_.entry->shortNumber;
}

QRadioButton* CPbNumber::Choice(RoutingChoice choice) const { return choices_[IndexOf(choice)]; }

// With no button checked, the result is the default routing.
RoutingChoice CPbNumber::CurrentChoice() const {
  for (int i = 0; i < 4; ++i) {
    if (choices_[i]->isChecked()) return kChoices[i];
  }
  return RoutingChoice::kDefault;
}

void CPbNumber::EnableLists() {
  routeList_->setEnabled(CurrentChoice() == RoutingChoice::kRoute);
  lineList_->setEnabled(CurrentChoice() == RoutingChoice::kLine);
}

// Refuse shows the message and always returns false.
bool CPbNumber::Refuse(int stringId) {
  ui::ShowError(this, ui::UiLanguage::Instance().Text(stringId));
  return false;
}

void CPbNumber::accept() {
  const DirectorySnapshot& copy = *setup_.copy;
  CDirEntry entry;
  // An empty field is short number 0.
  const QString typed = shortNumber_->text().isEmpty() ? QStringLiteral("0") : shortNumber_->text();
  const std::optional<uint16_t> shortNumber = ParseShortNumberField(copy, ToCp1252(typed));
  if (!shortNumber) {
    (void)Refuse(kStrShortNumberInvalid);
    return;
  }
  entry.shortNumber = *shortNumber;
  entry.name = ToCp1252(name_->text());
  entry.phoneNumber = ToCp1252(number_->text());
  // Only the system directory stores an area; otherwise the default value of CDirEntry stays.
  if (copy.Kind() == DirectoryKind::kSystem) {
    entry.area = area_->currentIndex() < 0 ? 0 : static_cast<uint8_t>(area_->currentIndex());
  }
  const RoutingChoice choice = CurrentChoice();
  uint8_t route = 0;
  uint16_t line = 0;
  // The route or line stays 0 when its choice is not selected or its list has no current item.
  if (choice == RoutingChoice::kRoute && routeList_->currentIndex() >= 0) {
    route = static_cast<uint8_t>(routeList_->currentData().toUInt());
  }
  if (choice == RoutingChoice::kLine && lineList_->currentIndex() >= 0) {
    line = static_cast<uint16_t>(lineList_->currentData().toUInt());
  }
  entry.routing = MakeRouting(choice, route, line);

  // The old short number is passed so that an edited entry may keep its own number. A nonzero
  // result is the id of the message to show.
  if (const int message = CheckShortNumber(copy, OldShortNumber(), entry.shortNumber)) {
    (void)Refuse(message);
    return;
  }
  std::string record;
  // The record is encoded only to check that it fits, and the encoded text is not kept.
  if (EncodeRecord(copy.Kind(), entry, record) != RecordStatus::kOk) {
    (void)Refuse(kStrRecordTooLong);
    return;
  }
  // result_ changes only after every check has passed.
  result_ = std::move(entry);
  QDialog::accept();
}

void CPbNumber::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

void CPbNumber::Relabel() {
  setWindowTitle(IsNew() ? tr("Aggiungi numero all'agenda") : tr("Modifica numero in agenda"));
  setAccessibleName(windowTitle());
  shortNumberLabel_->setText(tr("Numero &breve:"));
  shortNumber_->setAccessibleName(tr("Numero breve"));
  shortNumber_->setAccessibleDescription(
      tr("Al massimo %1 cifre; il prefisso è a sinistra").arg(shortNumber_->maxLength()));
  prefix_->setAccessibleName(tr("Prefisso"));
  prefix_->setAccessibleDescription(tr("Il prefisso che precede il numero breve"));
  nameLabel_->setText(tr("&Nome:"));
  name_->setAccessibleName(tr("Nome"));
  name_->setAccessibleDescription(tr("Il nome mostrato nell'agenda"));
  numberLabel_->setText(tr("Numero di &telefono:"));
  number_->setAccessibleName(tr("Numero di telefono"));
  number_->setAccessibleDescription(tr("Il numero chiamato dal numero breve"));
  areaLabel_->setText(tr("&Area:"));
  for (int i = 0; i < kAreaCount; ++i) {
    area_->setItemText(i, FromCp1252(AreaLabel(i, ui::UiLanguage::Instance().Current())));
  }
  area_->setAccessibleName(tr("Area"));
  // The area description depends on whether the directory is the system one or a private one.
  area_->setAccessibleDescription(setup_.copy->Kind() == DirectoryKind::kSystem
                                      ? tr("L'area della voce, da 1 a 16")
                                      : tr("Non usata nei numeri brevi personali"));
  routing_->setTitle(tr("Instradamento"));
  choices_[0]->setText(tr("di default"));
  choices_[1]->setText(tr("nessuno"));
  choices_[2]->setText(tr("fascio selezionato"));
  choices_[3]->setText(tr("linea selezionata"));
  const QString how = tr("Instradamento della chiamata");
  for (QRadioButton* c : choices_) {
    c->setAccessibleName(c->text());
    c->setAccessibleDescription(how);
  }
  routeList_->setAccessibleName(tr("Fasci"));
  routeList_->setAccessibleDescription(tr("Il fascio usato con \"fascio selezionato\""));
  lineList_->setAccessibleName(tr("Linee"));
  lineList_->setAccessibleDescription(tr("La linea usata con \"linea selezionata\""));
  ok_->setText(tr("OK"));
  ok_->setAccessibleName(tr("OK"));
  ok_->setAccessibleDescription(tr("Scrive la voce nel sistema"));
  cancel_->setText(tr("Annulla"));
  cancel_->setAccessibleName(tr("Annulla"));
  cancel_->setAccessibleDescription(tr("Chiude senza cambiare l'agenda"));
}

}  // namespace zy
