/*
 * Builds the system parameters dialog from group boxes for pulse charging, the tariff table,
 * number masking, the command pipe, the missed-call manager, the WiFi service and the URL scheme,
 * fills them from LoadSystemParameters and enables dependent fields only while their switch is on.
 * OK collects the widgets into a SystemParameters through Values and passes them to
 * SaveSystemParameters; on refusal it shows the result's message with the field's caption and
 * focuses that field, leaving the dialog open. All visible and accessible texts are set in
 * Relabel, at construction and on each language change, so widgets are created without text.
 */
#include "settings/gui/ParametersDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtUrlScheme.h"
#include "settings/gui/IpAddressWidget.h"

namespace zy {

namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// The pattern allows an empty field; SaveSystemParameters decides by context, storing an empty
// port but refusing an empty price part with pulse charging on.
QLineEdit* DigitsField(QWidget* parent, int maxDigits) {
  auto* field = new QLineEdit(parent);
  field->setMaxLength(maxDigits);
  field->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxDigits)), field));
  return field;
}

QLineEdit* TextField(QWidget* parent, bool hidden = false) {
  auto* field = new QLineEdit(parent);
  // This counts characters; the byte limit of the stored Windows-1252 form is checked again on
  // save.
  field->setMaxLength(static_cast<int>(kMaxSettingLength));
  if (hidden) field->setEchoMode(QLineEdit::Password);
  return field;
}

std::string AddressText(const ui::IpAddressWidget* field) {
  const auto address = field->Address();
  // A blank widget gives empty text; otherwise blank boxes count as 0 in the dotted quad.
  return address ? FormatDottedQuad(*address) : std::string();
}

