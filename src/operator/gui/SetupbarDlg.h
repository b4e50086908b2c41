// CSetupbarDlg, "Configura barra servizi": which of the five service buttons
// the bar shows (one check box each, with the button's picture) and how many
// buttons go in a row (1-6). Each box toggles its bit of a copy of the mask;
// the configuration bit and the higher bits stay as they were.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace zy {

class CSetupbarDlg : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CSetupbarDlg)

 public:
  CSetupbarDlg(uint32_t mask, int columns, QWidget* parent = nullptr);

  uint32_t Mask() const { return mask_; }
  int Columns() const;

  QCheckBox* Box(int button) const { return boxes_.at(static_cast<size_t>(button)); }
  QSpinBox* ColumnsBox() const { return columns_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Relabel();

  uint32_t mask_;
  std::array<QCheckBox*, 5> boxes_{};
  std::array<QLabel*, 5> pictures_{};
  QLabel* columnsLabel_ = nullptr;
  QSpinBox* columns_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace zy
