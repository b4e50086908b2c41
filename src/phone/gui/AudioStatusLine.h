// The phone window's status line about the call's sound device: "Sound
// device lost: reconnecting...", "Sound moved to the default device", or
// nothing. It sits outside the PBX's display, is hidden while empty, and a
// screen reader announces each new text.
//
// The text is a message of the string table by id, shown in the current
// language and shown again when the language changes.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QLabel>

namespace zy::ui {

class AudioStatusLine : public QLabel {
  Q_DECLARE_TR_FUNCTIONS(AudioStatusLine)

 public:
  explicit AudioStatusLine(QWidget* parent = nullptr);

  // Shows message `stringId`; 0 clears and hides the line.
  void SetStatus(int stringId);
  int Status() const { return status_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Relabel();

  int status_ = 0;
};

}  // namespace zy::ui
