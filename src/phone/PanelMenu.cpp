/*
 * Builds the View menu from one table of rules. ViewMenuItems walks the table in order. Each row
 * is dropped when the layout lacks function buttons, when its role or feature condition fails, or
 * when the optional availability callback refuses it. ChargeViewsActive and RoomStatusActive
 * answer separately whether those views may run, from the system options.
 */
#include "phone/PanelMenu.h"

#include <array>

namespace zy {

namespace {

// panel marks items shown as panels; fullLayoutsOnly drops the item on layouts without function
// buttons.
struct ItemRule {
  ViewCommand command;
  std::string_view text;
  std::string_view submenu;
  bool panel;
  bool fullLayoutsOnly;
};

// Table order is menu order; the two charge views share one submenu.
constexpr std::array<ItemRule, 13> kItems = {{
    {ViewCommand::ServiceBar, "&Barra servizi", "", true, true},
    {ViewCommand::SystemDirectory, "&Elenco telefonico", "", true, true},
    {ViewCommand::PrivateDirectory, "&Numeri brevi personali", "", true, false},
    {ViewCommand::ProgrammableKeys, "&Tasti programmabili", "", true, true},
    {ViewCommand::MissedCalls, "Gestione c&hiamate", "", true, true},
    {ViewCommand::CallQueue, "&Coda chiamate", "", true, true},
    {ViewCommand::ChargesByExtension, "Per interno", kChargesSubmenu, false, true},
    {ViewCommand::ChargesByAccount, "Per codice", kChargesSubmenu, false, true},
    {ViewCommand::RoomStatus, "&Stato camere", "", false, true},
    {ViewCommand::Groups, "&Gestione gruppi", "", false, true},
    {ViewCommand::KeyboardConfig, "C&onfigurazione tastiera", "", false, false},
    {ViewCommand::Preferences, "&Preferenze...", "", false, false},
    {ViewCommand::About, "&Informazioni su ...", "", false, false},
}};

}  // namespace

// True for each of the 13 commands in the table; false for any other value.
bool ViewCommandAvailable(ViewCommand command) {
  return command == ViewCommand::SystemDirectory || command == ViewCommand::PrivateDirectory ||
         command == ViewCommand::Preferences || command == ViewCommand::About ||
         command == ViewCommand::ChargesByExtension || command == ViewCommand::ChargesByAccount ||
         command == ViewCommand::RoomStatus || command == ViewCommand::MissedCalls ||
         command == ViewCommand::ProgrammableKeys || command == ViewCommand::ServiceBar ||
         command == ViewCommand::Groups || command == ViewCommand::CallQueue ||
         command == ViewCommand::KeyboardConfig;
}

std::vector<ViewMenuItem> ViewMenuItems(const ViewMenuContext& context,
                                        bool (*available)(ViewCommand)) {
  // Without function buttons only four rows pass this test: personal short numbers, keyboard
  // configuration, preferences and about.
  const bool full = HasFunctionButtons(context.layout);
  std::vector<ViewMenuItem> items;
  for (const ItemRule& rule : kItems) {
    if (rule.fullLayoutsOnly && !full) continue;
    // Room status needs both hotel functions and the operator role.
    if (rule.command == ViewCommand::RoomStatus &&
        !(context.hotelFunctions && context.isOperator)) {
      continue;
    }
    if (rule.command == ViewCommand::Groups && !context.isOperator) continue;
    if (rule.command == ViewCommand::MissedCalls && !context.missedCallManager) continue;
    // A null callback filters nothing.
    if (available && !available(rule.command)) continue;
    ViewMenuItem item{rule.command, rule.text, rule.submenu, rule.panel, true};
    // This item is still listed for other users but disabled: a non-operator without privilege
    // sees it greyed.
    if (rule.command == ViewCommand::ChargesByAccount) {
      item.enabled = context.isOperator || context.privileged;
    }
    items.push_back(item);
  }
  return items;
}

bool ChargeViewsActive(uint32_t systemOptions, PhoneLayout layout) {
  // Both views require the charge service bit.
  return (systemOptions & kOptionChargeService) != 0 && HasFunctionButtons(layout);
}

bool RoomStatusActive(uint32_t systemOptions, bool hotelFunctions, bool isOperator) {
  // Unlike the menu, this check ignores the layout.
  return (systemOptions & kOptionChargeService) != 0 && hotelFunctions && isOperator;
}

}  // namespace zy
