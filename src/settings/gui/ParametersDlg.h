// "Impostazioni di Zyphone": the installer's settings (call charging,
// number masking, the command pipe, the missed-call manager's database, the
// WiFi service) and the registration of the program's URL scheme. A thin
// window over settings/SystemParameters, which checks, stores and applies.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QString>
#include <functional>

#include "base/SettingsStore.h"
#include "settings/SystemParameters.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zy {
namespace ui {
class IpAddressWidget;
}

class CParametersDlg : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CParametersDlg)

 public:
  // `charge` (may be null) takes the new charging and masking on OK;
  // `pipePath` is the command socket's place, shown in the pipe's group.
  CParametersDlg(SettingsStore& store, CChargeData* charge, const QString& pipePath,
                 QWidget* parent = nullptr);

  // OK: checks, stores and applies; on a refusal the message is shown, the
  // field concerned takes the focus and the dialog stays open.
  void accept() override;

  // The open-file dialog of "Sfoglia..." (the tests answer it): given the
  // starting file name, the chosen path or an empty text.
  using FileChooser = std::function<QString(QWidget* parent, const QString& startName)>;
  void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
  // The URL scheme's two commands, the platform's by default.
  struct UrlSchemeCommands {
    std::function<QString()> registerScheme;  // an error text, empty on success
    std::function<QString()> removeScheme;
  };
  void SetUrlSchemeCommands(UrlSchemeCommands commands) { urlScheme_ = std::move(commands); }

  // What the fields say now.
  SystemParameters Values() const;

  QCheckBox* PulseBox() const { return checkCharge_; }
  QLineEdit* UnitsField() const { return units_; }
  QLineEdit* DecimalsField() const { return decimals_; }
  QCheckBox* TimeBox() const { return checkTime_; }
  QLineEdit* TableField() const { return tableFile_; }
  QPushButton* BrowseButton() const { return browse_; }
  QCheckBox* OutgoingBox() const { return checkOut_; }
  QCheckBox* IncomingBox() const { return checkIn_; }
  QSpinBox* PercentField() const { return percent_; }
  QCheckBox* AsReceivedBox() const { return asReceived_; }
  QSpinBox* MaskDigitsField() const { return maskDigits_; }
  QCheckBox* PipeBox() const { return checkPipe_; }
  QCheckBox* PipeLogBox() const { return checkPipeLog_; }
  QLabel* PipeName() const { return pipeName_; }
  QCheckBox* CallHandlerBox() const { return callHandler_; }
  ui::IpAddressWidget* DbAddressField() const { return chAddress_; }
  QLineEdit* DbPortField() const { return chPort_; }
  QLineEdit* DbUserField() const { return chUser_; }
  QLineEdit* DbPasswordField() const { return chPassword_; }
  QLineEdit* DbSchemaField() const { return chSchema_; }
  QRadioButton* WifiNoneButton() const { return wifiNone_; }
  QRadioButton* WifiLanButton() const { return wifiLan_; }
  QRadioButton* WifiWanButton() const { return wifiWan_; }
  ui::IpAddressWidget* WifiAddressField() const { return wifiAddress_; }
  QLineEdit* WifiPasswordField() const { return wifiPassword_; }
  QPushButton* RegisterButton() const { return register_; }
  QPushButton* UnregisterButton() const { return unregister_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Relabel();
  void UpdateEnabling();
  void Browse();
  void RunUrlSchemeCommand(const std::function<QString()>& command);
  // The caption and the control of a field that a refusal names.
  QString Caption(std::string_view field) const;
  QWidget* FieldWidget(std::string_view field) const;

  SettingsStore& store_;
  CChargeData* charge_;
  QString pipePath_;
  FileChooser chooseFile_;
  UrlSchemeCommands urlScheme_;

  QGroupBox* pulseGroup_;
  QCheckBox* checkCharge_;
  QLabel* priceLabel_;
  QLineEdit* units_;
  QLabel* comma_;
  QLineEdit* decimals_;
  QGroupBox* timeGroup_;
  QCheckBox* checkTime_;
  QLabel* tableLabel_;
  QLineEdit* tableFile_;
  QPushButton* browse_;
  QCheckBox* checkOut_;
  QCheckBox* checkIn_;
  QLabel* percentLabel_;
  QSpinBox* percent_;
  QGroupBox* maskGroup_;
  QCheckBox* asReceived_;
  QLabel* atLeast_;
  QSpinBox* maskDigits_;
  QLabel* digits_;
  QGroupBox* pipeGroup_;
  QCheckBox* checkPipe_;
  QCheckBox* checkPipeLog_;
  QLabel* pipeName_;
  QGroupBox* dbGroup_;
  QCheckBox* callHandler_;
  QLabel* chAddressLabel_;
  ui::IpAddressWidget* chAddress_;
  QLabel* chPortLabel_;
  QLineEdit* chPort_;
  QLabel* chUserLabel_;
  QLineEdit* chUser_;
  QLabel* chPasswordLabel_;
  QLineEdit* chPassword_;
  QLabel* chSchemaLabel_;
  QLineEdit* chSchema_;
  QGroupBox* wifiGroup_;
  QRadioButton* wifiNone_;
  QRadioButton* wifiLan_;
  QRadioButton* wifiWan_;
  QLabel* wifiAddressLabel_;
  ui::IpAddressWidget* wifiAddress_;
  QLabel* wifiPasswordLabel_;
  QLineEdit* wifiPassword_;
  QGroupBox* schemeGroup_;
  QPushButton* register_;
  QPushButton* unregister_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace zy
