/*
 * Builds four digit boxes separated by dot labels, each taking up to three digits from 0 to 255,
 * and moves focus to the next box once three digits are typed. Address packs the boxes into one
 * number, first box in the high byte, and SetAddress spreads a number back over them; an empty
 * optional clears every box. Accessible names are set on construction and again on each language
 * change.
 */
#include "settings/gui/IpAddressWidget.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

namespace zy::ui {

IpAddressWidget::IpAddressWidget(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  // Room for four zeros, wider than the three-digit maximum.
  const int width = fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8;
  for (std::size_t i = 0; i < octets_.size(); ++i) {
    if (i > 0) layout->addWidget(new QLabel(QStringLiteral("."), this));
    auto* edit = new QLineEdit(this);
    edit->setValidator(new QIntValidator(0, 255, edit));
    edit->setMaxLength(3);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedWidth(width);
    layout->addWidget(edit);
    octets_[i] = edit;
  }
  // Three digits move on to the next box.
  for (std::size_t i = 0; i + 1 < octets_.size(); ++i) {
    QLineEdit* next = octets_[i + 1];
    QLineEdit* edit = octets_[i];
    // textEdited fires on typing only, not on setText, so SetAddress never moves focus.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, next](const QString& text) {
      if (text.size() == 3) {
        next->setFocus();
        next->selectAll();
      }
    });
  }
  layout->addStretch();
  Relabel();
}

void IpAddressWidget::Relabel() {
  // Each box is read on its own by a screen reader: say which part it is.
  for (std::size_t i = 0; i < octets_.size(); ++i) {
    octets_[i]->setAccessibleName(tr("Indirizzo IP, parte %1 di 4").arg(i + 1));
    octets_[i]->setAccessibleDescription(tr("Un numero da 0 a 255"));
  }
}

void IpAddressWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel();
  QWidget::changeEvent(event);
}

std::optional<uint32_t> IpAddressWidget::Address() const {
  uint32_t address = 0;
  bool blank = true;
  for (QLineEdit* edit : octets_) {
    const QString text = edit->text().trimmed();
    blank = blank && text.isEmpty();
    // E.g. boxes "10", "", "5", "1" give 0x0A000501; only all-blank boxes give nothing.
    const uint32_t octet = text.isEmpty() ? 0 : std::min<uint32_t>(text.toUInt(), 255);
    address = (address << 8) | octet;
  }
  if (blank) return std::nullopt;
  return address;
}

void IpAddressWidget::SetAddress(std::optional<uint32_t> address) {
  for (std::size_t i = 0; i < octets_.size(); ++i) {
    if (!address) {
      octets_[i]->clear();
      continue;
    }
    // Box 0 takes bits 24-31, box 3 bits 0-7.
    const uint32_t octet = (*address >> (8 * (3 - i))) & 0xFF;
    octets_[i]->setText(QString::number(octet));
  }
}

}  // namespace zy::ui
