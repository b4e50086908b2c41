// CDalmoDlg, the phone window: a desk telephone with the PBX's 12-line
// display, a keypad, the call keys, function keys with lamps and the
// "&Visualizza" menu. It holds no telephony of its own: it is the view of a
// headless Phone (phone/Phone.h), which takes the link's events, drives the
// audio side, sends the keys and keeps the link alive; the window shows what
// the phone tells it and hands it the user's clicks and typing.
//
// Three layouts, chosen from the edition flags of the login reply: basic
// (keypad and call keys), Pro (everything, with "Uc") and hotel (everything
// but "Uc").
//
// The window is also the program's main window: it runs the phone's 5 s
// keep-alive timer and, with the call handler's database active, the
// heartbeat poll (timer 3), steps aside on a lost link (minimised and disabled while
// the user is asked and the phone rebuilds the session on its worker; the
// window thread stays free meanwhile), dials the numbers handed to
// the program, and keeps its place in the "Phone window" record. While it
// exists, characters typed anywhere in the program reach the PBX: with a
// cursor on the display as text-entry keys, otherwise digits as dialled
// digits; not while a modal dialog is open or a text field has the focus.
//
// Threading: window thread only.
#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "accounting/ChargeInfo.h"
#include "app/PhoneWindow.h"
#include "app/PhoneWindowMenus.h"
#include "app/TrayIcon.h"
#include "base/gui/BusyCursor.h"
#include "hotel/gui/RoomMenuRunner.h"
#include "messaging/SmsInfo.h"
#include "messaging/gui/PmsgsDlg.h"
#include "phone/PanelMenu.h"
#include "phone/PhoneControls.h"
#include "phone/PhoneKeys.h"
#include "phone/PhoneMenus.h"
#include "phone/PhoneStream.h"
#include "phone/PhoneView.h"
#include "phone/gui/CallTimerWidget.h"
#include "phone/gui/Display.h"

class QMenu;

namespace zy {

class DirectoryPanel;
enum class DirectoryKind;
class CPcalsDlg;
class CPkeysDlg;
class CPqueueDlg;
class CPmcalDlg;
class CPaletteDlg;
class MissedCalls;

namespace ui {
class AudioStatusLine;
class CPhoneButton;
class PhoneFace;
}  // namespace ui

class CDalmoDlg : public QWidget, public PhoneWindow, private PhoneView, private SmsRunSink {
  Q_DECLARE_TR_FUNCTIONS(CDalmoDlg)

 public:
  static constexpr int kKeepAliveMs = Phone::kKeepAliveMs;
  // A press this close to the top edge drags the window.
  static constexpr int kDragBandPixels = 30;
  // Where the window goes without a "Phone window" record.
  static constexpr int kDefaultLeft = 15;
  static constexpr int kDefaultTop = 11;

  // Creates and initialises the window: the layout of the edition, its
  // place, the link's event handlers, key 'p' (the PBX rewrites display and
  // lamps) and the keep-alive timer. Show it afterwards.
  explicit CDalmoDlg(const PhoneWindowContext& context);
  ~CDalmoDlg() override;

  // PhoneWindow.
  QWidget* Widget() override { return this; }
  bool CanDial() const override { return true; }
  void Dial(const std::string& number, DialOrigin origin) override;
  uint8_t PhoneStatus() const override { return phone_.PhoneStatus(); }

  PhoneLayout Layout() const { return phone_.Layout(); }
  Phone& PhoneCore() { return phone_; }
  CDisplay& Display() { return display_; }
  // The button of a control id; null when the layout has none.
  ui::CPhoneButton* Button(int id) const;
  std::vector<ui::CPhoneButton*> Buttons() const;
  // The text of the mode button ("Modo 1" until the PBX names the mode).
  QString ModeText() const;

  // A modal dialog of the program is open: typing does not reach the PBX.
  bool ModalDialogOpen() const;
  // The phone window control a function shortcut (command 0-16) clicks;
  // 0 for other commands.
  static int ShortcutControl(uint16_t command);
  // Set while the program's own modal dialogs run (the dial dialog and the
  // others opened here); other parts read it.
  std::atomic<bool>& ModalFlag() { return modalOpen_; }
  // What the room and extension menus of the keys panel act through (its
  // `refill` keeps the key list's lamps and labels); nothing without the
  // room event list or the charge views.
  std::optional<RoomMenuServices> RoomServices(std::function<void()> refill);
  // The keys panel's selection as the room and extension menus see it: each
  // key's extension-key mark, the extension it watches and its lamp; and the
  // station's context (operator, hotel view, the charge assignment right
  // from bit 31 of the own parameter 273, the edition).
  struct RoomMenuRequest {
    std::vector<RoomMenuKey> selection;
    RoomMenuContext context;
  };
  RoomMenuRequest RoomMenuFor(const std::vector<uint16_t>& keys);
  // The keys panel's right click or menu key: the room or extension menu of
  // the keys at `globalPos`, run through RoomServices with the panel's
  // refill. Nothing for a station that is no operator.
  void OpenRoomMenu(const std::vector<uint16_t>& keys, QPoint globalPos);
  // A lost link is being handled.
  bool Reconnecting() const { return phone_.Reconnecting(); }

