// CImport, "Importa agenda da file di testo": how the fields of an import
// file map onto a directory's entries. It shows the file's first line split
// at the chosen separator ("Virgola" or "Punto e virgola"), optionally as a
// header naming the fields, and offers "Sovrascrivi agenda" / "Aggiorna
// agenda", "Genera automaticamente un numero breve" and four lists choosing
// the field of the short number, name, phone number and area.
//
// The lists are refilled and preset whenever the separator or the header
// box changes; "Aggiorna agenda" unchecks and disables automatic numbering,
// which in turn disables and clears the short-number list. OK runs the
// checks 280, 281, 282, 415 and 205 in this order and stays open after the
// first that fails.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <string>

#include "directory/DirEntry.h"
#include "directory/DirectoryCsv.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zy {

class CImport : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CImport)

 public:
  // `firstLine`: the file's first line without its line end (Windows-1252).
  CImport(std::string firstLine, DirectoryKind kind, QWidget* parent = nullptr);

  void accept() override;

  // The choices as they stand (after OK: as accepted).
  ImportOptions Options() const;

  // The mapping lists: short number, name, phone number, area.
  enum class Field { kShort = 0, kName = 1, kNumber = 2, kArea = 3 };
  QComboBox* SeparatorList() const { return separator_; }
  QCheckBox* HeaderBox() const { return header_; }
  QRadioButton* OverwriteChoice() const { return overwrite_; }
  QRadioButton* UpdateChoice() const { return update_; }
  QCheckBox* AutoNumberBox() const { return autoNumber_; }
  QComboBox* FieldList(Field field) const { return lists_[static_cast<int>(field)]; }
  QPushButton* OkButton() const { return ok_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Relabel();
  // Splits the first line again, refills the four lists and presets them.
  void Refill();
  void ApplyOptions(const ImportOptions& options);

  std::string firstLine_;
  DirectoryKind kind_;
  ImportOptions options_;
  QLabel* separatorLabel_;
  QComboBox* separator_;
  QCheckBox* header_;
  QGroupBox* mode_;
  QRadioButton* overwrite_;
  QRadioButton* update_;
  QCheckBox* autoNumber_;
  QGroupBox* mapping_;
  QLabel* listLabels_[4];
  QComboBox* lists_[4];
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace zy