QString DefaultFileChooser(QWidget* parent, const QString& startName) {
  QFileDialog dialog(parent);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(QStringLiteral("csv files (*.csv)"));
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.setDirectory(QDir::currentPath());
  dialog.selectFile(startName);
  // An empty name means cancelled, and Browse then keeps the current table.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace

// Creates every widget, lays them out in two columns, loads the stored values into them and
// connects the switches and buttons; Relabel runs last to give every widget its text.
CParametersDlg::CParametersDlg(SettingsStore& store, CChargeData* charge, const QString& pipePath,
                               QWidget* parent)
    : QDialog(parent), store_(store), charge_(charge), pipePath_(pipePath) {
  setObjectName(QStringLiteral("CParametersDlg"));
  // Browse and the scheme buttons call through these function members, so they can be replaced
  // after construction.
  chooseFile_ = DefaultFileChooser;
  urlScheme_.registerScheme = [] {
    const UrlSchemeResult r = RegisterUrlScheme(QCoreApplication::applicationFilePath());
    // An empty text means success; RunUrlSchemeCommand shows any other as an error.
    return r.ok ? QString() : r.error;
  };
  urlScheme_.removeScheme = [] {
    const UrlSchemeResult r = RemoveUrlScheme();
    return r.ok ? QString() : r.error;
  };

  // Pulses.
  pulseGroup_ = new QGroupBox(this);
  checkCharge_ = new QCheckBox(pulseGroup_);
  priceLabel_ = new QLabel(pulseGroup_);
  units_ = DigitsField(pulseGroup_, 1);
  comma_ = new QLabel(QStringLiteral(","), pulseGroup_);
  decimals_ = DigitsField(pulseGroup_, 4);
  priceLabel_->setBuddy(units_);
  {
    auto* price = new QHBoxLayout;
    price->addWidget(priceLabel_);
    price->addWidget(units_);
    price->addWidget(comma_);
    price->addWidget(decimals_);
    price->addStretch();
    auto* layout = new QVBoxLayout(pulseGroup_);
    layout->addWidget(checkCharge_);
    layout->addLayout(price);
  }

  // Tariff table.
  timeGroup_ = new QGroupBox(this);
  checkTime_ = new QCheckBox(timeGroup_);
  tableLabel_ = new QLabel(timeGroup_);
  tableFile_ = TextField(timeGroup_);
  browse_ = new QPushButton(timeGroup_);
  tableLabel_->setBuddy(tableFile_);
  checkOut_ = new QCheckBox(timeGroup_);
  checkIn_ = new QCheckBox(timeGroup_);
  percentLabel_ = new QLabel(timeGroup_);
  percent_ = new QSpinBox(timeGroup_);
  percent_->setRange(0, kMaxExtPercent);
  percentLabel_->setBuddy(percent_);
  {
    auto* table = new QHBoxLayout;
    table->addWidget(tableLabel_);
    table->addWidget(tableFile_, 1);
    table->addWidget(browse_);
    auto* percent = new QHBoxLayout;
    percent->addWidget(percentLabel_);
    percent->addWidget(percent_);
    percent->addStretch();
    auto* layout = new QVBoxLayout(timeGroup_);
    layout->addWidget(checkTime_);
    layout->addLayout(table);
    layout->addWidget(checkOut_);
    layout->addWidget(checkIn_);
    layout->addLayout(percent);
  }

  // Masking.
  maskGroup_ = new QGroupBox(this);
  asReceived_ = new QCheckBox(maskGroup_);
  atLeast_ = new QLabel(maskGroup_);
  maskDigits_ = new QSpinBox(maskGroup_);
  maskDigits_->setRange(0, kMaxMaskDigits);
  atLeast_->setBuddy(maskDigits_);
  digits_ = new QLabel(maskGroup_);
  {
    auto* n = new QHBoxLayout;
    n->addWidget(atLeast_);
    n->addWidget(maskDigits_);
    n->addWidget(digits_);
    n->addStretch();
    auto* layout = new QVBoxLayout(maskGroup_);
    layout->addWidget(asReceived_);
    layout->addLayout(n);
    layout->addStretch();
  }

  // Command pipe.
  pipeGroup_ = new QGroupBox(this);
  checkPipe_ = new QCheckBox(pipeGroup_);
  checkPipeLog_ = new QCheckBox(pipeGroup_);
  // Selectable and focusable so the pipe name can be reached by keyboard and copied.
  pipeName_ = new QLabel(pipePath_, pipeGroup_);
  pipeName_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  pipeName_->setFocusPolicy(Qt::StrongFocus);
  {
    auto* layout = new QVBoxLayout(pipeGroup_);
    layout->addWidget(checkPipe_);
    layout->addWidget(checkPipeLog_);
    layout->addWidget(pipeName_);
  }

  // Missed-call manager.
  dbGroup_ = new QGroupBox(this);
  callHandler_ = new QCheckBox(dbGroup_);
  chAddress_ = new ui::IpAddressWidget(dbGroup_);
  chPort_ = DigitsField(dbGroup_, 5);
  chUser_ = TextField(dbGroup_);
  chPassword_ = TextField(dbGroup_, true);
  chSchema_ = TextField(dbGroup_);
  {
    auto* form = new QFormLayout;
    // The label is stored in the member through the reference, so Relabel can give it text later.
    auto row = [&](QLabel*& label, QWidget* field) {
      label = new QLabel(dbGroup_);
      label->setBuddy(field);
      form->addRow(label, field);
    };
    row(chAddressLabel_, chAddress_);
    row(chPortLabel_, chPort_);
    row(chUserLabel_, chUser_);
    row(chPasswordLabel_, chPassword_);
    row(chSchemaLabel_, chSchema_);
    auto* layout = new QVBoxLayout(dbGroup_);
    layout->addWidget(callHandler_);
    layout->addLayout(form);
  }

  // WiFi.
  wifiGroup_ = new QGroupBox(this);
  wifiNone_ = new QRadioButton(wifiGroup_);
  wifiLan_ = new QRadioButton(wifiGroup_);
  wifiWan_ = new QRadioButton(wifiGroup_);
  wifiAddress_ = new ui::IpAddressWidget(wifiGroup_);
  wifiPassword_ = TextField(wifiGroup_, true);
  {
    auto* form = new QFormLayout;
    wifiAddressLabel_ = new QLabel(wifiGroup_);
    wifiAddressLabel_->setBuddy(wifiAddress_);
    form->addRow(wifiAddressLabel_, wifiAddress_);
    wifiPasswordLabel_ = new QLabel(wifiGroup_);
    wifiPasswordLabel_->setBuddy(wifiPassword_);
    form->addRow(wifiPasswordLabel_, wifiPassword_);
    auto* layout = new QVBoxLayout(wifiGroup_);
    layout->addWidget(wifiNone_);
    layout->addWidget(wifiLan_);
    layout->addWidget(wifiWan_);
    layout->addLayout(form);
  }

  // URL scheme.
  schemeGroup_ = new QGroupBox(this);
  register_ = new QPushButton(schemeGroup_);
  unregister_ = new QPushButton(schemeGroup_);
  {
    auto* layout = new QHBoxLayout(schemeGroup_);
    layout->addWidget(register_);
    layout->addWidget(unregister_);
    layout->addStretch();
  }

  auto* buttons = new QDialogButtonBox(this);
  // The buttons get their texts in Relabel.
  ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  // OK goes through the overridden accept, so the dialog closes only when saving succeeds.
  connect(buttons, &QDialogButtonBox::accepted, this, &CParametersDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Two columns: charging and masking left, the services right.
  auto* grid = new QGridLayout;
  grid->addWidget(pulseGroup_, 0, 0);
  grid->addWidget(timeGroup_, 1, 0);
  grid->addWidget(maskGroup_, 2, 0);
  grid->addWidget(pipeGroup_, 3, 0);
  // The database group spans the first two rows of the right column.
  grid->addWidget(dbGroup_, 0, 1, 2, 1);
  grid->addWidget(wifiGroup_, 2, 1);
  grid->addWidget(schemeGroup_, 3, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);

  // The stored values.
  const SystemParameters p = LoadSystemParameters(store_);
  checkCharge_->setChecked(p.checkCharge);
  units_->setText(FromUtf8(p.chargeUnits));
  decimals_->setText(FromUtf8(p.chargeDecimals));
  checkTime_->setChecked(p.checkTime);
  tableFile_->setText(FromUtf8(p.tableFile));
  checkOut_->setChecked(p.checkOut);
  checkIn_->setChecked(p.checkIn);
  // Loading keeps extPercent as plain digits no larger than kMaxExtPercent, default "0", so it
  // fits the spin box.
  percent_->setValue(ParseDecimalNumber(p.extPercent));
  asReceived_->setChecked(p.showAsReceived);
  maskDigits_->setValue(p.maskDigits);
  checkPipe_->setChecked(p.checkPipe);
  checkPipeLog_->setChecked(p.checkPipeLog);
  callHandler_->setChecked(p.callHandler);
  // A missing or unparsable address leaves the boxes blank.
  chAddress_->SetAddress(ParseDottedQuad(p.chIpAddress));
  chPort_->setText(FromUtf8(p.chPort));
  chUser_->setText(FromUtf8(p.chUser));
  chPassword_->setText(FromUtf8(p.chPassword));
  chSchema_->setText(FromUtf8(p.chSchema));
  (p.wifi == WifiService::Wan   ? wifiWan_
   : p.wifi == WifiService::Lan ? wifiLan_
                                : wifiNone_)
      ->setChecked(true);
  wifiAddress_->SetAddress(ParseDottedQuad(p.wifiIpAddress));
  wifiPassword_->setText(FromUtf8(p.wifiPassword));

  // Only the switches that enable other fields are watched; the direction boxes enable nothing.
  for (QCheckBox* box : {checkCharge_, checkTime_, asReceived_, checkPipe_, callHandler_}) {
    connect(box, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  }
  for (QRadioButton* radio : {wifiNone_, wifiLan_, wifiWan_}) {
    connect(radio, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
  }
  connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(register_, &QPushButton::clicked, this,
          [this] { RunUrlSchemeCommand(urlScheme_.registerScheme); });
  connect(unregister_, &QPushButton::clicked, this,
          [this] { RunUrlSchemeCommand(urlScheme_.removeScheme); });
  // The values were set before the signals were connected, so the enabling is brought in line with
  // them here.
  UpdateEnabling();
  Relabel();
}

// Mirrors each switch onto the fields it governs; disabled fields keep their text and are still
// read by Values and saved.
void CParametersDlg::UpdateEnabling() {
  const bool pulses = checkCharge_->isChecked();
  units_->setEnabled(pulses);
  decimals_->setEnabled(pulses);
  const bool time = checkTime_->isChecked();
  // The percentage spin box stays enabled with table charging off.
  for (QWidget* w : std::initializer_list<QWidget*>{tableFile_, browse_, checkOut_, checkIn_}) {
    w->setEnabled(time);
  }
  maskDigits_->setEnabled(!asReceived_->isChecked());
  checkPipeLog_->setEnabled(checkPipe_->isChecked());
  const bool db = callHandler_->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{chAddress_, chPort_, chUser_, chPassword_, chSchema_}) {
    w->setEnabled(db);
  }
  // Only the WAN service uses the address, while both services use the password.
  wifiAddress_->setEnabled(wifiWan_->isChecked());
  wifiPassword_->setEnabled(!wifiNone_->isChecked());
}

// Reads every widget as it stands, enabled or not, into the values SaveSystemParameters checks.
SystemParameters CParametersDlg::Values() const {
  SystemParameters v;
  v.checkCharge = checkCharge_->isChecked();
  // toStdString gives UTF-8, the form SystemParameters expects; Windows-1252 conversion happens on
  // save.
  v.chargeUnits = units_->text().toStdString();
  v.chargeDecimals = decimals_->text().toStdString();
  v.checkTime = checkTime_->isChecked();
  v.tableFile = tableFile_->text().toStdString();
  v.checkOut = checkOut_->isChecked();
  v.checkIn = checkIn_->isChecked();
  // Plain digits, which InRange accepts on save.
  v.extPercent = std::to_string(percent_->value());
  v.showAsReceived = asReceived_->isChecked();
  v.maskDigits = maskDigits_->value();
  v.checkPipe = checkPipe_->isChecked();
  v.checkPipeLog = checkPipeLog_->isChecked();
  v.callHandler = callHandler_->isChecked();
  v.chIpAddress = AddressText(chAddress_);
  v.chPort = chPort_->text().toStdString();
  v.chUser = chUser_->text().toStdString();
  v.chPassword = chPassword_->text().toStdString();
  v.chSchema = chSchema_->text().toStdString();
  v.wifi = wifiWan_->isChecked()   ? WifiService::Wan
           : wifiLan_->isChecked() ? WifiService::Lan
                                   : WifiService::None;
  v.wifiIpAddress = AddressText(wifiAddress_);
  v.wifiPassword = wifiPassword_->text().toStdString();
  return v;
}

void CParametersDlg::accept() {
  // A refusal may come after some settings were already stored; the dialog stays open with them
  // stored.
  const SystemParametersResult r = SaveSystemParameters(store_, Values(), charge_);
  if (r.ok()) {
    QDialog::accept();
    return;
  }
  const Language language = ui::UiLanguage::Instance().Current();
  const QString caption = Caption(r.field);
  // Message takes the caption in Windows-1252, so it is converted with ToCp1252 first.
  ui::ShowErrorCp1252(this, r.Message(language, ToCp1252(caption)));
  // A field disabled by its switch, such as the port with the manager off, is not focused.
  if (QWidget* field = FieldWidget(r.field); field && field->isEnabled()) field->setFocus();
}

// Maps a result field to the visible caption in the current language, so the message names what
// the user sees.
QString CParametersDlg::Caption(std::string_view field) const {
  // The caption without its mnemonic and its colon ("Porta:" -> "Porta").
  auto plain = [](const QString& text) {
    QString t = text;
    t.remove(QLatin1Char('&'));
    if (t.endsWith(QLatin1Char(':'))) t.chop(1);
    return t;
  };
  if (field == kFieldChargeUnits || field == kFieldChargeDecimals)
    return plain(priceLabel_->text());
  if (field == kSettingTableFile) return plain(tableLabel_->text());
  if (field == kSettingCheckOut) return plain(checkOut_->text());
  if (field == kSettingExtPercent) return plain(percentLabel_->text());
  // The masking count has no single label of its own, so its accessible name serves as caption.
  if (field == kSettingMaskDigits) return plain(maskDigits_->accessibleName());
  if (field == kSettingChIpAddress) return plain(chAddressLabel_->text());
  if (field == kSettingChPort) return plain(chPortLabel_->text());
  if (field == kSettingChUser) return plain(chUserLabel_->text());
  if (field == kSettingChPassword) return plain(chPasswordLabel_->text());
  if (field == kSettingChSchema) return plain(chSchemaLabel_->text());
  if (field == kSettingWifiIpAddress) return plain(wifiAddressLabel_->text());
  if (field == kSettingWifiPassword) return plain(wifiPasswordLabel_->text());
  // Fields without a widget, such as a flag whose write failed, are named by their setting name.
  return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
}

// Same field names as Caption; gives the widget accept focuses after a refusal.
QWidget* CParametersDlg::FieldWidget(std::string_view field) const {
  if (field == kFieldChargeUnits) return units_;
  if (field == kFieldChargeDecimals) return decimals_;
  if (field == kSettingTableFile) return tableFile_;
  if (field == kSettingCheckOut) return checkOut_;
  if (field == kSettingExtPercent) return percent_;
  if (field == kSettingMaskDigits) return maskDigits_;
  // An address field is focused at its first box.
  if (field == kSettingChIpAddress) return chAddress_->Octet(0);
  if (field == kSettingChPort) return chPort_;
  if (field == kSettingChUser) return chUser_;
  if (field == kSettingChPassword) return chPassword_;
  if (field == kSettingChSchema) return chSchema_;
  if (field == kSettingWifiIpAddress) return wifiAddress_->Octet(0);
  if (field == kSettingWifiPassword) return wifiPassword_;
  // For a field without a widget accept leaves focus where it is.
  return nullptr;
}

void CParametersDlg::Browse() {
  const QString start =
      tableFile_->text().isEmpty() ? QStringLiteral("Table.csv") : tableFile_->text();
  const QString chosen = chooseFile_ ? chooseFile_(this, start) : QString();
  if (!chosen.isEmpty()) tableFile_->setText(chosen);
  // Focus returns to the table field whether or not a file was chosen.
  tableFile_->setFocus();
}

void CParametersDlg::RunUrlSchemeCommand(const std::function<QString()>& command) {
  // An unset command does nothing.
  if (!command) return;
  const QString error = command();
  if (!error.isEmpty()) ui::ShowError(this, error);
}

// Relabel runs on each language change, before the base class handles the event.
void CParametersDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

void CParametersDlg::Relabel() {
  // The product name comes from the string table in the current UI language, trimmed.
  const QString product = ui::UiLanguage::Instance().Text(kStrTitleBasic).trimmed();
  setWindowTitle(tr("Impostazioni di %1").arg(product));
  pulseGroup_->setTitle(tr("Tariffazione su base scatto"));
  checkCharge_->setText(tr("Abilita"));
  checkCharge_->setAccessibleName(tr("Abilita tariffazione su base scatto"));
  priceLabel_->setText(tr("Costo unitario in Euro (X,XXXX)"));
  units_->setAccessibleName(tr("Costo unitario, euro"));
  units_->setAccessibleDescription(tr("Una cifra da 0 a 9"));
  decimals_->setAccessibleName(tr("Costo unitario, decimali"));
  decimals_->setAccessibleDescription(tr("Fino a quattro cifre"));
  timeGroup_->setTitle(tr("Tariffazione su base tempo"));
  checkTime_->setText(tr("Abilita"));
  checkTime_->setAccessibleName(tr("Abilita tariffazione su base tempo"));
  tableLabel_->setText(tr("Tabella"));
  tableFile_->setAccessibleName(tr("Tabella"));
  browse_->setText(tr("Sfoglia..."));
  checkOut_->setText(tr("Per chiamate uscenti"));
  checkIn_->setText(tr("Per chiamate entranti"));
  percentLabel_->setText(tr("Percentuale di ricarico"));
  maskGroup_->setTitle(tr("Mascheratura numeri di telefono"));
  asReceived_->setText(tr("Come ricevuta dal sistema"));
  atLeast_->setText(tr("Almeno"));
  digits_->setText(tr("cifre"));
  maskDigits_->setAccessibleName(tr("Almeno N cifre"));
  pipeGroup_->setTitle(tr("Comunicazione tramite Named Pipe"));
  checkPipe_->setText(tr("Abilita"));
  checkPipe_->setAccessibleName(tr("Abilita comunicazione tramite Named Pipe"));
  checkPipeLog_->setText(tr("Log"));
  checkPipeLog_->setAccessibleName(tr("Log della Named Pipe"));
  pipeName_->setAccessibleName(tr("Nome della Named Pipe"));
  // The description carries the pipe path, which no translation changes.
  pipeName_->setAccessibleDescription(pipePath_);
  dbGroup_->setTitle(tr("Gestore chiamate perse"));
  callHandler_->setText(tr("Abilita"));
  callHandler_->setAccessibleName(tr("Abilita gestore chiamate perse"));
  chAddressLabel_->setText(tr("Indirizzo IP:"));
  chAddress_->setAccessibleName(tr("Indirizzo IP del gestore chiamate perse"));
  chPortLabel_->setText(tr("Porta:"));
  chPort_->setAccessibleDescription(tr("Vuota, o da 1 a 65535"));
  chUserLabel_->setText(tr("Utente:"));
  chPasswordLabel_->setText(tr("Pwd:"));
  chSchemaLabel_->setText(tr("Schema:"));
  wifiGroup_->setTitle(tr("Servizio WiFi"));
  wifiNone_->setText(tr("Nessuno"));
  wifiLan_->setText(tr("Via LAN"));
  wifiWan_->setText(tr("Via WAN"));
  wifiAddressLabel_->setText(tr("Indirizzo IP:"));
  wifiAddress_->setAccessibleName(tr("Indirizzo IP del servizio WiFi"));
  wifiPasswordLabel_->setText(tr("Pwd:"));
  wifiPassword_->setAccessibleName(tr("Password del servizio WiFi"));
  chPassword_->setAccessibleName(tr("Password del gestore chiamate perse"));
  schemeGroup_->setTitle(tr("Protocollo zycall"));
  register_->setText(tr("Registra"));
  unregister_->setText(tr("De-registra"));
  ok_->setText(tr("OK"));
  cancel_->setText(tr("Annulla"));
}

}  // namespace zy