  // The menu of a function button (ND, mode, ID, "Uc") or of "&Visualizza",
  // built as it would open now (the parameters read from the PBX); choosing
  // an item acts at once. Nothing for other ids.
  std::unique_ptr<QMenu> BuildMenu(int controlId);

  // The tray icon and the call timer.
  TrayIcon& Tray() { return *tray_; }
  ui::CallTimerWidget& CallTimer() { return callTimer_; }

  // Closes without asking (a failed reconnection, tests).
  void CloseNow();

  // The directory panels: shows a hidden one (making it on first use; not
  // when the route and line lists cannot be loaded, which says message 311
  // and lets the next try load them again) or hides a visible one.
  void TogglePanel(DirectoryKind kind);
  // The panel of a directory; null until it has been made.
  DirectoryPanel* Panel(DirectoryKind kind) const;
  bool PanelVisible(ViewCommand command) const;
  // The keys panel; null without keys.
  CPkeysDlg* KeysPanel() const { return pkeys_.get(); }
  // "&Tasti programmabili": shows or hides the keys panel; message 269
  // when the keys could not be loaded.
  void ToggleKeysPanel();
  // The queue panel; null without a queue. "&Coda chiamate" shows or hides
  // it.
  CPqueueDlg* QueuePanel() const { return pqueue_.get(); }
  void ToggleQueuePanel();
  // The messages panel (control 1058 and any shortcut open it through
  // here): loaded with the wait cursor, 311 when the load fails. False when
  // it did not open.
  bool OpenMessages();
  // What the messages panel's "Invia nuovo..." acts through (the send
  // dialog's owner sets it).
  void SetMessageSendHooks(MsgSendHooks hooks) { msgSendHooks_ = std::move(hooks); }
  // The service bar, made hidden with the window in the Pro and hotel
  // layouts; null in the basic one.
  CPaletteDlg* ServiceBar() const { return pbar_.get(); }
  // "&Barra servizi": shows or hides the service bar.
  void ToggleServiceBar();
  // "&Gestione gruppi": the groups built from the PBX (message 311 when a
  // read goes unanswered) and the groups panel, with the modal flag raised.
  void OpenGroups();
  // The call list panel and the missed-call panel; null when the program
  // has none (no list; no call handler).
  CPcalsDlg* CallsPanel() const { return calls_.get(); }
  CPmcalDlg* MissedPanel() const { return mcal_.get(); }
  // Shows the missed-call panel (only while the missed-call manager is
  // active) or hides it.
  void ToggleMissedCalls();
  // Timer 3: the call handler's heartbeat, running while its database is
  // active (10 s at first, then as each poll asks).
  QTimer& HeartbeatTimer() { return heartbeat_; }
  // One tick of timer 3: the read goes to the database thread, the step
  // and the new period come back to the window thread.
  void PollHeartbeat();
  // A poll has been asked and its step has not come back yet (a tick
  // meanwhile is skipped).
  bool HeartbeatPolling() const { return heartbeatPending_; }

