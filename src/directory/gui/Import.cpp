/*
 * Builds the import dialog and keeps its widgets consistent with an ImportOptions value. Options
 * reads the widgets into such a value and ApplyOptions writes the dependent state back. A change
 * of separator or header box calls Refill, which splits the first line again with FieldLabels,
 * refills the four mapping lists and lets PresetMapping choose their selections. Toggling the
 * update choice or automatic numbering passes the options through SetOverwrite or SetAutoNumber
 * before applying them. Relabel sets every visible and accessible text, both at construction and
 * on a language change; accept validates with CheckImportOptions.
 */
#include "directory/gui/Import.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {
// Index 0 is the comma and index 1 the semicolon, matching the order of the separator list's
// items.
constexpr char kSeparators[] = {',', ';'};
}  // namespace

CImport::CImport(std::string firstLine, DirectoryKind kind, QWidget* parent)
    : QDialog(parent), firstLine_(std::move(firstLine)), kind_(kind) {
  setObjectName(QStringLiteral("CImport"));
  setModal(true);

  separatorLabel_ = new QLabel(this);
  separator_ = new QComboBox(this);
  separator_->setObjectName(QStringLiteral("separator"));
  // The two items start empty so that Relabel can set their texts with setItemText, which needs
  // the items to exist.
  separator_->addItems({QString(), QString()});
  separatorLabel_->setBuddy(separator_);
  header_ = new QCheckBox(this);
  header_->setObjectName(QStringLiteral("header"));

  mode_ = new QGroupBox(this);
  overwrite_ = new QRadioButton(mode_);
  overwrite_->setObjectName(QStringLiteral("overwrite"));
  update_ = new QRadioButton(mode_);
  update_->setObjectName(QStringLiteral("update"));
  auto* modeLayout = new QVBoxLayout(mode_);
  modeLayout->addWidget(overwrite_);
  modeLayout->addWidget(update_);
  autoNumber_ = new QCheckBox(this);
  autoNumber_->setObjectName(QStringLiteral("autoNumber"));

  mapping_ = new QGroupBox(this);
  auto* mapLayout = new QGridLayout(mapping_);
  // The object names follow the Field enum order: short number, name, phone number, area.
  const char* names[] = {"shortField", "nameField", "numberField", "areaField"};
  for (int i = 0; i < 4; ++i) {
    listLabels_[i] = new QLabel(mapping_);
    lists_[i] = new QComboBox(mapping_);
    lists_[i]->setObjectName(QLatin1String(names[i]));
    listLabels_[i]->setBuddy(lists_[i]);
    mapLayout->addWidget(listLabels_[i], i, 0);
    mapLayout->addWidget(lists_[i], i, 1);
  }
  mapLayout->setColumnStretch(1, 1);

  auto* buttons = new QDialogButtonBox(this);
  // The button texts are filled in by Relabel.
  ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("ok"));
  cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, &CImport::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* top = new QGridLayout;
  top->addWidget(separatorLabel_, 0, 0);
  top->addWidget(separator_, 0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(header_);
  layout->addWidget(mode_);
  layout->addWidget(autoNumber_);
  layout->addWidget(mapping_);
  layout->addWidget(buttons);
  // The minimum width is 60 'x' characters in the dialog's font.
  setMinimumWidth(fontMetrics().horizontalAdvance(QString(60, u'x')));

  // Initially: ",", no header, overwrite, no automatic numbers.
  separator_->setCurrentIndex(0);
  // The defaults are set before the signal connections below, so setting them does not run the
  // handlers; the single Refill call builds the lists.
  overwrite_->setChecked(true);
  Refill();

  QObject::connect(separator_, &QComboBox::currentIndexChanged, this, [this] { Refill(); });
  QObject::connect(header_, &QCheckBox::toggled, this, [this] { Refill(); });
  // Turning update on means not overwriting. SetOverwrite may change other options, and
  // ApplyOptions shows the result.
  QObject::connect(update_, &QRadioButton::toggled, this, [this](bool on) {
    ImportOptions o = Options();
    SetOverwrite(o, !on);
    ApplyOptions(o);
  });
  QObject::connect(autoNumber_, &QCheckBox::toggled, this, [this](bool on) {
    ImportOptions o = Options();
    SetAutoNumber(o, on);
    ApplyOptions(o);
  });
  Relabel();
}

ImportOptions CImport::Options() const {
  ImportOptions o;
  const int s = separator_->currentIndex();
  // Any index other than 1, including -1 for no selection, gives the comma.
  o.separator = kSeparators[s == 1 ? 1 : 0];
  o.header = header_->isChecked();
  o.overwrite = overwrite_->isChecked();
  o.autoNumber = autoNumber_->isChecked();
  // currentIndex is -1 while a list is empty or has nothing selected, and that -1 goes into the
  // options unchanged.
  o.shortField = lists_[0]->currentIndex();
  o.nameField = lists_[1]->currentIndex();
  o.numberField = lists_[2]->currentIndex();
  o.areaField = lists_[3]->currentIndex();
  return o;
}

