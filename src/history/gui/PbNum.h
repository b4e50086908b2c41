// CPbNum, "Aggiungi nome in elenco": the small dialog that asks for the name
// of a caller before it goes into the phone book table. "Numero:" shows the
// caller's number (read-only), "Nome:" takes the name; OK and "Annulla".
// The dialog only exchanges the two texts; what is written where is up to
// its caller.
//
// While it is shown the application's modal flag (when given) is raised,
// so typing in it is not sent to the PBX as keys; it is lowered when the
// dialog ends either way.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <atomic>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zy {

class CPbNum : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CPbNum)

 public:
  CPbNum(const QString& number, const QString& name, QWidget* parent = nullptr,
         std::atomic<bool>* modalFlag = nullptr);
  ~CPbNum() override;

  QString Number() const;
  // The name as typed, without blanks at either end.
  QString Name() const;

  QLineEdit* NumberField() const { return number_; }
  QLineEdit* NameField() const { return name_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Relabel();
  void Lower();

  std::atomic<bool>* modalFlag_;
  bool raised_ = false;
  bool wasRaised_ = false;
  QLabel* numberLabel_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  QLineEdit* number_ = nullptr;
  QLineEdit* name_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace zy