  // The SMS run and its timer 2 (every 5 s while a run is on; the run
  // starts and stops it). The attempt's end comes from the display stream.
  CSmsInfo& SmsRun() { return sms_; }
  QTimer& SmsTimer() { return smsTimer_; }
  // What the messages panel's "Invia nuovo..." acts through: the run's
  // state, its cancelling, and the send dialog.
  MsgSendHooks SmsSendHooks();
  // The send dialog over `parent`.
  void OpenSendDialog(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFace();
  void Relabel();
  void PlaceWindow();

  // PhoneView.
  void ShowLine(const DisplayLine& line) override { display_.SetLine(line); }
  void ShowCursor(uint8_t command, uint8_t position) override;
  void ShowLamp(PhoneLamp lamp, bool on) override;
  void EnableFunctions(const EnableButtonsAction& states) override;
  void ShowMode(int mode, const std::string& name) override;
  void AttractAttention() override;
  void RingStarted(RingSound) override {
    if (tray_) tray_->RingStarted();
  }
  void RingStopped() override {
    if (tray_) tray_->RingStopped();
  }
  void StatusChanged(uint8_t status) override {
    if (tray_) tray_->StatusChanged(status);
  }
  void MediaCommand(uint16_t command) override { callTimer_.MediaCommand(command); }
  void ShowMessage(int stringId) override;
  void ShowText(const std::string& text) override;
  Language MessageLanguage() const override;
  void LinkLost() override;
  bool AskRetry(int stringId, int64_t code) override;
  void LinkRestored() override;
  void PhoneEnded() override { CloseNow(); }
  void ShowAudioStatus(int stringId) override;
  void ShowKeyLamp(int key, int state) override;
  void ShowKeyLabel(uint16_t keyIndex, const std::optional<std::string>& label) override;
  void QueueChanged(const QueueEvent& event) override;
  void BusyChanged(bool busy) override { sms_.PhoneBusy(busy); }
  void PhoneIdle() override { sms_.PhoneIdle(); }

  // SmsRunSink: timer 2, the SMS frame, the end of a run.
  void SmsTimer(bool on) override;
  bool SendSms(std::string_view number, std::string_view text) override;
  void RunFinished(const std::string& reportPath, bool reportWritten) override;

  void OnButton(int id);
  void OpenMenu(int controlId);
  void OpenDialDialog();
  void OpenPreferences();
  void OpenAbout();
  // "C&onfigurazione tastiera": the keyboard configuration, modal.
  void OpenKeyboardConfig();
  // The command of a key press that is an active shortcut here (the phone
  // window or one of its panels; a text field's own editing keys excepted).
  std::optional<uint16_t> ShortcutCommand(QObject* watched, const QKeyEvent& key) const;
  void RunShortcutCommand(uint16_t command);
  void OnViewCommand(ViewCommand command);
  // "Per interno" and "Per codice": the option check (message 323), the
  // selection, the panel; the modal flag raised throughout.
  void OpenCharges(ChargeMode mode);
  // "&Stato camere": the option check (message 323), the rooms chosen, the
  // room status panel, and the charge panel over charge records that a
  // clearing query brought; the modal flag raised throughout.
  void OpenRoomStatus();
  // Runs a modal dialog of the program with the modal flag set.
  int RunModal(class QDialog& dialog);

  bool AskClose();
  void SaveWindowRecords();
  // Shows a directory panel, making it first; null when it cannot be made.
  DirectoryPanel* ShowPanel(DirectoryKind kind);
  // The panels that were visible when the phone last closed.
  void RestorePanels();
  void ToggleCallList();
  // The missed-call panel, hidden, with its group table; and the own
  // extension as its claims write it.
  void CreateMissedPanel();
  void UpdateMissedOwner();

  // A copy: the program's context is a value of its start routine.
  PhoneWindowContext context_;
  Phone phone_;
  std::unique_ptr<ui::PhoneFace> face_;
  CDisplay display_;
  ui::CallTimerWidget callTimer_;
  std::map<int, std::unique_ptr<ui::CPhoneButton>> buttons_;
  ui::AudioStatusLine* audioStatus_ = nullptr;  // child: the sound device's status
  PhoneWindowMenus menus_;
  QTimer keepAlive_;
  QTimer heartbeat_;
  QTimer smsTimer_;  // timer 2
  SystemSmsClock smsClock_;
  CSmsInfo sms_{smsClock_, *this};
  bool heartbeatPending_ = false;
  std::atomic<bool> modalOpen_{false};
  bool closeConfirmed_ = false;
  QString modeText_;
  // The busy cursor while the phone reconnects.
  std::optional<ui::BusyCursor> busy_;
  // Dragging by the top band without the window system's help.
  std::optional<QPoint> dragOffset_;
  std::unique_ptr<DirectoryPanel> ppdir_;
  std::unique_ptr<DirectoryPanel> ppdip_;
  // The call list panel, created hidden with the window (when there is a
  // list); button 1059 shows and hides it.
  std::unique_ptr<CPcalsDlg> calls_;
  // The keys panel, created hidden with the window (when there are keys).
  std::unique_ptr<CPkeysDlg> pkeys_;
  // The queue panel, created hidden with the window (when there is a queue);
  // each queue change shows it.
  std::unique_ptr<CPqueueDlg> pqueue_;
  MsgSendHooks msgSendHooks_;
  // Whether the call list panel was open when the link was lost.
  bool callsOpenAtLoss_ = false;
  // The missed calls of the own groups and their panel, created hidden with
  // the window when there is a call handler (the menu offers it only while
  // the manager is active).
  std::unique_ptr<MissedCalls> missed_;
  std::unique_ptr<CPmcalDlg> mcal_;
  // The service bar (Pro and hotel layouts).
  std::unique_ptr<CPaletteDlg> pbar_;
  std::unique_ptr<TrayIcon> tray_;  // last: it watches the window
};

}  // namespace zy
