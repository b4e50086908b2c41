/*
 * The login dialog: extension and password fields, a login run through firstLogin_, buttons for
 * the connection, audio and system settings, and a language switch. Calls from the login's worker
 * are queued back with the dialog as their context, so they run on the window thread and are
 * dropped once the dialog is deleted. While a login runs, SetBusy locks every control but Cancel;
 * LoginEnded unlocks them and accepts on success. Every caption comes from Relabel, which runs
 * again on each language change.
 */
#include "app/WelcomeDlg.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "accounting/ChargingLoginStep.h"
#include "app/WarningDlg.h"
#include "base/gui/BusyCursor.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "phone/AppStart.h"
#include "platform/qt/QtText.h"
#include "settings/gui/PasswordDlg.h"
#include "settings/gui/SettingsDlg.h"

namespace zy {

CWelcomeDlg::CWelcomeDlg(SettingsStore& store, LinkClient& link, AppSession& session,
                         QWidget* parent)
    : QDialog(parent),
      store_(store),
      link_(link),
      session_(session),
      firstLogin_(store, link, session, [this](std::function<void()> call) {
        // From the worker: the call runs on the window thread, or never once
        // the dialog is gone.
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
      }) {
  setObjectName(QStringLiteral("CWelcomeDlg"));
  firstLogin_.SetPlainMessage([this](const std::string& text) {
    ui::NormalCursor normal;
    (void)ui::ShowMessageBox(
        this, {QMessageBox::NoIcon, QStringLiteral("Zyphone"), FromCp1252(text), QMessageBox::Ok});
  });
  // The retry question is a modal CWarningDlg; true means Retry was chosen or its countdown ran
  // out.
  retry_ = [this](int stringId, int64_t code) {
    ui::NormalCursor normal;
    return CWarningDlg::Ask(this, stringId, code);
  };

  extensionLabel_ = new QLabel(this);
  extension_ = new QLineEdit(this);
  extensionLabel_->setBuddy(extension_);
  passwordLabel_ = new QLabel(this);
  password_ = new QLineEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  passwordLabel_->setBuddy(password_);
  // Room for the longest caption of either language.
  extension_->setMinimumWidth(200);
  password_->setMinimumWidth(200);

  login_ = new QPushButton(this);
  login_->setDefault(true);
  connection_ = new QPushButton(this);
  audio_ = new QPushButton(this);
  // Stays disabled until SetAudioDialog gives an opener.
  audio_->setEnabled(false);
  settings_ = new QPushButton(this);
  cancel_ = new QPushButton(this);
  // Enter in a field goes to Entra..., the default button, and not to Annulla.
  cancel_->setAutoDefault(false);
  status_ = new QLabel(this);
  status_->setVisible(false);
  status_->setWordWrap(true);

  languageBox_ = new QGroupBox(this);
  italian_ = new QRadioButton(languageBox_);
  english_ = new QRadioButton(languageBox_);
  auto* languageLayout = new QHBoxLayout(languageBox_);
  languageLayout->addWidget(italian_);
  languageLayout->addWidget(english_);
  languageLayout->addStretch();

  versionLabel_ = new QLabel(this);
  version_ = new QLabel(this);

  auto* fields = new QGridLayout;
  fields->addWidget(extensionLabel_, 0, 0);
  fields->addWidget(extension_, 0, 1);
  fields->addWidget(passwordLabel_, 1, 0);
  fields->addWidget(password_, 1, 1);
  fields->addWidget(login_, 0, 2);
  fields->addWidget(cancel_, 1, 2);

  auto* tools = new QHBoxLayout;
  tools->addWidget(connection_);
  tools->addWidget(audio_);
  tools->addWidget(settings_);

  auto* footer = new QHBoxLayout;
  footer->addWidget(versionLabel_);
  footer->addWidget(version_);
  footer->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(status_);
  layout->addWidget(languageBox_);
  layout->addLayout(tools);
  layout->addLayout(footer);
  // The dialog takes the size of its contents, following captions that change with the language
  // and the status line that appears while busy.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  extension_->setText(FromCp1252(session_.settings.extension));
  password_->setText(FromCp1252(session_.settings.password));
  (ui::UiLanguage::Instance().IsEnglish() ? english_ : italian_)->setChecked(true);

  connect(extension_, &QLineEdit::textChanged, this, [this] { UpdateLoginButton(); });
  connect(password_, &QLineEdit::textChanged, this, [this] { UpdateLoginButton(); });
  connect(login_, &QPushButton::clicked, this, [this] { Login(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
  connect(connection_, &QPushButton::clicked, this, [this] { OpenConnectionSettings(); });
  connect(audio_, &QPushButton::clicked, this, [this] {
    if (audioDialog_) audioDialog_(this);
  });
  connect(settings_, &QPushButton::clicked, this, [this] { OpenSystemParameters(); });
  connect(italian_, &QRadioButton::clicked, this, [this] { SwitchLanguage(false); });
  connect(english_, &QRadioButton::clicked, this, [this] { SwitchLanguage(true); });

  // false: the first title is the built-in greeting rather than the string table's.
  Relabel(false);
  UpdateLoginButton();
}

CWelcomeDlg::~CWelcomeDlg() {
  // A login still running ends here, its link closed.
  firstLogin_.Cancel();
}

void CWelcomeDlg::SetAudioDialog(DialogOpener opener) {
  audioDialog_ = std::move(opener);
  // An empty opener disables the button again.
  audio_->setEnabled(static_cast<bool>(audioDialog_));
}

void CWelcomeDlg::SetSystemParametersDialog(DialogOpener opener) {
  systemParameters_ = std::move(opener);
}

void CWelcomeDlg::SetChargeData(CChargeData& data) {
  // The charging step's errors come with the error icon, and its plain messages without it.
  firstLogin_.SetChargingStep(MakeChargingLoginStep(
      data, store_,
      [this](const std::string& text) {
        ui::NormalCursor normal;
        ui::ShowErrorCp1252(this, text);
      },
      [this](const std::string& text) {
        // Message 402 comes in a plain box, without the error icon.
        ui::NormalCursor normal;
        ui::ShowMessageBox(this, {QMessageBox::NoIcon, QStringLiteral("Zyphone"), FromCp1252(text),
                                  QMessageBox::Ok});
      }));
}

void CWelcomeDlg::UpdateLoginButton() {
  // Login needs an idle dialog and what LoginEnabled accepts from both fields and the settings'
  // completeness.
  login_->setEnabled(!loginInProgress_ &&
                     LoginEnabled(extension_->text().toStdString(), password_->text().toStdString(),
                                  session_.settings.settingsComplete));
}

void CWelcomeDlg::Login() {
  // Guards against a second start while a login runs.
  if (!login_->isEnabled() || loginInProgress_) return;
  const Language language = ui::UiLanguage::Instance().Current();
  const ShowMessageFn show = [this](const std::string& text) {
    ui::NormalCursor normal;
    ui::ShowErrorCp1252(this, text);
  };
  // Busy before Start, so the controls are already locked for anything Start calls back; a refused
  // Start unlocks them at once.
  SetBusy(true);
  if (!firstLogin_.Start(ToCp1252(extension_->text()), ToCp1252(password_->text()), retry_, show,
                         language, [this](bool ok) { LoginEnded(ok); })) {
    SetBusy(false);
  }
}

void CWelcomeDlg::LoginEnded(bool ok) {
  SetBusy(false);
  // A failed login leaves the dialog open for another try.
  if (ok) accept();
}

void CWelcomeDlg::Cancel() {
  // Without a login Annulla closes the dialog; with one it only stops the login and the dialog
  // stays open.
  if (!loginInProgress_) {
    QDialog::reject();
    return;
  }
  firstLogin_.Cancel();
  SetBusy(false);
}

// Escape and the window's close button come here too, so they stop a running login instead of
// closing.
void CWelcomeDlg::reject() { Cancel(); }

void CWelcomeDlg::SetBusy(bool busy) {
  loginInProgress_ = busy;
  if (busy) {
    busyCursor_.emplace();
  } else {
    busyCursor_.reset();
  }
  // Every control that could change what the login uses is locked while it runs.
  for (QWidget* w : std::initializer_list<QWidget*>{extension_, password_, connection_, settings_,
                                                    languageBox_}) {
    w->setEnabled(!busy);
  }
  // Audio comes back only if an opener was given.
  audio_->setEnabled(!busy && static_cast<bool>(audioDialog_));
  status_->setVisible(busy);
  UpdateLoginButton();
  // The keyboard stays on the one control that works meanwhile.
  if (busy) cancel_->setFocus();
}

void CWelcomeDlg::OpenConnectionSettings() {
  CSettingsDlg dlg(store_, session_.settings, this);
  if (dlg.exec() != QDialog::Accepted) return;
  // The next connection uses the new address and port.
  session_.addressResolved = false;
  UpdateLoginButton();
}

void CWelcomeDlg::OpenSystemParameters() {
  // The system parameters open only after the settings password is accepted, and only when an
  // opener was set.
  if (!AskSettingsPassword(this)) return;
  if (systemParameters_) systemParameters_(this);
}

void CWelcomeDlg::SwitchLanguage(bool english) {
  ui::UiLanguage& lang = ui::UiLanguage::Instance();
  // Clicking the language already in use does nothing.
  if (english == lang.IsEnglish()) return;
  if (english && !lang.SwitchToEnglish()) {
    ui::ShowError(this,
                  lang.Formatted(kStrModuleMissing, {ToCp1252(ui::UiLanguage::EnglishFileName())}));
    // A missing English file leaves Italian in use and checks its button again.
    italian_->setChecked(true);
    return;
  }
  if (!english) lang.SwitchToItalian();
  // The choice is saved at once; a write that fails is reported, but the switch stays.
  const SettingsWriteResult w = WriteSetting(store_, kSettingLanguage, english ? "2057" : "1040");
  if (!w.ok()) ui::ShowErrorCp1252(this, SettingsWriteText(w, lang.Current()));
  // The translator posts its change to every window; relabel this one now.
  Relabel(true);
}

void CWelcomeDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel(true);
  QDialog::changeEvent(event);
}

void CWelcomeDlg::Relabel(bool languageChanged) {
  const ui::UiLanguage& lang = ui::UiLanguage::Instance();
  // The caption starts with its greeting; a language switch shows the title
  // of the language chosen.
  relabelled_ = relabelled_ || languageChanged;
  setWindowTitle(relabelled_ ? lang.Text(kStrWelcomeTitle) : tr("Benvenuti in Zyphone!!!"));
  extensionLabel_->setText(tr("Interno"));
  passwordLabel_->setText(tr("Password"));
  login_->setText(tr("Entra..."));
  connection_->setText(tr("Connessione..."));
  audio_->setText(tr("Cornetta..."));
  settings_->setText(tr("Impostazioni..."));
  cancel_->setText(tr("Annulla"));
  cancel_->setAccessibleName(tr("Annulla"));
  cancel_->setAccessibleDescription(
      tr("Interrompe il collegamento in corso; senza collegamento in corso chiude la finestra"));
  // The status text is set even while hidden, so it is current when a login shows it.
  status_->setText(lang.Text(kStrConnecting));
  status_->setAccessibleName(tr("Stato della connessione"));
  languageBox_->setTitle(tr("Lingua"));
  italian_->setText(tr("Italiano"));
  english_->setText(tr("Inglese"));
  versionLabel_->setText(tr("Versione:"));
  version_->setText(lang.Text(kStrVersion));
}

}  // namespace zy