void CImport::ApplyOptions(const ImportOptions& o) {
  // The blocker stops setChecked from re-entering the autoNumber toggled handler, which would call
  // ApplyOptions again.
  const QSignalBlocker a(autoNumber_);
  autoNumber_->setChecked(o.autoNumber);
  // Automatic numbering can be changed only while overwriting.
  autoNumber_->setEnabled(o.overwrite);
  const int fields[] = {o.shortField, o.nameField, o.numberField, o.areaField};
  for (int i = 0; i < 4; ++i) {
    // An index past the list clears the selection; for example, field 5 with three labels becomes
    // -1.
    lists_[i]->setCurrentIndex(fields[i] < lists_[i]->count() ? fields[i] : -1);
  }
  // With automatic numbering on, the short-number field is not chosen by hand.
  lists_[0]->setEnabled(!o.autoNumber);
}

void CImport::Refill() {
  // The options are read before the lists are cleared, so the separator and header box are
  // current. PresetMapping then receives them together with the new label count.
  ImportOptions o = Options();
  const std::vector<std::string> labels =
      FieldLabels(firstLine_, o.separator, o.header, ui::UiLanguage::Instance().Current());
  for (QComboBox* list : lists_) {
    // The list stays silent while it is cleared and refilled.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const std::string& l : labels) list->addItem(FromCp1252(l));
  }
  PresetMapping(o, static_cast<int>(labels.size()));
  ApplyOptions(o);
}

void CImport::accept() {
  // A nonzero result is a string id. Its text is shown and the dialog stays open.
  if (const int message = CheckImportOptions(Options())) {
    ui::ShowError(this, ui::UiLanguage::Instance().Text(message));
    return;
  }
  QDialog::accept();
}

void CImport::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

void CImport::Relabel() {
  setWindowTitle(tr("Importa agenda da file di testo"));
  setAccessibleName(windowTitle());
  separatorLabel_->setText(tr("Scegliere il &separatore utilizzato"));
  separator_->setItemText(0, tr("Virgola"));
  separator_->setItemText(1, tr("Punto e virgola"));
  separator_->setAccessibleName(tr("Separatore"));
  separator_->setAccessibleDescription(tr("Il carattere che separa i campi nel file"));
  header_->setText(tr("Utilizza la prima riga del file come intestazione"));
  header_->setAccessibleName(header_->text());
  header_->setAccessibleDescription(tr("La prima riga dà i nomi dei campi e non è importata"));
  mode_->setTitle(tr("Agenda"));
  overwrite_->setText(tr("Sovrascrivi agenda"));
  overwrite_->setAccessibleName(overwrite_->text());
  overwrite_->setAccessibleDescription(tr("Cancella le voci presenti prima di importare"));
  update_->setText(tr("Aggiorna agenda"));
  update_->setAccessibleName(update_->text());
  update_->setAccessibleDescription(tr("Aggiunge le voci del file a quelle presenti"));
  autoNumber_->setText(tr("Genera automaticamente un numero breve"));
  autoNumber_->setAccessibleName(autoNumber_->text());
  autoNumber_->setAccessibleDescription(
      tr("Numera le voci da 0 in poi; solo sovrascrivendo l'agenda"));
  mapping_->setTitle(
      tr("Scegliere su quali campi del file di testo mappare le seguenti informazioni"));
  // "Campo N" in the language now in use; the selections stay.
  const ImportOptions o = Options();
  // FieldLabels is run again with the same separator and header, so only the texts change and the
  // selected indexes stay. The loop stops at whichever is shorter, the list or the labels.
  const std::vector<std::string> labels =
      FieldLabels(firstLine_, o.separator, o.header, ui::UiLanguage::Instance().Current());
  for (QComboBox* list : lists_) {
    for (int i = 0; i < list->count() && i < static_cast<int>(labels.size()); ++i) {
      list->setItemText(i, FromCp1252(labels[static_cast<size_t>(i)]));
    }
  }
  const QString texts[] = {tr("Numero breve"), tr("Nome"), tr("Numero di telefono"), tr("Area")};
  for (int i = 0; i < 4; ++i) {
    listLabels_[i]->setText(texts[i]);
    lists_[i]->setAccessibleName(texts[i]);
    lists_[i]->setAccessibleDescription(tr("Il campo del file da cui prelevare: %1").arg(texts[i]));
  }
  // For a private directory, the area list gets its own description.
  if (kind_ == DirectoryKind::kPrivate) {
    lists_[3]->setAccessibleDescription(
        tr("Da scegliere anche per i numeri brevi personali, che non lo usano"));
  }
  ok_->setText(tr("OK"));
  ok_->setAccessibleName(tr("OK"));
  ok_->setAccessibleDescription(tr("Importa il file con queste scelte"));
  cancel_->setText(tr("Annulla"));
  cancel_->setAccessibleName(tr("Annulla"));
  cancel_->setAccessibleDescription(tr("Chiude senza importare"));
}

}  // namespace zy
