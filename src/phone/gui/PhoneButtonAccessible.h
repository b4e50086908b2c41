// What a screen reader learns about a button of the phone window: its name
// (the tooltip's words where the face shows a picture or an abbreviation,
// else the face's text), a description of the kind of key with the text on
// its face and its keyboard shortcut, its lamp as a checked state, and a
// press action. Everything is read from the button when asked, so it follows
// the current language and every relabelling at once.
//
// Threading: window thread (the accessibility bridge calls it there).
#pragma once

#include <QAccessibleWidget>
#include <QString>

class QAccessibleInterface;
class QObject;

namespace zy::ui {

class CPhoneButton;

class PhoneButtonAccessible : public QAccessibleWidget {
 public:
  explicit PhoneButtonAccessible(CPhoneButton* button);

  QString text(QAccessible::Text t) const override;
  QAccessible::State state() const override;
  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString& actionName) const override;

 private:
  CPhoneButton* Button() const;
};

// The accessible name and description of a button (as the interface
// reports them).
QString PhoneButtonName(const CPhoneButton& button);
QString PhoneButtonDescription(const CPhoneButton& button);

// The factory for QAccessible::installFactory; installed once by the first
// button made.
QAccessibleInterface* PhoneButtonAccessibleFactory(const QString& className, QObject* object);
void InstallPhoneButtonAccessible();

}  // namespace zy::ui
