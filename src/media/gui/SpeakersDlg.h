// CSpeakersDlg, "Imposta i dispositivi audio": the capture and playback
// devices the phone uses, chosen from two lists of product names.
//
// Each list starts with the default device, shown as such with the device
// it stands for now ("Predefinito (USB headset ...)"), followed by the
// devices of its kind the system offers now, in device order (a device
// whose name cannot be read is left out). The lists are read when the
// dialog opens and again whenever the system's device list changes while
// it is open (a headset plugged in or out, the sound server back); the
// selection stays on the same device by name (while a chosen device is
// away the list shows the default, and the choice returns with the
// device; only the user's own choice counts as a change). Each list starts on the
// device in use: the stored device when it is there, else the default.
// The device in use is marked "- in uso" in its list, and the accessible
// description of each list names it.
//
// OK with both lists where they started stores nothing and changes
// nothing. Otherwise it asks the chosen playback device whether it takes
// 8 kHz, 16-bit, mono: if not, message 333 and the dialog stays open with
// nothing changed; if so, each list that was changed becomes current and is
// stored ("Output device", "Input device"): a device by its name, the
// default as an empty setting. Cancel changes nothing. The audio engine
// uses the new devices from its next start.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <string>

#include "base/SettingsStore.h"
#include "media/AudioDevice.h"
#include "media/DeviceSettings.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace zy {

class CSpeakersDlg : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CSpeakersDlg)

 public:
  // How often the device list is looked at while the dialog is open.
  static constexpr int kListPollMs = 500;

  // `ids` are the current devices; OK updates them.
  CSpeakersDlg(AudioSystem& devices, SettingsStore& store, AudioDeviceIds& ids,
               QWidget* parent = nullptr);

  void accept() override;

  QComboBox* CaptureList() const { return capture_.list; }
  QComboBox* PlaybackList() const { return playback_.list; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  // Reads the device lists again when the system's list has changed since
  // they were read (the timer does this while the dialog is open).
  void RefreshLists();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  struct Side {
    explicit Side(AudioDirection d) : direction(d) {}
    AudioDirection direction;
    QLabel* label = nullptr;
    QComboBox* list = nullptr;
    std::string inUse;     // the device in use when the dialog opened; empty: the default
    std::string selected;  // the device chosen in the list (Windows-1252); empty: the default
  };
  void Fill(Side& side);
  void Relabel();
  void Describe(Side& side);

  AudioSystem& devices_;
  SettingsStore& store_;
  AudioDeviceIds& ids_;
  Side capture_{AudioDirection::kCapture};
  Side playback_{AudioDirection::kPlayback};
  QPushButton* ok_;
  QPushButton* cancel_;
  QTimer poll_;
  uint64_t listVersion_ = 0;
  bool filling_ = false;  // the lists are being rebuilt
};

// Shows the dialog modally ("Cornetta..." of the login dialog). True when
// it was closed with OK.
bool ShowSpeakersDialog(QWidget* parent, AudioSystem& devices, SettingsStore& store,
                        AudioDeviceIds& ids);

}  // namespace zy
