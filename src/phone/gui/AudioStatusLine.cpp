#include "phone/gui/AudioStatusLine.h"

#include <QAccessible>
#include <QEvent>

#include "base/gui/Language.h"

namespace zy::ui {

AudioStatusLine::AudioStatusLine(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("audioStatus"));
  setWordWrap(true);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Read by the screen reader when reached with Tab, like the keys around it.
  setFocusPolicy(Qt::TabFocus);
  setTextInteractionFlags(Qt::TextSelectableByKeyboard);
  setStyleSheet(QStringLiteral("QLabel { color: #ffd27a; font-size: 12px; font-weight: bold; }"));
  hide();
  Relabel();
}

void AudioStatusLine::SetStatus(int stringId) {
  if (stringId == status_) return;
  status_ = stringId;
  Relabel();
  setVisible(status_ != 0);
  if (status_ != 0) {
    // Announced at once: the user has no reason to look at the line.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
  }
}

void AudioStatusLine::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel();
  QLabel::changeEvent(event);
}

void AudioStatusLine::Relabel() {
  const QString text = status_ != 0 ? UiLanguage::Instance().Text(status_) : QString();
  setText(text);
  setAccessibleName(tr("Stato dell'audio"));
  setAccessibleDescription(text);
  QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&changed);
}

}  // namespace zy::ui
