// CPpdirDlg, the system directory panel ("Elenco telefonico"): the PBX's
// shared directory with four columns (short number, name, phone number,
// area) and a filter field for each. Without the privileged login the
// buttons that change the directory ("Nuovo", "Modifica", "Importa...",
// "Esporta...") are hidden and the Delete key does nothing. Its window
// record is "Ppdir window".
//
// Threading: window thread.
#pragma once

#include "directory/gui/DirectoryPanel.h"

namespace zy {

class CPpdirDlg : public DirectoryPanel {
 public:
  // `context.copy` is the system directory (CPdirInfo).
  explicit CPpdirDlg(const DirectoryPanelContext& context, QWidget* parent = nullptr)
      : DirectoryPanel(context, parent) {}
};

}  // namespace zy
