// CChrgFilterDlg, "Imposta filtro di visualizzazione": edits the filter of
// the charge panel. One check box per condition enables its choice list
// and inputs: pulse threshold, prefixes, numbers, date, time of day,
// account codes, auxiliary charges, direction. The date pickers show day,
// month and year; the time pickers hours and minutes. "Azzera filtro"
// unticks every condition and forgets the date and time limits.
//
// OK checks the inputs first: a threshold that is no integer is refused
// with "Immettere un valore integer.", one outside 0-255 with a message of
// its own; a code list must hold numbers 0-65535 of digits only, at most
// 51 characters each. Cancel leaves the panel's filter as it was.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <array>

#include "accounting/ChargeView.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace zy {

class CChrgFilterDlg : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CChrgFilterDlg)

 public:
  static constexpr int kConditions = 8;

  // `now` sets the pickers of a limit that is not set.
  CChrgFilterDlg(const ChargeFilter& filter, QWidget* parent = nullptr,
                 const QDateTime& now = QDateTime::currentDateTime());

  // The filter OK stored (the one given until then).
  const ChargeFilter& Result() const { return result_; }

  // OK: checks and stores; false (a message shown, the dialog open) when
  // an input is refused.
  bool Store();
  // "Azzera filtro".
  void ResetFilter();

  QCheckBox* Condition(int index) const { return conditions_[static_cast<size_t>(index)]; }
  QComboBox* Choice(int index) const { return choices_[static_cast<size_t>(index)]; }
  QLineEdit* ThresholdField() const { return threshold_; }
  QLineEdit* PrefixField() const { return prefixes_; }
  QLineEdit* NumberField() const { return numbers_; }
  QLineEdit* CodeField() const { return codes_; }
  QDateEdit* FromDate() const { return fromDate_; }
  QDateEdit* ToDate() const { return toDate_; }
  QTimeEdit* FromTime() const { return fromTime_; }
  QTimeEdit* ToTime() const { return toTime_; }
  QPushButton* ResetButton() const { return reset_; }
  QPushButton* OkButton() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Relabel();
  void UpdateEnabled();
  void SetPickers(const ChargeFilter& filter, const QDateTime& now);

  ChargeFilter result_;
  QDateTime now_;
  bool limitsCleared_ = false;
  std::array<QCheckBox*, kConditions> conditions_{};
  std::array<QComboBox*, kConditions> choices_{};
  QLineEdit* threshold_ = nullptr;
  QLineEdit* prefixes_ = nullptr;
  QLineEdit* numbers_ = nullptr;
  QLineEdit* codes_ = nullptr;
  QDateEdit* fromDate_ = nullptr;
  QDateEdit* toDate_ = nullptr;
  QTimeEdit* fromTime_ = nullptr;
  QTimeEdit* toTime_ = nullptr;
  QPushButton* reset_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace zy
