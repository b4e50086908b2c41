// The login dialog, "Benvenuti in Zyphone!!!": extension and password,
// "Entra..." (the first login), the connection settings, the audio devices,
// the system parameters behind the settings password, and the language.
//
// The login runs on a worker (CFirstLogin::Start): while it connects the
// dialog says so, keeps its controls off but stays responsive, and
// "Annulla" (or Escape) gives the attempt up at once, closing the link; with
// no login in progress "Annulla" closes the dialog.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <functional>
#include <optional>

#include "accounting/ChargeData.h"
#include "base/SettingsStore.h"
#include "base/gui/BusyCursor.h"
#include "link/LinkClient.h"
#include "phone/FirstLogin.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zy {

class CWelcomeDlg : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CWelcomeDlg)

 public:
  CWelcomeDlg(SettingsStore& store, LinkClient& link, AppSession& session,
              QWidget* parent = nullptr);
  ~CWelcomeDlg() override;

  // How a failed connection asks the user whether to retry; CWarningDlg by
  // default.
  void SetRetryDecision(LinkClient::RetryDecision decision) { retry_ = std::move(decision); }
  // The dialogs behind "Cornetta..." and (after the settings password)
  // "Impostazioni..."; a button without its dialog is disabled.
  using DialogOpener = std::function<void(QWidget* parent)>;
  void SetAudioDialog(DialogOpener opener);
  void SetSystemParametersDialog(DialogOpener opener);
  // The charge data that "Entra..." resets and sets up first, from the
  // stored settings (a failure shows the table's message, then message 402,
  // and the dialog stays); without them the login does not touch charging.
  // They must outlive the dialog.
  void SetChargeData(CChargeData& data);
  // The login's step that starts the local command pipe (after the charge
  // step).
  void SetPipeStep(CFirstLogin::PrepareStep step) { firstLogin_.SetPipeStep(std::move(step)); }

  // "Entra...": starts the first login and returns; the dialog closes with
  // OK when it succeeds.
  void Login();
  // "Annulla": gives up the login in progress, or closes the dialog.
  void Cancel();
  bool LoginInProgress() const { return loginInProgress_; }
  // Escape and the window's close button: as "Annulla".
  void reject() override;
  // Re-evaluates the enabling rule of "Entra...".
  void UpdateLoginButton();

  QLineEdit* ExtensionField() const { return extension_; }
  QLineEdit* PasswordField() const { return password_; }
  QPushButton* LoginButton() const { return login_; }
  QPushButton* ConnectionButton() const { return connection_; }
  QPushButton* AudioButton() const { return audio_; }
  QPushButton* SettingsButton() const { return settings_; }
  QPushButton* CancelButton() const { return cancel_; }
  // What the dialog is doing ("Connessione al sistema in corso..."); hidden
  // when idle.
  QLabel* StatusLabel() const { return status_; }
  QRadioButton* ItalianButton() const { return italian_; }
  QRadioButton* EnglishButton() const { return english_; }
  QLabel* VersionLabel() const { return versionLabel_; }
  QLabel* VersionText() const { return version_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Relabel(bool languageChanged);
  void OpenConnectionSettings();
  void OpenSystemParameters();
  void SwitchLanguage(bool english);
  // The look while a login runs: controls off, status shown, busy cursor.
  void SetBusy(bool busy);
  void LoginEnded(bool ok);

  SettingsStore& store_;
  LinkClient& link_;
  AppSession& session_;
  LinkClient::RetryDecision retry_;
  DialogOpener audioDialog_;
  DialogOpener systemParameters_;
  bool relabelled_ = false;
  CFirstLogin firstLogin_;
  bool loginInProgress_ = false;
  std::optional<ui::BusyCursor> busyCursor_;

  QLabel* extensionLabel_;
  QLineEdit* extension_;
  QLabel* passwordLabel_;
  QLineEdit* password_;
  QPushButton* login_;
  QPushButton* connection_;
  QPushButton* audio_;
  QPushButton* settings_;
  QPushButton* cancel_;
  QLabel* status_;
  QGroupBox* languageBox_;
  QRadioButton* italian_;
  QRadioButton* english_;
  QLabel* versionLabel_;
  QLabel* version_;
};

}  // namespace zy
