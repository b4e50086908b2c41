// The menus of the phone window's function keys (ND, mode, ID, "Uc") and of
// "&Visualizza": built as they would open now, with the parameters read from
// the PBX; choosing an item acts at once through the phone (a service
// function, the availability word) or hands a "&Visualizza" command back to
// the window. Texts are translated in the window's context.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <functional>
#include <memory>

#include "phone/PanelMenu.h"
#include "phone/Phone.h"
#include "phone/PhoneControls.h"
#include "phone/PhoneMenus.h"

class QDialog;
class QMenu;
class QWidget;

namespace zy {

class PhoneWindowMenus {
  Q_DECLARE_TR_FUNCTIONS(CDalmoDlg)

 public:
  struct Hooks {
    // Runs a modal dialog of the program (the window's modal flag set).
    std::function<int(QDialog&)> runModal;
    // A "&Visualizza" item was chosen.
    std::function<void(ViewCommand)> viewCommand;
    // Whether the panel of an item is visible now (its item is checked).
    std::function<bool(ViewCommand)> panelVisible;
    // Whether this window has the panel of an item (empty: all of them);
    // items it lacks are left out.
    std::function<bool(ViewCommand)> hasPanel;
  };

  PhoneWindowMenus(Phone& phone, QWidget* parent, Hooks hooks)
      : phone_(phone), parent_(parent), hooks_(std::move(hooks)) {}

  // The menu of a control id; nothing for ids without one.
  std::unique_ptr<QMenu> Build(int controlId);

 private:
  void ChooseAvailability(AvailabilityItem item);

  Phone& phone_;
  QWidget* parent_;
  Hooks hooks_;
};

}  // namespace zy
