// What the two directory panels share: CPpdirDlg (the PBX's system
// directory, "Elenco telefonico", PpdirDlg.h) and CPpdipDlg (the extension's
// "Numeri brevi personali", PpdipDlg.h). Modeless windows owned by the phone window, each a list of
// its copy's entries with a filter field per column, header sorting, dialling by activation and the
// buttons "Nuovo", "Modifica", "Importa...", "Esporta..." and "Stampa...".
//
// Every change is written to the PBX and the copy is then read again (under
// the busy cursor); the panel shows the copy as it is after the reload. It
// keeps only its view state: filter and sort.
//
// Keyboard: Tab walks the filter fields, the list and the buttons; in the
// list the arrows move, Enter dials the selected entry, Delete removes it
// (where "Modifica" is offered), Ctrl+1 .. Ctrl+4 sort by a column as a
// click on its header does. Typing in a filter field never dials.
//
// Threading: window thread. The changes run the link's synchronous
// requests on it.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/SettingsStore.h"
#include "directory/DirectoryCopy.h"
#include "directory/DirectoryView.h"
#include "link/LinkClient.h"
#include "phone/Session.h"

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTableView;

namespace zy {

class DirectoryTableModel;

// What a panel works on.
struct DirectoryPanelContext {
  SettingsStore& store;
  LinkClient& link;
  // The routes and lines the editor offers.
  PbxModel& model;
  DirectoryCopy& copy;
};

// The panel's seams to the user's choices that would otherwise block in a
// platform dialog; tests and the phone window replace them.
struct DirectoryPanelHooks {
  // Runs a modal dialog of the panel (the editor, the import dialog).
  std::function<int(QDialog&)> runModal;
  // The file to export to (save) or import from (open); empty: cancelled.
  std::function<QString(bool save, const QString& title)> chooseFile;
  // The printer to print on, after the print dialog; false: cancelled.
  std::function<bool(QPrinter&)> choosePrinter;
};

class DirectoryPanel : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(DirectoryPanel)

 public:
  ~DirectoryPanel() override;

  // Loads the routes and lines the editor needs (once; kept afterwards).
  // False after message 311 has been shown: the panel is not to be made.
  [[nodiscard]] static bool PrepareLists(LinkClient& link, PbxModel& model, QWidget* parent);

  DirectoryKind Kind() const { return context_.copy.Kind(); }
  // The window record's name.
  std::string_view WindowName() const;
  // "Elenco telefonico" or "Numeri brevi personali" in the current language.
  QString Title() const;

  void SetHooks(DirectoryPanelHooks hooks);
  // Shows the copy as it is now (after a reload elsewhere).
  void Refresh();
  // Writes the window's rectangle to its record.
  void SaveWindowRecord();

  // The actions of the buttons and keys, for the phone window and tests.
  void NewEntry();
  void EditEntry();
  void DeleteSelected();
  void DialRow(int row);
  void Import();
  void Export();
  void Print();
  // A click on a column header.
  void ClickHeader(int column);

  QTableView* Table() const { return table_; }
  DirectoryTableModel* Model() const { return model_.get(); }
  const DirectoryView& View() const { return view_; }
  QLineEdit* FilterField(FilterKind kind) const;
  QPushButton* NewButton() const { return new_; }
  QPushButton* EditButton() const { return edit_; }
  QPushButton* ImportButton() const { return import_; }
  QPushButton* ExportButton() const { return export_; }
  QPushButton* PrintButton() const { return print_; }
  // The selected row of the list; -1 without one.
  int SelectedRow() const;
  // Whether the station may change this directory (the system directory
  // needs the privileged login).
  bool MayChange() const;

 protected:
  DirectoryPanel(const DirectoryPanelContext& context, QWidget* parent);

  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  void Relabel();
  void PlaceWindow();
  void FitMinimum();
  void OnFilterEdited(FilterKind kind, const QString& text);
  // Shows the copy again after a change, with its view state.
  void Refill();
  void UpdateButtons();
  void ShowSortArrow();
  void ShowMessageId(int id);
  int RunModal(QDialog& dialog);
  QString ChooseFile(bool save, const QString& title);

  DirectoryPanelContext context_;
  DirectoryPanelHooks hooks_;
  DirectoryView view_;
  std::unique_ptr<DirectoryTableModel> model_;
  struct Filter {
    FilterKind kind;
    QLabel* label;
    QLineEdit* field;
  };
  std::vector<Filter> filters_;
  QTableView* table_ = nullptr;
  QPushButton* new_ = nullptr;
  QPushButton* edit_ = nullptr;
  QPushButton* import_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* print_ = nullptr;
  int titleHeight_ = 0;
};

}  // namespace zy
