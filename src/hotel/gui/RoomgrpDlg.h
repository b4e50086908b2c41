// CRoomgrpDlg, the check-in and group dialog: group number (0-99, digits
// only, Up/Down step it), description, the three-state "Operatore del
// gruppo", "Richiesto WiFi" with the gateway's plans. Its decisions are
// RoomGroupForm's; the window only shows them and hands the typing on.
//
// The gateway is never waited on by the window: account creation runs on a
// worker while the dialog keeps painting under the wait cursor.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <vector>

#include "hotel/RoomGroupForm.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace zy {

class LinkClient;

class CRoomgrpDlg : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CRoomgrpDlg)

 public:
  // `services.show` is set by the dialog (message boxes over it) unless the
  // caller gives one.
  CRoomgrpDlg(LinkClient& link, std::vector<CExtEntry> members, bool checkIn,
              RoomGroupServices services, QWidget* parent = nullptr);
  ~CRoomgrpDlg() override;

  // The opening; false when the dialog must not open (message shown).
  [[nodiscard]] bool Load(std::vector<WifiPlanOffer> plans);

  const RoomGroupForm& Form() const { return form_; }
  const RoomGroupResult& Result() const { return result_; }

  QLineEdit* GroupEdit() const { return group_; }
  QLineEdit* DescriptionEdit() const { return description_; }
  QCheckBox* OperatorBox() const { return operator_; }
  QCheckBox* WifiBox() const { return wifi_; }
  QListWidget* PlanList() const { return plans_; }

  void accept() override;

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Relabel();
  void ShowForm();
  void Step(int delta);

  LinkClient& link_;
  RoomGroupServices services_;
  RoomGroupForm form_;
  RoomGroupResult result_;
  bool updating_ = false;
  QLabel* groupLabel_ = nullptr;
  QLineEdit* group_ = nullptr;
  QLabel* descriptionLabel_ = nullptr;
  QLineEdit* description_ = nullptr;
  QCheckBox* operator_ = nullptr;
  QCheckBox* wifi_ = nullptr;
  QListWidget* plans_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace zy
