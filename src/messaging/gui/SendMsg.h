// CSendMsg, "Invia nuovo messaggio": a text of up to 160 characters as an
// internal message to an extension (0xFE5E), or as an SMS to a number
// (0xFE26), to every person of a recipient list file or to every entry of
// one area of the system directory (an SMS run of CSmsInfo). The three SMS
// modes are enabled only when the extension may send SMS. OK is enabled when
// the text and the mode's input are given.
//
// OK: the internal message and the single SMS are sent and the dialog
// closes; a send that fails shows an error and the dialog stays. A list is
// read, each refused line warned about, and the count question asked (No
// stays); an area takes the directory's entries of that area. Either starts
// the run and closes.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <string>
#include <vector>

#include "directory/DirectoryCopy.h"
#include "messaging/SmsInfo.h"
#include "model/ExtInfo.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zy {

class LinkClient;

struct SendMsgContext {
  LinkClient& link;
  CSmsInfo& sms;
  std::vector<CExtEntry> extensions;  // in list order
  DirectorySnapshotPtr directory;     // the system directory; null: none
  bool smsAllowed = false;            // bit 18 of the extension's flag word
  std::string areaReportFolder;       // where area reports go
};

class CSendMsg : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CSendMsg)

 public:
  enum Mode { kInternal = 0, kNumber = 1, kList = 2, kArea = 3 };

  explicit CSendMsg(SendMsgContext context, QWidget* parent = nullptr);

  void SetMode(Mode mode);
  Mode CurrentMode() const { return mode_; }
  // The OK rules; true when the dialog closed.
  bool Send();

  QRadioButton* ModeButton(Mode mode) const { return modes_[mode]; }
  QComboBox* ExtensionBox() const { return extension_; }
  QLineEdit* NumberEdit() const { return number_; }
  QLineEdit* FileEdit() const { return file_; }
  QPushButton* BrowseButton() const { return browse_; }
  QComboBox* AreaBox() const { return area_; }
  QLineEdit* TextEdit() const { return text_; }
  QPushButton* OkButton() const { return ok_; }

 private:
  void UpdateStates();
  void Browse();
  bool SendList(const std::string& text);
  bool SendArea(const std::string& text);

  SendMsgContext context_;
  Mode mode_ = kInternal;
  QRadioButton* modes_[4] = {};
  QButtonGroup* group_ = nullptr;
  QComboBox* extension_ = nullptr;
  QLineEdit* number_ = nullptr;
  QLineEdit* file_ = nullptr;
  QPushButton* browse_ = nullptr;
  QComboBox* area_ = nullptr;
  QLineEdit* text_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace zy
