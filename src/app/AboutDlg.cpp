/*
 * Builds the modal about box: a 64-pixel copy of the program's icon beside a column holding the
 * edition's name, in a larger bold font, and the version text, with one OK button that accepts.
 * Relabel sets every text, once at construction and again on each language change, so an open box
 * follows a switch of the interface language.
 */
#include "app/AboutDlg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QVBoxLayout>
#include <memory>

#include "base/gui/Language.h"
#include "phone/AppStart.h"

namespace zy {

QIcon PhoneIcon() {
  // The same picture the desktop shows for the program: one source file, built
  // in here and installed into the icon theme.
  return QIcon(QStringLiteral(":/icons/zyphone.png"));
}

CAboutDlg::CAboutDlg(int titleId, QWidget* parent) : QDialog(parent), titleId_(titleId) {
  setObjectName(QStringLiteral("CAboutDlg"));
  setModal(true);
  // The pixmap is asked for at the window's device pixel ratio so the 64×64 picture stays sharp on
  // high-density screens.
  picture_.setPixmap(PhoneIcon().pixmap(QSize(64, 64), devicePixelRatioF()));
  QFont big = edition_.font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  edition_.setFont(big);
  edition_.setObjectName(QStringLiteral("edition"));
  version_.setObjectName(QStringLiteral("version"));
  ok_.setDefault(true);
  buttons_.addButton(&ok_, QDialogButtonBox::AcceptRole);
  QObject::connect(&buttons_, &QDialogButtonBox::accepted, this, [this] { accept(); });

  // Each layout is held by a unique_ptr until its parent layout or the dialog takes it with
  // release(), so none is left without an owner.
  auto texts = std::make_unique<QVBoxLayout>();
  texts->addWidget(&edition_);
  texts->addWidget(&version_);
  texts->addStretch();
  auto row = std::make_unique<QHBoxLayout>();
  row->addWidget(&picture_, 0, Qt::AlignTop);
  row->addSpacing(12);
  row->addLayout(texts.release(), 1);
  auto layout = std::make_unique<QVBoxLayout>();
  layout->addLayout(row.release());
  layout->addWidget(&buttons_);
  // With a fixed-size constraint the dialog takes its layout's size hint and cannot be resized; a
  // relabel resizes it to the new texts.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setLayout(layout.release());
  Relabel();
}

void CAboutDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

void CAboutDlg::Relabel() {
  const ui::UiLanguage& lang = ui::UiLanguage::Instance();
  // The trimmed title text is used twice, for the window title and for the bold label.
  const QString edition = lang.Text(titleId_).trimmed();
  setWindowTitle(tr("Informazioni su %1").arg(edition));
  edition_.setText(edition);
  version_.setText(lang.Text(kStrVersionLabel) + u' ' + lang.Text(kStrVersion));
  ok_.setText(tr("OK"));
}

}  // namespace zy
