/*
 * Edits how the PBX is reached and how call media are carried. The constructor reads
 * LoadConnectionSettings once, fills every field and keeps the stored port texts that could not be
 * used, so Relabel can rebuild the note about them in the current language. The IP/remote radio
 * pair enables either the address field or the entry list. OK gathers the fields and hands them,
 * with the address and the chosen entry, to SaveConnectionSettings, which also updates the
 * program's start-up copy. A refusal keeps the dialog open, while write failures are shown and the
 * dialog still closes.
 */
#include "settings/gui/SettingsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "platform/qt/QtText.h"
#include "settings/gui/IpAddressWidget.h"

namespace zy {

QStringList RemoteAccessEntries() {
  // There is no remote-access service on this platform: the list stays empty.
  return {};
}

namespace {
// The spin box cannot hold a value outside kMinPort..kMaxPort, so an unusable stored port can only
// appear in the note.
QSpinBox* PortBox(QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setRange(kMinPort, kMaxPort);
  return box;
}
}  // namespace

CSettingsDlg::CSettingsDlg(SettingsStore& store, StartupSettings& memory, QWidget* parent)
    : QDialog(parent), store_(store), memory_(memory) {
  setObjectName(QStringLiteral("CSettingsDlg"));
  modeBox_ = new QGroupBox(this);
  ipMode_ = new QRadioButton(modeBox_);
  remoteMode_ = new QRadioButton(modeBox_);
  auto* modeLayout = new QVBoxLayout(modeBox_);
  modeLayout->addWidget(ipMode_);
  modeLayout->addWidget(remoteMode_);

  address_ = new ui::IpAddressWidget(this);
  entries_ = new QComboBox(this);
  port_ = PortBox(this);
  rtpPort_ = PortBox(this);
  symmetricRtp_ = new QCheckBox(this);
  echoCanc_ = new QCheckBox(this);
  vad_ = new QCheckBox(this);
  codec_ = new QComboBox(this);
  // The codec's position in this list is the stored codecIndex.
  for (std::string_view item : CodecItems()) {
    codec_->addItem(QString::fromLatin1(item.data(), static_cast<qsizetype>(item.size())));
  }

  auto* form = new QFormLayout;
  // Each row creates its label, writes it into the member passed by reference, and makes it the
  // field's buddy so the label's mnemonic moves focus to the field.
  auto row = [&](QLabel*& label, QWidget* field) {
    label = new QLabel(this);
    label->setBuddy(field);
    form->addRow(label, field);
  };
  row(addressLabel_, address_);
  row(entriesLabel_, entries_);
  row(portLabel_, port_);
  row(rtpPortLabel_, rtpPort_);
  row(symmetricRtpLabel_, symmetricRtp_);
  row(echoCancLabel_, echoCanc_);
  row(vadLabel_, vad_);
  row(codecLabel_, codec_);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &CSettingsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Stored port values that are no port: the fields show the defaults, and
  // this note says what was stored.
  unusableNote_ = new QLabel(this);
  // The note can be selected and takes keyboard focus, so keyboard users can reach and read it,
  // not only see it.
  unusableNote_->setWordWrap(true);
  unusableNote_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  unusableNote_->setFocusPolicy(Qt::StrongFocus);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(modeBox_);
  layout->addLayout(form);
  layout->addWidget(unusableNote_);
  layout->addWidget(buttons);

  // The stored values, each with its default.
  const ConnectionSettings s = LoadConnectionSettings(store_);
  // The list is empty here, so findText finds nothing in remote mode and no entry becomes current.
  entries_->addItems(RemoteAccessEntries());
  if (!s.connectToIp) {
    const int index = entries_->findText(FromCp1252(s.device), Qt::MatchExactly);
    if (index >= 0) entries_->setCurrentIndex(index);
  }
  (s.connectToIp ? ipMode_ : remoteMode_)->setChecked(true);
  address_->SetAddress(s.ipAddress);
  port_->setValue(s.port);
  rtpPort_->setValue(s.rtpPort);
  // These stored texts are kept for Relabel, which has to rebuild the note each time the language
  // changes.
  unusablePort_ = s.unusablePort;
  unusableRtpPort_ = s.unusableRtpPort;
  unusableNote_->setVisible(unusablePort_ || unusableRtpPort_);
  symmetricRtp_->setChecked(s.symmetricRtp);
  echoCanc_->setChecked(s.echoCanc);
  vad_->setChecked(s.vadEnable);
  codec_->setCurrentIndex(s.codecIndex);
  // One signal is enough: the two buttons share a parent and are auto-exclusive, so checking
  // either toggles ipMode_.
  connect(ipMode_, &QRadioButton::toggled, this, [this] { UpdateModeControls(); });
  // The checked state was set before the connection existed, so the enabling is applied once by
  // hand.
  UpdateModeControls();
  Relabel();
}

void CSettingsDlg::UpdateModeControls() {
  const bool ip = ipMode_->isChecked();
  address_->setEnabled(ip);
  entries_->setEnabled(!ip);
}

void CSettingsDlg::accept() {
  ConnectionSettings values;
  values.connectToIp = ipMode_->isChecked();
  values.port = port_->value();
  values.rtpPort = rtpPort_->value();
  values.symmetricRtp = symmetricRtp_->isChecked();
  values.echoCanc = echoCanc_->isChecked();
  values.vadEnable = vad_->isChecked();
  values.codecIndex = codec_->currentIndex();
  std::optional<std::string> device;
  // With no entry selected (always so while the list is empty), device stays nullopt.
  if (entries_->currentIndex() >= 0) device = ToCp1252(entries_->currentText());

  const ui::UiLanguage& lang = ui::UiLanguage::Instance();
  const ConnectionSaveResult r =
      SaveConnectionSettings(store_, values, address_->Address(), device, memory_);
  if (!r.ok()) {
    ui::ShowError(this, lang.Text(r.refusedStringId));
    // Whatever the refusal, focus goes to the address's first octet and the dialog stays open.
    address_->Octet(0)->setFocus();
    return;
  }
  for (const SettingsWriteResult& failure : r.writeFailures) {
    ui::ShowErrorCp1252(this, SettingsWriteText(failure, lang.Current()));
  }
  QDialog::accept();
}

void CSettingsDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

void CSettingsDlg::Relabel() {
  setWindowTitle(tr("Configura la connessione al centralino"));
  modeBox_->setTitle(tr("Connetti utilizzando:"));
  ipMode_->setText(tr("Connetti a indirizzo IP su connessione già attiva"));
  remoteMode_->setText(tr("Connetti tramite periferica di accesso remoto"));
  addressLabel_->setText(tr("Indirizzo IP:"));
  entriesLabel_->setText(tr("Periferica:"));
  portLabel_->setText(tr("Porta:"));
  rtpPortLabel_->setText(tr("Porta RTP:"));
  symmetricRtpLabel_->setText(tr("RTP simmetrico:"));
  echoCancLabel_->setText(tr("Cancellazione eco:"));
  vadLabel_->setText(tr("Soppressione silenzio:"));
  codecLabel_->setText(tr("Codec:"));
  ok_->setText(tr("OK"));
  cancel_->setText(tr("Annulla"));

  QStringList notes;
  // A line is added only for a stored text that was unusable; for example, a stored port of
  // "70000" gives a line with the port label, "70000" and kDefaultPort.
  const auto note = [&](const QString& field, const std::optional<std::string>& stored, int used) {
    if (!stored) return;
    notes << tr("%1 il valore memorizzato \"%2\" non è una porta valida (1-65535): si usa %3.")
                 .arg(field, FromCp1252(*stored), QString::number(used));
  };
  note(portLabel_->text(), unusablePort_, kDefaultPort);
  note(rtpPortLabel_->text(), unusableRtpPort_, kDefaultRtpPort);
  // With neither text present the note is empty, and the constructor has already hidden it.
  unusableNote_->setText(notes.join(QLatin1Char('\n')));
  unusableNote_->setAccessibleName(tr("Valori memorizzati non utilizzabili"));
  unusableNote_->setAccessibleDescription(unusableNote_->text());
}

}  // namespace zy
