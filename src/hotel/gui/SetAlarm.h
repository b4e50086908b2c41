// CSetAlarm, the wake-up alarm dialog: "Impostazione sveglia per " and the
// labels of the extensions, the boxes "Sveglia temporanea" (one-shot alarm)
// and "Sveglia ricorrente" (daily alarm), each with an editable time box
// offering the eleven times from 06.00 to 11.00.
//
// Load reads the extensions' alarms before the dialog opens; an unanswered
// read shows "Errore di comunicazione con il sistema..." and the dialog
// must not open (an alarm not seen is never shown, nor then deleted, as
// none). A time box is read as a time when it loses the focus, on Enter and
// on OK. OK with a ticked alarm without a time is refused: the dialog stays
// open and the empty box takes the focus. Otherwise OK writes each ticked
// alarm, deletes each unticked one for every extension and closes.
//
// OpenAlarmDialog is what the room menu and the group panel call: it raises
// the window's modal flag around the dialog.
//
// Threading: window thread. Load and OK block while their link requests
// run.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "hotel/WakeAlarm.h"
#include "model/ExtInfo.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace zy {

class LinkClient;

class CSetAlarm : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CSetAlarm)

 public:
  // `extensions`: the extensions in list order (their labels make the
  // title).
  CSetAlarm(LinkClient& link, std::vector<CExtEntry> extensions, QWidget* parent = nullptr);
  ~CSetAlarm() override;

  // Reads the alarms and fills the boxes. False when a read went
  // unanswered (message shown); the dialog is then not to be shown.
  [[nodiscard]] bool Load();

  // The alarm times as the dialog holds them now.
  const std::array<AlarmSlot, 2>& Slots() const { return slots_; }
  QString Title() const { return windowTitle(); }
  QCheckBox* Box(AlarmKind kind) const { return checks_[kind]; }
  QComboBox* TimeBox(AlarmKind kind) const { return combos_[kind]; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  // Reads a time box's text as its alarm's time and shows it formatted.
  void TakeTimeBox(AlarmKind kind);

  // OK: refused (focus on the empty box) or the sends, then closed.
  void accept() override;

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Retranslate();
  void ShowSlots();

  LinkClient& link_;
  std::vector<CExtEntry> extensions_;
  AlarmOpening opening_;
  std::array<AlarmSlot, 2> slots_{};
  std::array<QCheckBox*, 2> checks_{};
  std::array<QComboBox*, 2> combos_{};
  std::array<QLabel*, 2> labels_{};
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The dialog for the extensions `ids` (unknown ids left out), with
// `modalOpen` raised while it runs. True when OK sent the alarms.
bool OpenAlarmDialog(LinkClient& link, const CExtInfo& extensions, std::span<const uint16_t> ids,
                     std::atomic<bool>& modalOpen, QWidget* parent);

}  // namespace zy
