/*
 * Keeps one Side per direction, holding the label, the list, the device name in use when the
 * dialog opened and the name the user picked. A timer polls the audio system's list-change
 * counter, and when the counter moves, Fill rebuilds both lists and reselects the picked name by
 * its bytes. The filling_ flag keeps those rebuilds from counting as user choices. Relabel sets
 * every text and refills the lists, so the constructor calls it only after both names are set.
 * accept turns names into ids only at that moment, checks the playback format, then writes the
 * settings and the caller's ids.
 */
#include "media/gui/SpeakersDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "platform/qt/QtText.h"

namespace zy {
namespace {

// Names are kept as raw bytes, so findData and Describe match the exact bytes, not decoded text.
constexpr int kNameRole = Qt::UserRole + 1;  // the device's name, Windows-1252; empty: default

QByteArray Bytes(const std::string& s) {
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

CSpeakersDlg::CSpeakersDlg(AudioSystem& devices, SettingsStore& store, AudioDeviceIds& ids,
                           QWidget* parent)
    : QDialog(parent), devices_(devices), store_(store), ids_(ids) {
  setObjectName(QStringLiteral("CSpeakersDlg"));
  for (Side* side : {&capture_, &playback_}) {
    side->label = new QLabel(this);
    side->list = new QComboBox(this);
    side->label->setBuddy(side->list);
    // What the user chose; a refresh that moves the list does not count.
    connect(side->list, &QComboBox::currentIndexChanged, this, [this, side] {
      // The signals that clear and setCurrentIndex emit inside Fill are ignored through filling_,
      // so selected changes only on a user pick.
      if (filling_ || side->list->currentIndex() < 0) return;
      const QByteArray name = side->list->currentData(kNameRole).toByteArray();
      side->selected.assign(name.constData(), static_cast<size_t>(name.size()));
    });
  }
  capture_.list->setObjectName(QStringLiteral("captureList"));
  playback_.list->setObjectName(QStringLiteral("playbackList"));

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &CSpeakersDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* form = new QFormLayout;
  form->addRow(capture_.label, capture_.list);
  form->addRow(playback_.label, playback_.list);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  // The devices in use as the dialog opens, by name: what OK compares with.
  auto inUse = [&](AudioDirection direction, int id) {
    // A stored id whose name cannot be read counts as the default, the empty name.
    if (id == kDefaultAudioDevice) return std::string();
    return devices_.DeviceName(direction, id).value_or(std::string());
  };
  // The counter is taken before the first fill, so a poll rebuilds the lists only if the system
  // list changes after this point.
  listVersion_ = devices_.ListChanges();
  capture_.inUse = capture_.selected = inUse(AudioDirection::kCapture, ids_.captureDevice);
  playback_.inUse = playback_.selected = inUse(AudioDirection::kPlayback, ids_.playbackDevice);
  // Relabel also does the first Fill of both lists.
  Relabel();

  poll_.setInterval(kListPollMs);
  connect(&poll_, &QTimer::timeout, this, &CSpeakersDlg::RefreshLists);
  poll_.start();
}

void CSpeakersDlg::Fill(Side& side) {
  // The selection stays on the chosen device, by name; while that device is
  // not there the list shows the default, and the choice comes back with it.
  filling_ = true;
  side.list->clear();

  // A negative id means there is no known default device, and the first entry then reads plain
  // "Predefinito".
  const int defaultId = devices_.DefaultDevice(side.direction);
  const auto defaultName = defaultId >= 0 ? devices_.DeviceName(side.direction, defaultId)
                                          : std::optional<std::string>();
  const QString defaultText =
      defaultName ? tr("Predefinito (%1)").arg(FromCp1252(*defaultName)) : tr("Predefinito");
  auto add = [&](const QString& text, int id, const std::string& name) {
    // The default entry has the empty name, so it is the one marked in use when the default was in
    // use.
    const bool used = name == side.inUse;
    side.list->addItem(used ? tr("%1 - in uso").arg(text) : text, id);
    side.list->setItemData(side.list->count() - 1, Bytes(name), kNameRole);
  };
  add(defaultText, kDefaultAudioDevice, std::string());
  const int n = devices_.DeviceCount(side.direction);
  for (int id = 0; id < n; ++id) {
    const auto name = devices_.DeviceName(side.direction, id);
    // Devices without a name are skipped, which also keeps them from matching the default's empty
    // name.
    if (!name || name->empty()) continue;
    add(FromCp1252(*name), id, *name);
  }
  // Example: while the selected headset is unplugged, findData gives -1, index 0 (the default) is
  // shown and selected still holds the headset's name. The refresh that brings the headset back
  // selects it again.
  const int at = side.list->findData(Bytes(side.selected), kNameRole);
  side.list->setCurrentIndex(at >= 0 ? at : 0);
  filling_ = false;
  Describe(side);
}

void CSpeakersDlg::Describe(Side& side) {
  // Stays "Predefinito" when the device in use is no longer in the list.
  QString used = tr("Predefinito");
  for (int i = 0; i < side.list->count(); ++i) {
    if (side.list->itemData(i, kNameRole).toByteArray() == Bytes(side.inUse)) {
      used = side.list->itemText(i);
      break;
    }
  }
  const bool capture = side.direction == AudioDirection::kCapture;
  side.list->setAccessibleName(capture ? tr("Dispositivo di registrazione")
                                       : tr("Dispositivo di riproduzione"));
  side.list->setAccessibleDescription((capture ? tr("Il microfono delle telefonate. In uso: %1")
                                               : tr("L'altoparlante delle telefonate. In uso: %1"))
                                          .arg(used));
}

void CSpeakersDlg::RefreshLists() {
  // Asking for the count lets a system whose server has come back connect.
  (void)devices_.DeviceCount(AudioDirection::kPlayback);
  const uint64_t version = devices_.ListChanges();
  if (version == listVersion_) return;
  listVersion_ = version;
  Fill(capture_);
  Fill(playback_);
}

void CSpeakersDlg::accept() {
  const std::string captureName = capture_.selected;
  const std::string playbackName = playback_.selected;
  const bool captureChanged = captureName != capture_.inUse;
  const bool playbackChanged = playbackName != playback_.inUse;
  // Nothing chosen anew: nothing stored, the routing stays as it is.
  if (!captureChanged && !playbackChanged) {
    poll_.stop();
    QDialog::accept();
    return;
  }
  // Looked up now: the list may have changed since it was shown.
  auto idOf = [&](AudioDirection direction, const std::string& name) {
    return name.empty() ? kDefaultAudioDevice : ResolveAudioDevice(devices_, direction, name);
  };
  const int playbackId = idOf(AudioDirection::kPlayback, playbackName);
  // A named device that no longer resolves comes back as kDefaultAudioDevice and gets the same
  // error as a refused format. The dialog stays open with the poll still running.
  if ((!playbackName.empty() && playbackId == kDefaultAudioDevice) ||
      !devices_.QueryFormat(AudioDirection::kPlayback, playbackId)) {
    ui::ShowError(this, ui::UiLanguage::Instance().Text(kStrPlaybackFormatRefused));
    return;
  }
  const Language language = ui::UiLanguage::Instance().Current();
  // A failed write is reported but does not stop the id update, the other setting or the dialog
  // closing.
  auto store = [&](std::string_view setting, AudioDirection direction, const std::string& name,
                   int& id) {
    id = idOf(direction, name);
    const SettingsWriteResult w = WriteSetting(store_, setting, name);
    if (!w.ok()) ui::ShowErrorCp1252(this, SettingsWriteText(w, language));
  };
  if (playbackChanged)
    store(kSettingOutputDevice, AudioDirection::kPlayback, playbackName, ids_.playbackDevice);
  if (captureChanged)
    store(kSettingInputDevice, AudioDirection::kCapture, captureName, ids_.captureDevice);
  poll_.stop();
  QDialog::accept();
}

void CSpeakersDlg::changeEvent(QEvent* event) {
  // Relabel refills the lists too, because their item texts are translated.
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

void CSpeakersDlg::Relabel() {
  setWindowTitle(tr("Imposta i dispositivi audio"));
  capture_.label->setText(tr("Dispositivo di registrazione"));
  playback_.label->setText(tr("Dispositivo di riproduzione"));
  ok_->setText(tr("OK"));
  ok_->setAccessibleName(tr("OK"));
  ok_->setAccessibleDescription(tr("Usa i dispositivi scelti dalla prossima telefonata"));
  cancel_->setText(tr("Annulla"));
  cancel_->setAccessibleName(tr("Annulla"));
  cancel_->setAccessibleDescription(tr("Chiude senza cambiare i dispositivi"));
  setAccessibleName(windowTitle());
  setAccessibleDescription(tr("Il microfono e l'altoparlante usati per le telefonate"));
  // The item texts ("Predefinito", "in uso") are in the language too.
  Fill(capture_);
  Fill(playback_);
}

bool ShowSpeakersDialog(QWidget* parent, AudioSystem& devices, SettingsStore& store,
                        AudioDeviceIds& ids) {
  // The dialog lives on the stack, so its timer and widgets end when exec returns.
  CSpeakersDlg dlg(devices, store, ids, parent);
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace zy
