/*
 * Builds the dialog as one row per button (picture, then check box), then a spin box for the
 * column count, then OK and Annulla. Relabel sets every visible text at the end of construction
 * and again on each language change. The mask lives in mask_ and changes on every toggle, while
 * the column count is read from the spin box only when asked.
 */
#include "operator/gui/SetupbarDlg.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "operator/ServiceBar.h"
#include "operator/gui/PaletteDlg.h"
#include "operator/gui/ServiceIcons.h"

namespace zy {

CSetupbarDlg::CSetupbarDlg(uint32_t mask, int columns, QWidget* parent)
    : QDialog(parent), mask_(mask) {
  setObjectName(QStringLiteral("Setupbar"));
  auto* grid = new QGridLayout;
  // The pictures are painted once, at the ratio the dialog has when it is made, 20 pixels inside a
  // 24-pixel label.
  const qreal dpr = devicePixelRatioF();
  for (int b = 0; b < 5; ++b) {
    auto* picture = new QLabel(this);
    picture->setPixmap(ui::ServiceIconPixmap(b, 20, dpr));
    picture->setFixedSize(24, 24);
    pictures_[static_cast<size_t>(b)] = picture;
    auto* box = new QCheckBox(this);
    box->setObjectName(QStringLiteral("service%1").arg(b));
    // The box is checked before its handler is connected, so the initial state does not pass
    // through ToggleBarButton.
    box->setChecked((mask & (1u << b)) != 0);
    // mask_ follows every toggle at once, whichever button later closes the dialog, so Mask()
    // after Annulla still holds the toggles made.
    connect(box, &QCheckBox::toggled, this, [this, b] { mask_ = ToggleBarButton(mask_, b); });
    boxes_[static_cast<size_t>(b)] = box;
    grid->addWidget(picture, b, 0);
    grid->addWidget(box, b, 1);
  }
  columnsLabel_ = new QLabel(this);
  columns_ = new QSpinBox(this);
  columns_->setObjectName(QStringLiteral("columns"));
  // Whatever BarColumns returns, setValue keeps the spin box within 1 to kMaxBarColumns.
  columns_->setRange(1, kMaxBarColumns);
  columns_->setValue(BarColumns(static_cast<uint32_t>(columns)));
  columnsLabel_->setBuddy(columns_);
  auto* columnsRow = new QHBoxLayout;
  columnsRow->addWidget(columnsLabel_);
  columnsRow->addWidget(columns_);
  columnsRow->addStretch(1);

  ok_ = new QPushButton(this);
  ok_->setObjectName(QStringLiteral("ok"));
  // As the default button, OK is the one Enter presses.
  ok_->setDefault(true);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("cancel"));
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(columnsRow);
  layout->addLayout(buttons);
  Relabel();
}

int CSetupbarDlg::Columns() const { return columns_->value(); }

// Each visible text is also set as the accessible name, so screen readers follow the language; the
// box texts come from CPaletteDlg::ButtonText.
void CSetupbarDlg::Relabel() {
  const QString title = tr("Configura barra servizi");
  setWindowTitle(title);
  setAccessibleName(title);
  for (int b = 0; b < 5; ++b) {
    QCheckBox* box = boxes_[static_cast<size_t>(b)];
    const QString text = CPaletteDlg::ButtonText(b);
    box->setText(text);
    box->setAccessibleName(text);
    box->setAccessibleDescription(tr("Mostra il pulsante nella barra servizi"));
    pictures_[static_cast<size_t>(b)]->setAccessibleName(text);
  }
  columnsLabel_->setText(tr("Numero di colonne della barra:"));
  columns_->setAccessibleName(tr("Numero di colonne della barra:"));
  columns_->setAccessibleDescription(tr("Da 1 a 6 pulsanti per riga"));
  ok_->setText(tr("OK"));
  ok_->setAccessibleName(tr("OK"));
  cancel_->setText(tr("Annulla"));
  cancel_->setAccessibleName(tr("Annulla"));
}

void CSetupbarDlg::changeEvent(QEvent* event) {
  // On a language change Relabel runs first, then the base handler.
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

}  // namespace zy
