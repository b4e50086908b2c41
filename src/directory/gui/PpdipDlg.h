// CPpdipDlg, the private directory panel ("Numeri brevi personali"): the
// extension's own speed dials 00..99 with three columns (short number, name,
// phone number) and a filter field for each; every button is always shown.
// Its window record is "Ppdip window".
//
// Threading: window thread.
#pragma once

#include "directory/gui/DirectoryPanel.h"

namespace zy {

class CPpdipDlg : public DirectoryPanel {
 public:
  // `context.copy` is the private directory (CPdipInfo).
  explicit CPpdipDlg(const DirectoryPanelContext& context, QWidget* parent = nullptr)
      : DirectoryPanel(context, parent) {}
};

}  // namespace zy
