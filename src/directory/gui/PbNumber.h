// CPbNumber, the entry editor of both directory panels: "Aggiungi numero
// all'agenda" for a new entry, "Modifica numero in agenda" for an existing
// one. The short number (digits only, at most the directory's digits, with
// the dialling prefix beside it), name, phone number, area (system
// directory only) and the "Instradamento" group with its route and line
// lists.
//
// OK refuses, and keeps the dialog open: a short number already used by
// another entry (message 293), a short number that does not fit the
// directory's digits or the PBX's 16-bit record key, and a name and number
// too long for the PBX's 100-byte record.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "directory/DirectoryCopy.h"
#include "model/ExtInfo.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zy {

struct PbNumberSetup {
  // The directory's copy: its kind, prefix, digits and entries.
  DirectorySnapshotPtr copy;
  // The entry to edit; none for a new one.
  std::optional<CDirEntry> entry;
  std::vector<CTkroute> routes;
  std::vector<CTkline> lines;
};

class CPbNumber : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CPbNumber)

 public:
  explicit CPbNumber(PbNumberSetup setup, QWidget* parent = nullptr);

  void accept() override;

  // The entry as the fields say (valid after OK).
  const CDirEntry& Result() const { return result_; }
  bool IsNew() const { return !setup_.entry.has_value(); }
  // The short number the entry had before editing; none for a new one.
  std::optional<uint16_t> OldShortNumber() const;

  QLineEdit* ShortNumberField() const { return shortNumber_; }
  QLineEdit* PrefixField() const { return prefix_; }
  QLineEdit* NameField() const { return name_; }
  QLineEdit* NumberField() const { return number_; }
  QComboBox* AreaList() const { return area_; }
  QRadioButton* Choice(RoutingChoice choice) const;
  QComboBox* RouteList() const { return routeList_; }
  QComboBox* LineList() const { return lineList_; }
  QPushButton* OkButton() const { return ok_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Relabel();
  void EnableLists();
  RoutingChoice CurrentChoice() const;
  [[nodiscard]] bool Refuse(int stringId);

  PbNumberSetup setup_;
  CDirEntry result_;
  QLabel* shortNumberLabel_;
  QLineEdit* shortNumber_;
  QLineEdit* prefix_;
  QLabel* nameLabel_;
  QLineEdit* name_;
  QLabel* numberLabel_;
  QLineEdit* number_;
  QLabel* areaLabel_;
  QComboBox* area_;
  QGroupBox* routing_;
  QRadioButton* choices_[4];
  QComboBox* routeList_;
  QComboBox* lineList_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace zy
