/*
 * Builds the pop-up menus of the phone window's function buttons and of the view menu from what
 * the PBX holds now, and carries out the item chosen. Build reads the lamp, the mode, and the
 * identity and availability parameters over the link, checks the current choice, and connects each
 * item to a lambda that sends a phone function or, for availability, runs ChooseAvailability. The
 * view menu's items come from ViewMenuItems, filtered and checked through the hooks, which also
 * run the view commands and the modal dialogs.
 */
#include "app/PhoneWindowMenus.h"

#include <QAction>
#include <QMenu>

#include "link/FrameBuilders.h"
#include "phone/gui/UcTextDlg.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

// A data-memory text up to its first NUL; empty when unreadable.
std::string TextOf(const std::optional<std::string>& value) {
  // A missing value and an unreadable one both give an empty string, so a dialog opens with an
  // empty field.
  return value ? ParameterText(*value) : std::string();
}

// Texts go back to data memory with a closing NUL, matching TextOf, which reads up to the first
// NUL.
std::string WithNul(std::string text) {
  text.push_back('\0');
  return text;
}

}  // namespace

std::unique_ptr<QMenu> PhoneWindowMenus::Build(int controlId) {
  auto menu = std::make_unique<QMenu>(parent_);
  menu->setObjectName(QStringLiteral("menu%1").arg(controlId));
  LinkClient& link = phone_.Link();
  const uint16_t ownId = link.State().ownId.load();

  // Every item is checkable and carries its command id as data, so the checked one marks the state
  // the PBX reports.
  auto item = [&menu](const QString& text, int id, bool checked) {
    QAction* action = menu->addAction(text);
    action->setData(id);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
  };

  switch (controlId) {
    case control::kNd: {
      menu->setTitle(tr("Non disturbare"));
      const bool on = phone_.LampOn(PhoneLamp::Nd);
      // The lambdas capture the lamp state from when the menu opened; NdMenuFunction gets that
      // state together with the choice.
      QObject::connect(item(tr("&attivato"), menu::kNdOn, on), &QAction::triggered, parent_,
                       [this, on] { phone_.SendFunction(NdMenuFunction(on, true)); });
      QObject::connect(item(tr("&disattivato"), menu::kNdOff, !on), &QAction::triggered, parent_,
                       [this, on] { phone_.SendFunction(NdMenuFunction(on, false)); });
      return menu;
    }
    case control::kMode: {
      menu->setTitle(tr("Modo"));
      const std::optional<int> current = phone_.Mode();
      for (const ModeMenuItem& m : ModeMenuItems()) {
        const auto name =
            link.ReadParameter(kModeNameOwner, static_cast<uint16_t>(kModeNameBase + m.mode));
        if (!name) continue;  // a mode the PBX does not name is not offered
        QString text = FromCp1252(TextOf(name));
        // Doubling '&' keeps a PBX mode name such as "A&B" from turning B into an accelerator, so
        // it shows as written.
        text.replace(u'&', QStringLiteral("&&"));
        QObject::connect(
            item(text, m.commandId, current == m.mode), &QAction::triggered, parent_,
            [this, mode = m.mode] { phone_.SendFunction(ModeMenuFunction(phone_.Mode(), mode)); });
      }
      return menu;
    }
    case control::kId: {
      menu->setTitle(tr("Invio numero"));
      const bool off = IdentitySendingOff(link.ReadParameter(ownId, kParamIdentity));
      QObject::connect(item(tr("abilitato"), menu::kIdOn, !off), &QAction::triggered, parent_,
                       [this, off] { phone_.SendFunction(IdentityMenuFunction(off, true)); });
      QObject::connect(item(tr("non abilitato"), menu::kIdOff, off), &QAction::triggered, parent_,
                       [this, off] { phone_.SendFunction(IdentityMenuFunction(off, false)); });
      return menu;
    }
    case control::kUc: {
      menu->setTitle(tr("disponibilità"));
      const uint32_t word = AvailabilityWord(link.ReadParameter(ownId, kParamAvailability));
      // Labels are only marked for translation here; tr translates them when the items are added
      // below.
      const std::pair<AvailabilityItem, std::pair<const char*, int>> items[] = {
          {AvailabilityItem::Reachable, {QT_TR_NOOP("contattabile"), menu::kUcReachable}},
          {AvailabilityItem::OnNumber, {QT_TR_NOOP("contattabile su numero"), menu::kUcOnNumber}},
          {AvailabilityItem::AnswerMessage,
           {QT_TR_NOOP("messaggio di risposta"), menu::kUcAnswerMessage}},
      };
      for (const auto& [which, label] : items) {
        QObject::connect(item(tr(label.first), label.second, AvailabilityChecked(word, which)),
                         &QAction::triggered, parent_,
                         [this, which = which] { ChooseAvailability(which); });
      }
      return menu;
    }
    case control::kView: {
      ViewMenuContext view;
      view.layout = phone_.Layout();
      view.isOperator = link.State().isOperator.load();
      view.privileged = link.State().privileged.load();
      view.hotelFunctions = phone_.Session().flags.hotelFunctions;
      view.missedCallManager = phone_.Session().MissedCallsActive();
      QMenu* charges = nullptr;
      for (const ViewMenuItem& v : ViewMenuItems(view)) {
        // Without a hasPanel hook every item ViewMenuItems returns is offered.
        if (hooks_.hasPanel && !hooks_.hasPanel(v.command)) continue;
        QMenu* into = menu.get();
        if (!v.submenu.empty()) {
          // The submenu is made once, titled by the first item that names one; every later item
          // naming any submenu goes into it.
          if (!charges) charges = menu->addMenu(tr(v.submenu.data()));
          into = charges;
        }
        QAction* action = into->addAction(tr(v.text.data()));
        action->setData(static_cast<int>(v.command));
        action->setEnabled(v.enabled);
        if (v.panel) {
          action->setCheckable(true);
          // Without a panelVisible hook panel items start unchecked.
          action->setChecked(hooks_.panelVisible && hooks_.panelVisible(v.command));
        }
        QObject::connect(action, &QAction::triggered, parent_,
                         [this, command = v.command] { hooks_.viewCommand(command); });
      }
      return menu;
    }
    default:
      return nullptr;
  }
}

void PhoneWindowMenus::ChooseAvailability(AvailabilityItem item) {
  LinkClient& link = phone_.Link();
  const uint16_t ownId = link.State().ownId.load();
  // The word as it is now, not as it was when the menu opened.
  const uint32_t word = AvailabilityWord(link.ReadParameter(ownId, kParamAvailability));
  const AvailabilityStep step = AvailabilityChoice(word, item);
  // A step that asks for a parameter edits its current text first: a number dialog for the reach
  // number, a message dialog otherwise.
  if (step.askParameter) {
    const uint16_t parameter = *step.askParameter;
    const std::string current = TextOf(link.ReadParameter(ownId, parameter));
    CUcTextDlg dialog(
        parameter == kParamReachNumber ? CUcTextDlg::Kind::Number : CUcTextDlg::Kind::Message,
        current, parent_);
    // Cancelling the dialog writes nothing, so neither the text nor the availability word changes.
    if (hooks_.runModal(dialog) != QDialog::Accepted) return;
    // A write that fails has lost the link, which the lost-link path reports.
    (void)link.WriteParameter(ownId, parameter, WithNul(dialog.Text()));
    link.ReadParameter(ownId, parameter);
  }
  (void)link.WriteParameter(ownId, kParamAvailability, WithNul(FormatAvailabilityWord(step.word)));
}

}  // namespace zy
