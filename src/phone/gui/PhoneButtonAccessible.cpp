/*
 * Gives screen readers the name, description, state and press action of a CPhoneButton by reading
 * the button at each query, with nothing cached. PhoneButtonName and PhoneButtonDescription build
 * the two texts from the button's own accessible strings, tooltip, face text, sub-text, lamp and
 * shortcut. PhoneButtonAccessible reports them through QAccessibleWidget's overrides.
 * InstallPhoneButtonAccessible registers the factory once; Qt then asks it about each object and
 * gets an interface only for a CPhoneButton.
 */
#include "phone/gui/PhoneButtonAccessible.h"

#include <QCoreApplication>
#include <QKeySequence>

#include "phone/gui/PhoneButton.h"

namespace zy::ui {

namespace {

// Looks strings up under the CPhoneButton translation context rather than a context of this file's
// own.
QString Tr(const char* text) { return QCoreApplication::translate("CPhoneButton", text); }

// Drops mnemonic markers while keeping escaped ampersands: "R&&D &Menu" becomes "R\x01D &Menu",
// then "R\x01D Menu", then "R&D Menu".
QString StripAmpersands(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(u'&');
  text.replace(u'\x01', u'&');
  return text;
}

QString KindOf(ButtonLook look) {
  switch (look) {
    case ButtonLook::Key:
      return Tr("Tasto del tastierino");
    case ButtonLook::Function:
      return Tr("Tasto funzione");
    case ButtonLook::Call:
      return Tr("Tasto di chiamata");
    case ButtonLook::HangUp:
      return Tr("Tasto di fine chiamata");
    case ButtonLook::NavRing:
      return Tr("Tasto di navigazione");
    case ButtonLook::Caption:
    case ButtonLook::CaptionClose:
      return Tr("Pulsante della finestra");
    case ButtonLook::Menu:
      return Tr("Menu");
  }
  // Reached only for a value outside the listed enumerators, which gives an empty kind.
  return {};
}

}  // namespace

// Takes the first non-empty of: the accessible name set on the button, the trimmed tooltip, the
// trimmed face text, then the kind of key. Ampersands are stripped from the tooltip and the face
// text.
QString PhoneButtonName(const CPhoneButton& button) {
  if (!button.accessibleName().isEmpty()) return button.accessibleName();
  const QString tip = button.toolTip().trimmed();
  if (!tip.isEmpty()) return StripAmpersands(tip);
  const QString text = StripAmpersands(button.text()).trimmed();
  if (!text.isEmpty()) return text;
  return KindOf(button.Look());
}

QString PhoneButtonDescription(const CPhoneButton& button) {
  if (!button.accessibleDescription().isEmpty()) return button.accessibleDescription();
  // Starts with the kind and adds only what the name may not already say. For a keypad key "2"
  // with sub-text "ABC" and no tooltip, the name is "2", so the matching face is skipped, giving
  // "Tasto del tastierino, ABC".
  QStringList parts{KindOf(button.Look())};
  const QString name = PhoneButtonName(button);
  const QString face = StripAmpersands(button.text()).trimmed();
  if (!face.isEmpty() && face != name) parts << face;
  if (!button.SubText().isEmpty()) parts << button.SubText();
  if (button.HasLamp()) parts << (button.Lamp() ? Tr("spia accesa") : Tr("spia spenta"));
  if (!button.KeyShortcut().isEmpty()) {
    parts << Tr("tasto %1").arg(button.KeyShortcut().toString(QKeySequence::NativeText));
  }
  return parts.join(QStringLiteral(", "));
}

// Menu-look buttons get the ButtonMenu role so a popup is announced; every other look is a plain
// Button.
PhoneButtonAccessible::PhoneButtonAccessible(CPhoneButton* button)
    : QAccessibleWidget(button, button->Look() == ButtonLook::Menu ? QAccessible::ButtonMenu
                                                                   : QAccessible::Button) {}

// The widget is the CPhoneButton given to the constructor, which is what lets the static_cast
// hold.
CPhoneButton* PhoneButtonAccessible::Button() const { return static_cast<CPhoneButton*>(widget()); }

QString PhoneButtonAccessible::text(QAccessible::Text t) const {
  switch (t) {
    case QAccessible::Name:
      return PhoneButtonName(*Button());
    case QAccessible::Description:
      return PhoneButtonDescription(*Button());
    case QAccessible::Accelerator:
      return Button()->KeyShortcut().toString(QKeySequence::NativeText);
    default:
      return QAccessibleWidget::text(t);
  }
}

QAccessible::State PhoneButtonAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  const CPhoneButton* b = Button();
  if (b->isDown()) s.pressed = true;
  // A lamp key is reported as checkable, with the lit lamp as its checked state, so it reads like
  // a toggle.
  if (b->HasLamp()) {
    s.checkable = true;
    s.checked = b->Lamp();
  }
  if (b->Look() == ButtonLook::Menu) s.hasPopup = true;
  return s;
}

QStringList PhoneButtonAccessible::actionNames() const {
  QStringList names = QAccessibleWidget::actionNames();
  // Prepending makes press the first action; a disabled button offers none of its own.
  if (widget()->isEnabled()) names.prepend(pressAction());
  return names;
}

void PhoneButtonAccessible::doAction(const QString& actionName) {
  if (actionName == pressAction() && widget()->isEnabled()) {
    // animateClick shows the button pressed briefly and then emits clicked, as a mouse press
    // would.
    Button()->animateClick();
    return;
  }
  QAccessibleWidget::doAction(actionName);
}

QStringList PhoneButtonAccessible::keyBindingsForAction(const QString& actionName) const {
  if (actionName == pressAction() && !Button()->KeyShortcut().isEmpty()) {
    return {Button()->KeyShortcut().toString(QKeySequence::NativeText)};
  }
  return QAccessibleWidget::keyBindingsForAction(actionName);
}

QAccessibleInterface* PhoneButtonAccessibleFactory(const QString&, QObject* object) {
  // Returning null for other objects leaves them to Qt's other factories.
  if (auto* button = dynamic_cast<CPhoneButton*>(object)) return new PhoneButtonAccessible(button);
  return nullptr;
}

void InstallPhoneButtonAccessible() {
  // The static's initializer runs once, so repeated calls register the factory only once.
  static const bool installed = [] {
    QAccessible::installFactory(&PhoneButtonAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace zy::ui
