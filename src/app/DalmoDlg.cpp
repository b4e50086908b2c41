/*
 * The phone window: a frameless window cut to the outline of the phone, whose buttons, display and
 * status line are laid out by PhoneFace. It works in both directions with phone_: button clicks,
 * typed characters and keyboard shortcuts go to phone_, and phone_ calls back into the window to
 * set lamps, the display cursor, the mode text, link loss and restore, and messages. The window
 * owns the side panels (call list, programmable keys, queue, missed calls, service bar,
 * directories) and shows or hides them from the view menu. It saves their open state and
 * rectangles on close and reopens them at start. modalOpen_ is raised around every modal dialog so
 * that the application-wide key filter lets the keys through to that dialog.
 */
#include "app/DalmoDlg.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>
#include <array>

#include "accounting/AuxchInfo.h"
#include "accounting/ChargeData.h"
#include "accounting/gui/ChooseAcc.h"
#include "accounting/gui/ChooseExt.h"
#include "accounting/gui/PchrgDlg.h"
#include "app/AboutDlg.h"
#include "app/UiLinkEventSink.h"
#include "app/WarningDlg.h"
#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "directory/DirectoryCopy.h"
#include "directory/gui/PpdipDlg.h"
#include "directory/gui/PpdirDlg.h"
#include "history/MissedCalls.h"
#include "history/gui/PcalsDlg.h"
#include "history/gui/PmcalDlg.h"
#include "hotel/RoomGroupForm.h"
#include "hotel/RoomText.h"
#include "hotel/WifiGateway.h"
#include "hotel/WifiRequests.h"
#include "hotel/gui/PgrpDlg.h"
#include "hotel/gui/ProomDlg.h"
#include "link/DataMemCache.h"
#include "link/FrameBuilders.h"
#include "messaging/SmsList.h"
#include "messaging/gui/SendMsg.h"
#include "operator/ShortcutTable.h"
#include "operator/gui/PaccsDlg.h"
#include "operator/gui/PaletteDlg.h"
#include "operator/gui/PkeysDlg.h"
#include "operator/gui/PqueueDlg.h"
#include "operator/gui/ShortcutKeyEvent.h"
#include "phone/AppStart.h"
#include "phone/PhoneAudio.h"
#include "phone/PhoneMenus.h"
#include "phone/Session.h"
#include "phone/gui/AudioStatusLine.h"
#include "phone/gui/Dial.h"
#include "phone/gui/PhoneButton.h"
#include "phone/gui/PhoneFace.h"
#include "platform/qt/QtAppPaths.h"
#include "platform/qt/QtText.h"
#include "settings/gui/PasswordDlg.h"
#include "settings/gui/PrefDlg.h"

namespace zy {

using ui::ButtonLook;
using ui::CPhoneButton;
using ui::Glyph;

namespace {

// Keys a list takes for itself (activation and deletion of its row).
bool IsListKey(const QObject* object, int key) {
  // Return, Enter and Delete in an item view are left to the view, which uses them to activate and
  // delete rows, so they are not sent to the phone.
  return qobject_cast<const QAbstractItemView*>(object) &&
         (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Delete);
}

// Whether typing into this widget is the user's text rather than keys for
// the PBX.
bool IsTextInput(const QObject* object) {
  // Line edits, rich and plain text edits and spin boxes take typed text.
  if (qobject_cast<const QLineEdit*>(object) || qobject_cast<const QTextEdit*>(object) ||
      qobject_cast<const QPlainTextEdit*>(object) ||
      qobject_cast<const QAbstractSpinBox*>(object)) {
    return true;
  }
  // A combo box counts as text input only when it is editable; a plain drop-down takes no typed
  // characters.
  const auto* combo = qobject_cast<const QComboBox*>(object);
  return combo && combo->isEditable();
}

// The string is looked up again on each call, so texts follow the interface language that is
// current at that moment.
QString Loaded(int id) { return ui::UiLanguage::Instance().Text(id); }

}  // namespace

// ---------------------------------------------------------------------------

CDalmoDlg::CDalmoDlg(const PhoneWindowContext& context)
    : context_(context),
      phone_(PhoneParts{context_.link, context_.session, context_.sink, context_.audio}, *this),
      display_(this),
      callTimer_(this),
      menus_(phone_, this,
             {[this](QDialog& dialog) { return RunModal(dialog); },
              [this](ViewCommand command) { OnViewCommand(command); },
              [this](ViewCommand command) { return PanelVisible(command); },
              [this](ViewCommand command) {
                // The menus offer keyboard configuration only when a shortcut table exists, and
                // the call queue only when its panel was created; every other view command is
                // always offered.
                if (command == ViewCommand::KeyboardConfig) return context_.shortcuts != nullptr;
                return command != ViewCommand::CallQueue || pqueue_ != nullptr;
              }}) {
  setObjectName(QStringLiteral("CDalmoDlg"));
  setAttribute(Qt::WA_QuitOnClose, true);
  // Without a frame the window draws its own close and minimise controls, and it is dragged by its
  // top band (see mousePressEvent).
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFocusPolicy(Qt::StrongFocus);
  setWindowIcon(PhoneIcon());

  // Creation: the face of the layout, the display laid into its area.
  BuildFace();
  display_.setObjectName(QStringLiteral("display"));
  display_.Button()->setObjectName(QStringLiteral("button%1").arg(control::kDisplayArea));
  // A click on a display line presses the menu line with that digit on the phone; a double click
  // opens the dial dialog.
  display_.onLineClicked = [this](int digit) { phone_.PressMenuLine(digit); };
  display_.onDoubleClicked = [this] { OpenDialDialog(); };
  callTimer_.setGeometry(face_->CallTimer());
  callTimer_.Attach(context_.audio);

  // Initialisation: title, place, tooltips, the link's events to the phone;
  // the phone then sets the lamps and function keys, sends key 'p' and
  // starts the keep-alive.
  Relabel();
  PlaceWindow();
  // The alarm button starts disabled; RunShortcutCommand still lets the alarm shortcut run it.
  if (CPhoneButton* alarm = Button(control::kAlarm)) alarm->setEnabled(false);
  // Link events reach the phone from here on; the destructor clears this handler so that no event
  // reaches a window that is gone.
  context_.sink.SetHandler([this](LinkEvent event) { phone_.Handle(std::move(event)); });
  // An application-wide filter, so key presses in the panels as well as in the window pass through
  // eventFilter; the destructor removes it.
  qApp->installEventFilter(this);

  // A failed start only shows the connection error: the panels are still built and the keep-alive
  // timer still starts.
  if (!phone_.Start()) {
    ui::ShowErrorCp1252(nullptr,
                        ConnectionErrorText(context_.link, ui::UiLanguage::Instance().Current()));
  }
  // The keep-alive runs phone_.KeepAliveTimer every kKeepAliveMs; LinkLost and closeEvent stop it
  // and AskRetry starts it again.
  keepAlive_.setInterval(kKeepAliveMs);
  QObject::connect(&keepAlive_, &QTimer::timeout, this, [this] { phone_.KeepAliveTimer(); });
  keepAlive_.start();
  QObject::connect(&heartbeat_, &QTimer::timeout, this, [this] { PollHeartbeat(); });
  // "Invia nuovo..." of the messages panel: the SMS run's state and the
  // send dialog.
  msgSendHooks_ = SmsSendHooks();
  // The SMS timer runs only between SmsTimer(true) and SmsTimer(false); each tick tells the SMS
  // run whether the phone is busy.
  smsTimer_.setInterval(CSmsInfo::kTickMs);
  QObject::connect(&smsTimer_, &QTimer::timeout, this,
                   [this] { sms_.Tick((phone_.PhoneStatus() & kPhoneBusy) != 0); });
  // The heartbeat runs only when the call handler's database is active; its first period is
  // kHeartbeatFirstMs and PollHeartbeat sets the later ones.
  if (context_.callHandler && context_.callHandler->Active()) {
    heartbeat_.start(kHeartbeatFirstMs);
  }
  if (context_.calls) {
    // The call list panel is made hidden, with the window as its parent; the name lookup below is
    // set only when directories exist.
    calls_ = std::make_unique<CPcalsDlg>(*context_.calls, context_.link, context_.store, this);
    calls_->hide();
    if (Directories* directories = context_.directories) {
      // "Da/a" shows the system directory's name of a number.
      calls_->SetNameLookup([directories](std::string_view number) {
        return directories->system.NameByNumber(number);
      });
    }
    // A missing entry reads as 0, so the call list reopens only when the last close stored a
    // nonzero active flag.
    if (ReadWindowActive(context_.store, kPcalsWindow).value_or(0) != 0) ToggleCallList();
  }
  if (context_.keys) {
    // The hotel flag and the operator flag are read once, here; the panel keeps the values from
    // construction.
    pkeys_ = std::make_unique<CPkeysDlg>(*context_.keys, context_.link, context_.store,
                                         context_.session.flags.hotelFunctions,
                                         context_.link.State().isOperator.load(), this);
    pkeys_->hide();
    // The key list is built now only when the key labels are already loaded; a later load arrives
    // through ShowKeyLabel.
    if (context_.keys->info.IsLoaded()) pkeys_->BuildList(context_.session.model.extensions);
    pkeys_->menuRequested = [this](const std::vector<uint16_t>& keys, QPoint globalPos) {
      OpenRoomMenu(keys, globalPos);
    };
  }
  if (context_.queue) {
    // The mask length comes from the tariff state when there is one, otherwise from the stored
    // settings.
    const int maskLength =
        context_.charging ? context_.charging->MaskLength() : ReadMaskLength(context_.store);
    pqueue_ = std::make_unique<CPqueueDlg>(
        *context_.queue, context_.link, context_.store,
        context_.directories ? &context_.directories->system : nullptr, maskLength, this);
    pqueue_->hide();
  }
  CreateMissedPanel();
  // The service bar exists only in layouts with function buttons; ToggleServiceBar and
  // PanelVisible check for null.
  if (HasFunctionButtons(Layout())) {
    pbar_ = std::make_unique<CPaletteDlg>(PaletteContext{context_.link, context_.store, modalOpen_},
                                          this);
    pbar_->hide();
  }
  // The tray icon is made after the phone and is told of link loss and restore.
  tray_ = std::make_unique<TrayIcon>(phone_, *this);
  // Runs last, because it shows panels created above.
  RestorePanels();
}

// Hiding stores the panel's rectangle first. Showing needs loaded key labels; otherwise the
// message kStrKeysNotLoaded is shown and the panel stays hidden.
void CDalmoDlg::ToggleKeysPanel() {
  if (!pkeys_) return;
  if (pkeys_->isVisible()) {
    pkeys_->SaveWindowRecord();
    pkeys_->hide();
    return;
  }
  if (!context_.keys->info.IsLoaded()) {
    ShowMessage(kStrKeysNotLoaded);
    return;
  }
  pkeys_->show();
  pkeys_->raise();
  pkeys_->activateWindow();
}

// Same pattern as the keys panel, without a load condition: a hide saves the rectangle, and a show
// also raises and activates.
void CDalmoDlg::ToggleQueuePanel() {
  if (!pqueue_) return;
  if (pqueue_->isVisible()) {
    pqueue_->SaveWindowRecord();
    pqueue_->hide();
    return;
  }
  pqueue_->show();
  pqueue_->raise();
  pqueue_->activateWindow();
}

// Queue events are dropped when the window has no queue panel.
void CDalmoDlg::QueueChanged(const QueueEvent& event) {
  if (pqueue_) pqueue_->OnQueueEvent(event);
}

// Returns false without a messages store. The panel's context takes the own object id as it is
// now, the modal flag and the hooks that let the panel start a new send.
bool CDalmoDlg::OpenMessages() {
  if (!context_.messages) return false;
  MsgPanelContext panel{context_.link,
                        context_.link.State().ownId.load(),
                        &context_.session.model.extensions,
                        context_.directories ? &context_.directories->system : nullptr,
                        *context_.messages,
                        &modalOpen_,
                        msgSendHooks_};
  return OpenMessagesPanel(panel, this);
}

void CDalmoDlg::ToggleServiceBar() {
  if (!pbar_) return;
  if (pbar_->isVisible()) {
    pbar_->hide();
    return;
  }
  pbar_->show();
  pbar_->raise();
  pbar_->activateWindow();  // reachable from the keyboard at once
}

void CDalmoDlg::OpenGroups() {
  // Groups are for operators only; other users get no panel and no message.
  if (!context_.link.State().isOperator.load()) return;
  const CExtInfo& extensions = context_.session.model.extensions;
  GroupPanelContext groups{
      context_.link, extensions, modalOpen_, context_.link.State().edition.load(), {}, {}, {}, {}};
  // Charges of a group open only when both charge info and tariff state exist: a per-extension
  // charge panel for the given ids, never clearing, opened only when its Load succeeds.
  if (context_.chargeInfo && context_.charging) {
    groups.showCharges = [this, &extensions](std::span<const uint16_t> ids) {
      CPchrgDlg panel(
          {context_.link, *context_.chargeInfo, extensions, *context_.charging, context_.store},
          this);
      panel.SetSelection(ChargeMode::kPerExtension, std::vector<uint16_t>(ids.begin(), ids.end()),
                         false);
      if (panel.Load()) panel.exec();
    };
  }
  // After a group change the programmable keys panel refills its keys, when that panel exists.
  if (CPkeysDlg* keys = pkeys_.get()) groups.refill = [keys] { keys->Refill(); };
  CPgrpDlg panel(std::move(groups), this);
  // A failed load leaves the panel unopened; RunModal raises the modal flag while it runs.
  if (!panel.Load()) return;
  RunModal(panel);
}

void CDalmoDlg::ShowKeyLamp(int key, int state) {
  if (pkeys_) pkeys_->OnLamp(key, state);
}

void CDalmoDlg::ShowKeyLabel(uint16_t keyIndex, const std::optional<std::string>& label) {
  if (pkeys_) pkeys_->OnLabel(keyIndex, label);
}

// Needs the call handler's database. The missed-call rows and the panel are created even when the
// manager is inactive, but the group table is read only when it is active.
void CDalmoDlg::CreateMissedPanel() {
  if (!context_.callHandler) return;
  missed_ = std::make_unique<MissedCalls>(*context_.callHandler);
  UpdateMissedOwner();
  // The group table is read once, here; without the manager the panel is
  // never offered, so its groups are not read either.
  if (context_.session.MissedCallsActive()) {
    if (auto groups = LoadMissedGroups(context_.link, context_.link.State().ownId.load())) {
      missed_->SetGroups(std::move(*groups));
    }
  }
  CPmcalDlg::Hooks hooks;
  // The panel asks for the settings password through this hook and raises the modal flag while its
  // own dialogs run.
  hooks.askPassword = [](QWidget* parent) { return AskSettingsPassword(parent); };
  hooks.modalFlag = &modalOpen_;
  mcal_ = std::make_unique<CPmcalDlg>(*missed_, *context_.callHandler, context_.link,
                                      context_.store, std::move(hooks), this);
  mcal_->hide();
}

// The owner's object id and node come from the link state; its number and name only when that id
// is in the extension table, otherwise they stay at their defaults.
void CDalmoDlg::UpdateMissedOwner() {
  if (!missed_) return;
  const LinkState& state = context_.link.State();
  MissedOwner owner;
  owner.ownId = state.ownId.load();
  owner.node = state.nodeNumber.load();
  if (const auto own = context_.session.model.extensions.FindById(owner.ownId)) {
    owner.number = own->number;
    owner.name = own->name;
  }
  missed_->SetOwner(std::move(owner));
}

void CDalmoDlg::ToggleMissedCalls() {
  if (!mcal_) return;
  if (mcal_->isVisible()) {
    mcal_->SaveWindowRecord();
    mcal_->hide();
    return;
  }
  // With an inactive manager, a request to show the panel does nothing, while hiding it above
  // still works.
  if (!context_.session.MissedCallsActive()) return;
  mcal_->show();
  mcal_->raise();
  mcal_->activateWindow();
}

void CDalmoDlg::ToggleCallList() {
  if (!calls_) return;
  if (calls_->isVisible()) {
    calls_->SaveWindowRecord();
    calls_->hide();
    return;
  }
  // The list is refreshed before the panel shows, so it opens with the current records.
  calls_->Refresh();
  calls_->show();
  calls_->raise();
  calls_->activateWindow();
}

// Timers stop first so that no tick runs during teardown.
CDalmoDlg::~CDalmoDlg() {
  keepAlive_.stop();
  heartbeat_.stop();
  // The missed-call panel before its rows; their database work ends first.
  mcal_.reset();
  missed_.reset();
  // A poll still reading would post its step to a window that is gone.
  if (context_.callHandler) context_.callHandler->Drain();
  // With the filter and the sink handler removed, no key or link event reaches the half-destroyed
  // window.
  qApp->removeEventFilter(this);
  context_.sink.SetHandler(nullptr);
}

// Reads the database tick on the database thread and applies the result on the window thread.
void CDalmoDlg::PollHeartbeat() {
  CallHandlerDb* db = context_.callHandler;
  if (!db || !db->Active() || heartbeatPending_) return;
  // The pending flag allows only one read in flight, even if the timer fires again before the
  // answer.
  heartbeatPending_ = true;
  db->ReadSysTickLater([this, db](std::optional<uint32_t> value) {
    // On the database thread: the step runs on the window thread.
    QMetaObject::invokeMethod(
        this,
        [this, db, value] {
          // Cleared before the step, so the next timer tick can start a new read.
          heartbeatPending_ = false;
          // A period of 0 keeps the current one; a new period restarts the timer, but only when
          // the timer is still running, so a stop in between is not undone.
          if (const int ms = PeriodMs(db->PollStep(value)); ms != 0 && heartbeat_.isActive()) {
            heartbeat_.stop();
            heartbeat_.start(ms);
          }
        },
        Qt::QueuedConnection);
  });
}

void CDalmoDlg::BuildFace() {
  const QSize hint = display_.sizeHint();
  // The body is at least 340 pixels wide, or wider when the display's size hint is wider; the
  // height follows the display's hint.
  face_ =
      std::make_unique<ui::PhoneFace>(Layout(), QSize(std::max(hint.width(), 340), hint.height()));
  // The window takes the face's size and cannot be resized.
  setFixedSize(face_->Size());
  display_.setGeometry(face_->Display());
  // Owned by the window as its Qt parent; the raw pointer is never deleted here.
  audioStatus_ = new ui::AudioStatusLine(this);
  audioStatus_->setGeometry(face_->StatusArea());
  for (const ui::PhoneFace::Control& c : face_->Controls()) {
    // One button per control of the layout, each with its rectangle, look and id; a click runs
    // OnButton with that id.
    auto button = std::make_unique<CPhoneButton>(c.id, c.look, this);
    button->setGeometry(c.rect);
    QObject::connect(button.get(), &QAbstractButton::clicked, this,
                     [this, id = c.id] { OnButton(id); });
    buttons_[c.id] = std::move(button);
  }

  ui::DressButtons([this](int id) { return Button(id); });

  // Tab follows the phone's layout.
  face_->ApplyFocusOrder([this](int id) -> QWidget* {
    // The display area is in the focus chain as the display widget itself; every other id is its
    // button, or null when the layout lacks it.
    return id == control::kDisplayArea ? static_cast<QWidget*>(&display_) : Button(id);
  });

  // Frameless and shaped like the phone.
  setMask(QRegion(face_->Shape().toFillPolygon().toPolygon()));
}

// Null for an id the layout lacks; every caller checks.
CPhoneButton* CDalmoDlg::Button(int id) const {
  const auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second.get();
}

std::vector<CPhoneButton*> CDalmoDlg::Buttons() const {
  std::vector<CPhoneButton*> all;
  for (const auto& [id, button] : buttons_) all.push_back(button.get());
  return all;
}

QString CDalmoDlg::ModeText() const {
  const CPhoneButton* mode = Button(control::kMode);
  return mode ? mode->text() : QString();
}

void CDalmoDlg::Relabel() {
  const ui::UiLanguage& lang = ui::UiLanguage::Instance();
  setWindowTitle(lang.Text(EditionTitleId(context_.link.State().edition.load())));
  struct Label {
    int id;
    QString text;
    QString tip;
  };
  const bool full = HasFunctionButtons(Layout());
  // The mode text is taken from the phone only when none is set yet, so a mode name received
  // through ShowMode survives a relabel.
  if (modeText_.isEmpty()) modeText_ = FromCp1252(phone_.ModeName());
  QString view = Loaded(kStrView);
  // Every '&' of the loaded text is removed, so the button shows it without the mnemonic marker.
  view.remove(u'&');
  // Keys with a picture and a name show both, except the hold key of the
  // basic layout, which has room for the picture only.
  const Label labels[] = {
      {control::kOffHook, {}, Loaded(kStrOffHook)},
      {control::kOnHook, {}, Loaded(kStrOnHook)},
      {control::kHold, full ? QStringLiteral("HOLD") : QString(), Loaded(kStrHold)},
      {control::kUp, {}, Loaded(kStrArrowUp)},
      {control::kDown, {}, Loaded(kStrArrowDown)},
      {control::kLeft, {}, Loaded(kStrArrowLeft)},
      {control::kRight, {}, Loaded(kStrArrowRight)},
      {control::kMute, QStringLiteral("MUTE"), Loaded(kStrMute)},
      {control::kMessages, Loaded(kStrMessages), Loaded(kStrMessages)},
      {control::kCalls, tr("Chiamate"), Loaded(kStrCallList)},
      {control::kYes, Loaded(kStrYes).toUpper(), {}},
      {control::kNo, Loaded(kStrNo).toUpper(), {}},
      {control::kClear, Loaded(kStrClearKey), {}},
      {control::kNd, QStringLiteral("ND"), Loaded(kStrNotDisturb)},
      {control::kMode, modeText_, Loaded(kStrSetMode)},
      {control::kAlarm, QStringLiteral("ALARM"), Loaded(kStrAlarm)},
      {control::kId, QStringLiteral("ID"), Loaded(kStrIdentity)},
      {control::kUc, QStringLiteral("Uc"), tr("Unified communication")},
      {control::kView, view, {}},
      {control::kClose, {}, tr("Chiudi")},
      {control::kMinimise, {}, tr("Riduci a icona")},
  };
  // Controls the layout lacks are skipped.
  for (const Label& l : labels) {
    CPhoneButton* b = Button(l.id);
    if (!b) continue;
    b->setText(l.text);
    // The basic layout's keys carry tooltips only on the call keys and the
    // caption buttons.
    if (full || l.id == control::kOffHook || l.id == control::kOnHook || l.id == control::kHold ||
        l.id == control::kClose || l.id == control::kMinimise) {
      b->setToolTip(l.tip);
    }
  }
  update();
}

// Only the saved top-left corner is used; the size is fixed by the face.
void CDalmoDlg::PlaceWindow() {
  if (const auto rect = ReadWindowRect(context_.store, kPhoneWindow)) {
    move(rect->left, rect->top);
  } else {
    move(kDefaultLeft, kDefaultTop);
  }
}

// ---------------------------------------------------------------------------
// What the phone shows

void CDalmoDlg::ShowCursor(uint8_t command, uint8_t position) {
  display_.SetCursor(command, position);
}

void CDalmoDlg::ShowLamp(PhoneLamp lamp, bool on) {
  if (CPhoneButton* b = Button(LampControlId(lamp))) b->SetLamp(on);
}

void CDalmoDlg::EnableFunctions(const EnableButtonsAction& states) {
  const std::pair<int, bool> buttons[] = {{control::kNd, states.nd},
                                          {control::kMode, states.mode},
                                          {control::kId, states.id},
                                          {control::kUc, states.uc}};
  for (const auto& [id, on] : buttons) {
    if (CPhoneButton* b = Button(id)) b->setEnabled(on);
  }
}

// The mode number is not used; the name is stored so a later Relabel keeps it on the button.
void CDalmoDlg::ShowMode(int, const std::string& name) {
  modeText_ = FromCp1252(name);
  if (CPhoneButton* b = Button(control::kMode)) b->setText(modeText_);
}

void CDalmoDlg::AttractAttention() {
  // With the "no foreground on call" setting the window does not take focus; a timeout of 0 keeps
  // the alert until the user turns to the window.
  if (context_.session.settings.noForegroundOnCall) {
    // The taskbar entry asks for attention until the user turns to it.
    QApplication::alert(this, 0);
    return;
  }
  // A minimised window is restored; a visible one is raised and activated.
  if (isMinimized()) {
    showNormal();
  } else {
    raise();
    activateWindow();
  }
}

void CDalmoDlg::ShowMessage(int stringId) { ui::ShowError(this, Loaded(stringId)); }

void CDalmoDlg::ShowAudioStatus(int stringId) { audioStatus_->SetStatus(stringId); }

// busy_ is emptied before the message box so the busy state does not last while the user reads it.
void CDalmoDlg::ShowText(const std::string& text) {
  busy_.reset();
  ui::ShowErrorCp1252(nullptr, text);
}

Language CDalmoDlg::MessageLanguage() const { return ui::UiLanguage::Instance().Current(); }

// The window stays minimised and disabled until LinkRestored; the call list's visibility is noted
// here so that LinkRestored can show it again.
void CDalmoDlg::LinkLost() {
  // The attempt in progress ends undelivered: the reconnection clears the
  // status byte without the PBX having carried it out.
  sms_.LinkLost();
  callsOpenAtLoss_ = calls_ && calls_->isVisible();
  keepAlive_.stop();
  callTimer_.Stop();
  tray_->LinkLost();
  showMinimized();
  setEnabled(false);
}

// Returns false when the user declines to retry. On a retry the keep-alive restarts and busy_ is
// held until LinkRestored or ShowText empties it.
bool CDalmoDlg::AskRetry(int stringId, int64_t code) {
  busy_.reset();
  if (!CWarningDlg::Ask(nullptr, stringId, code)) return false;
  keepAlive_.start();
  busy_.emplace();  // while the phone rebuilds the session
  return true;
}

// busy_ set by AskRetry ends here.
void CDalmoDlg::LinkRestored() {
  busy_.reset();
  // The session read the directories again.
  for (DirectoryPanel* panel : {ppdir_.get(), ppdip_.get()}) {
    if (panel) panel->Refresh();
  }
  // The login may have given another object id; the claims write it.
  UpdateMissedOwner();
  // With the missed-call manager the call list was emptied and read again
  // from the database: its panel shows again when it was open, and the
  // list is shown anew (also with the directory names read again).
  if (calls_) {
    // The call list shows again only when the missed-call manager is active, it was open at the
    // loss and it is hidden now.
    if (context_.session.MissedCallsActive() && callsOpenAtLoss_ && !calls_->isVisible()) {
      calls_->show();
    }
    calls_->Refresh();
  }
  tray_->LinkRestored();
  // Undoes LinkLost: enabled, restored from minimised, raised and activated.
  setEnabled(true);
  showNormal();
  raise();
  activateWindow();
}

void CDalmoDlg::Dial(const std::string& number, DialOrigin origin) { phone_.Dial(number, origin); }

// ---------------------------------------------------------------------------
// Keys

void CDalmoDlg::OnButton(int id) {
  // The phone handles its own keys first; only controls it does not take fall through to the
  // window's menus, caption buttons and panels.
  if (phone_.PressControl(id)) return;
  switch (id) {
    case control::kNd:
    case control::kMode:
    case control::kId:
    case control::kUc:
    case control::kView:
      OpenMenu(id);
      break;
    case control::kClose:
      close();
      break;
    case control::kMinimise:
      showMinimized();
      break;
    case control::kCalls:
      ToggleCallList();
      break;
    case control::kMessages:
      (void)OpenMessages();
      break;
    default:
      break;
  }
}

// True when the window's own flag is raised or when Qt has any modal widget active, including
// dialogs that do not go through RunModal.
bool CDalmoDlg::ModalDialogOpen() const {
  return modalOpen_.load() || QApplication::activeModalWidget() != nullptr;
}

// Only key presses and shortcut overrides of widgets are looked at. Nothing is taken while the
// phone reconnects, while a modal dialog is open or while a popup is open.
bool CDalmoDlg::eventFilter(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::KeyPress;
  const bool override = event->type() == QEvent::ShortcutOverride;
  if ((!press && !override) || !watched->isWidgetType()) {
    return QWidget::eventFilter(watched, event);
  }
  if (phone_.Reconnecting() || ModalDialogOpen() || QApplication::activePopupWidget()) {
    return QWidget::eventFilter(watched, event);
  }
  const auto* key = static_cast<QKeyEvent*>(event);
  // The keyboard shortcuts come before typing and before the buttons' own
  // keys: claimed at the override, run at the press.
  if (const std::optional<uint16_t> command = ShortcutCommand(watched, *key)) {
    if (override) {
      event->accept();
    } else {
      RunShortcutCommand(*command);
    }
    return true;
  }
  // Overrides without a match, and every key typed into a text field, go their normal way.
  if (override || IsTextInput(watched)) return QWidget::eventFilter(watched, event);
  if (IsListKey(watched, key->key())) return QWidget::eventFilter(watched, event);
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    return QWidget::eventFilter(watched, event);
  }
  // Escape closes only when it was pressed in the phone window itself; in a panel it goes to the
  // panel.
  if (key->key() == Qt::Key_Escape) {
    if (static_cast<QWidget*>(watched)->window() == this) {
      close();
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }
  const QString text = key->text();
  // A single character the phone accepts is consumed. For example '5' pressed in the keys panel is
  // not text input, so it goes to TypeCharacter; a character the phone refuses passes on.
  if (text.size() == 1 && phone_.TypeCharacter(text.at(0).unicode())) return true;
  return QWidget::eventFilter(watched, event);
}

// The shortcut command number is the index into this table; for example command 8 gives kCalls,
// which toggles the call list.
int CDalmoDlg::ShortcutControl(uint16_t command) {
  // Command 0 "Sgancio" takes the line and 1 "Riaggancio" gives it back:
  // the controls that do that are 1179 (key 'X') and 1178 (key '$').
  static constexpr std::array<int, kShortcutFunctionRows> kControls = {
      control::kOffHook, control::kOnHook,   control::kYes,   control::kNo,    control::kLeft,
      control::kRight,   control::kUp,       control::kDown,  control::kCalls, control::kClear,
      control::kNd,      control::kMode,     control::kAlarm, control::kId,    control::kMute,
      control::kHold,    control::kMessages,
  };
  // An out-of-range command, or an entry without a control, gives 0, which RunShortcutCommand
  // treats as no action.
  return command < kControls.size() ? kControls[command] : 0;
}

// Walks from the widget's window up through the windows of its parents; only the phone window and
// windows parented to it (its panels) match, other top-level windows get no shortcuts.
std::optional<uint16_t> CDalmoDlg::ShortcutCommand(QObject* watched, const QKeyEvent& key) const {
  if (!context_.shortcuts) return std::nullopt;
  // The phone window and its panels only.
  const QWidget* window = static_cast<QWidget*>(watched)->window();
  while (window && window != this) {
    const QWidget* parent = window->parentWidget();
    window = parent ? parent->window() : nullptr;
  }
  if (!window) return std::nullopt;
  const auto press = ShortcutOfKey(key.key(), key.modifiers());
  if (!press) return std::nullopt;
  // A text field keeps its own editing keys.
  if (press->modifier == 0 && IsTextEditingKey(key.key()) && IsTextInput(watched)) {
    return std::nullopt;
  }
  return context_.shortcuts->Match(press->modifier, press->key);
}

void CDalmoDlg::RunShortcutCommand(uint16_t command) {
  // Commands that map to a PBX key code are sent as that key and never touch a button.
  if (const std::optional<uint16_t> code = ShortcutKeyCode(command)) {
    (void)phone_.SendKey(*code);  // a lost link is the phone's to report
    return;
  }
  const int id = ShortcutControl(command);
  if (id == 0) return;
  // The alarm key acts even while its button is disabled.
  if (id != control::kAlarm) {
    const CPhoneButton* button = Button(id);
    // Other controls act only when their button exists and is enabled, just as a click would.
    if (!button || !button->isEnabled()) return;
  }
  // The control runs as if its button were clicked, so the phone gets it first.
  OnButton(id);
}

void CDalmoDlg::OpenKeyboardConfig() {
  if (!context_.shortcuts) return;
  std::vector<CKeyEntry> keys;
  if (context_.keys) keys = context_.keys->info.Snapshot();
  // The shortcut file lives in the data folder and is named after the own object id, so each
  // extension has its own file.
  const std::filesystem::path file =
      context_.dataFolder / ShortcutFileName(context_.link.State().ownId.load());
  CPaccsDlg dialog(keys, *context_.shortcuts, file, this);
  RunModal(dialog);
}

void CDalmoDlg::keyPressEvent(QKeyEvent* event) {
  // Escape closes through closeEvent, which asks for confirmation unless the close was already
  // confirmed.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Menus

std::unique_ptr<QMenu> CDalmoDlg::BuildMenu(int controlId) { return menus_.Build(controlId); }

void CDalmoDlg::OpenMenu(int controlId) {
  CPhoneButton* button = Button(controlId);
  if (!button) return;
  std::unique_ptr<QMenu> menu = BuildMenu(controlId);
  if (!menu || menu->isEmpty()) return;
  // The menu opens just under its button, 2 pixels below the bottom edge; an empty or absent menu
  // is not shown.
  menu->exec(button->mapToGlobal(QPoint(0, button->height() + 2)));
}

void CDalmoDlg::OnViewCommand(ViewCommand command) {
  switch (command) {
    case ViewCommand::Preferences:
      OpenPreferences();
      break;
    case ViewCommand::About:
      OpenAbout();
      break;
    case ViewCommand::SystemDirectory:
      TogglePanel(DirectoryKind::kSystem);
      break;
    case ViewCommand::PrivateDirectory:
      TogglePanel(DirectoryKind::kPrivate);
      break;
    case ViewCommand::ChargesByExtension:
      OpenCharges(ChargeMode::kPerExtension);
      break;
    case ViewCommand::ChargesByAccount:
      OpenCharges(ChargeMode::kPerAccountCode);
      break;
    case ViewCommand::RoomStatus:
      OpenRoomStatus();
      break;
    case ViewCommand::ProgrammableKeys:
      ToggleKeysPanel();
      break;
    case ViewCommand::MissedCalls:
      ToggleMissedCalls();
      break;
    case ViewCommand::CallQueue:
      ToggleQueuePanel();
      break;
    case ViewCommand::ServiceBar:
      ToggleServiceBar();
      break;
    case ViewCommand::Groups:
      OpenGroups();
      break;
    case ViewCommand::KeyboardConfig:
      OpenKeyboardConfig();
      break;
    default:
      // The panels and dialogs of the other items open here once they exist.
      break;
  }
}

int CDalmoDlg::RunModal(QDialog& dialog) {
  // The previous value is saved and put back rather than set to false, so nested modal runs keep
  // the flag raised; for example an inner dialog closing inside an outer one leaves it true.
  const bool was = modalOpen_.exchange(true);
  const int result = dialog.exec();
  modalOpen_ = was;
  return result;
}

void CDalmoDlg::OpenCharges(ChargeMode mode) {
  if (!context_.chargeInfo || !context_.charging) return;
  LinkClient& link = context_.link;
  // The option as the PBX has it now.
  const auto word = link.ReadParameter(kSystemOwner, kParamSystemOptions);
  if (!ChargeViewsActive(word ? ParseHexNumber(ParameterText(*word)) : 0, Layout())) {
    // The not-active message is shown with the modal flag raised, so keys stay with the message
    // box.
    const bool was = modalOpen_.exchange(true);
    ui::ShowError(this, Loaded(kStrServiceNotActive));
    modalOpen_ = was;
    return;
  }
  const bool isOperator = link.State().isOperator.load();
  const bool privileged = link.State().privileged.load();
  // Per-account-code charges need an operator or a privileged user; others get nothing, without a
  // message.
  if (mode == ChargeMode::kPerAccountCode && !isOperator && !privileged) return;

  // Raised from the selection to the panel's end.
  const bool was = modalOpen_.exchange(true);
  std::vector<uint16_t> items;
  bool clear = false;
  // Account codes come from the code chooser. Operators and privileged users pick extensions;
  // other users see their own extension only. A cancelled chooser leaves items empty and no panel
  // opens.
  if (mode == ChargeMode::kPerAccountCode) {
    CChooseAcc choose(privileged, this);
    if (choose.exec() == QDialog::Accepted) {
      items = choose.Codes();
      clear = choose.ClearAfterReading();
    }
  } else if (isOperator || privileged) {
    CChooseExt choose(ExtensionChoices(context_.session.model.extensions), privileged, this);
    if (choose.exec() == QDialog::Accepted) {
      items = choose.ChosenIds();
      clear = choose.ClearAfterReading();
    }
  } else {
    items.push_back(link.State().ownId.load());  // the own extension, never cleared
  }
  if (!items.empty()) {
    CPchrgDlg panel({link, *context_.chargeInfo, context_.session.model.extensions,
                     *context_.charging, context_.store},
                    this);
    panel.SetSelection(mode, std::move(items), clear);
    // A failed Load has already shown its message, and the panel does not open.
    if (panel.Load()) panel.exec();
  }
  // Restored at the one exit after the flag was raised, covering both choosers and the panel.
  modalOpen_ = was;
}

std::optional<RoomMenuServices> CDalmoDlg::RoomServices(std::function<void()> refill) {
  // Null unless charge info, tariff state and room info all exist; OpenRoomMenu then shows no
  // menu.
  if (!context_.chargeInfo || !context_.charging || !context_.roomInfo) return std::nullopt;
  const CExtInfo& extensions = context_.session.model.extensions;
  std::optional<RoomMenuServices> services = RoomMenuServices{
      context_.link,
      *context_.roomInfo,
      *context_.chargeInfo,
      extensions,
      modalOpen_,
      std::move(refill),
      [this, &extensions](std::span<const uint16_t> ids) {
        // The room menu's charge view: a per-extension charge panel for the chosen ids, never
        // clearing.
        CPchrgDlg panel(
            {context_.link, *context_.chargeInfo, extensions, *context_.charging, context_.store},
            this);
        panel.SetSelection(ChargeMode::kPerExtension, std::vector<uint16_t>(ids.begin(), ids.end()),
                           false);
        if (panel.Load()) panel.exec();
      },
      context_.auxCharges};
  // Check-in and group: the description files of the data folder (the
  // working folder), the auxiliary charge table reloaded from the PBX and
  // the gateway with the settings as they are now.
  WifiGateway* wifi = context_.wifi;
  SettingsStore& store = context_.store;
  LinkClient& link = context_.link;
  CAuxchInfo* table = context_.auxCharges;
  services->groupServices = [&link, wifi, &store, table] {
    const WifiConfig config = ReadWifiConfig(store);
    // The process-wide auxiliary table is used when there is one; the WiFi settings are read anew
    // on each call.
    if (table) return StandardRoomGroupServices(link, *table, {}, wifi, &config);
    // No process-wide table: one that lives as long as the services.
    auto own = std::make_shared<CAuxchInfo>();
    RoomGroupServices s = StandardRoomGroupServices(link, *own, {}, wifi, &config);
    s.reloadCharges = [&link, own] { return own->Load(link); };
    s.chargePrice = [own](uint16_t code) -> std::optional<int64_t> {
      const auto e = own->FindByCode(code);
      if (!e) return std::nullopt;
      return e->unitPrice;
    };
    return s;
  };
  services->wifiPlans = [wifi] { return OfferedPlans(wifi); };
  // Loads the table on every call and returns null when the load fails. The returned lookup keeps
  // its own table alive through the captured shared pointer and gives an empty description for an
  // unknown code.
  services->planDescriptions = [&link, table]() -> PlanDescription {
    auto own = std::make_shared<CAuxchInfo>();
    CAuxchInfo* charges = table ? table : own.get();
    if (!charges->Load(link)) return nullptr;
    return [charges, own](uint16_t code) {
      const auto e = charges->FindByCode(code);
      return e ? e->description : std::string();
    };
  };
  return services;
}

CDalmoDlg::RoomMenuRequest CDalmoDlg::RoomMenuFor(const std::vector<uint16_t>& keys) {
  RoomMenuRequest request;
  LinkClient& link = context_.link;
  const LinkState& state = link.State();
  request.context.isOperator = state.isOperator.load();
  request.context.edition = state.edition.load();
  // Check-in, group and alarm are allowed for every request.
  request.context.checkIn = true;
  request.context.group = true;
  request.context.alarm = true;
  // Without programmable keys the request has no selection, and OpenRoomMenu then shows nothing.
  if (!context_.keys) return request;
  const CProgKeyList& list = context_.keys->list;
  request.context.hotelView = list.HotelView();
  request.context.assignCharge = context_.auxCharges != nullptr;
  if (request.context.isOperator) {
    if (auto word = link.ReadParameter(state.ownId.load(), kParamFlags)) {
      // Charge assignment is allowed only for operators, and only when the top bit (0x80000000) of
      // the own flags parameter is set; a failed read leaves it at its default.
      request.context.mayAssignCharges = (ParseHexNumber(ParameterText(*word)) & 0x80000000u) != 0;
    }
  }
  const CExtInfo& extensions = context_.session.model.extensions;
  for (uint16_t keyIndex : keys) {
    const auto key = list.Find(keyIndex);
    // Key indexes not in the list are skipped.
    if (!key) continue;
    RoomMenuKey k;
    // Bit 0x8000 of the key code marks an extension key; only such keys look up their extension,
    // by the key's function code.
    k.extensionKey = (key->keyCode & 0x8000) != 0;
    if (k.extensionKey) k.extension = extensions.FindById(key->FunctionCode());
    k.lamp = key->lampState;
    request.selection.push_back(std::move(k));
  }
  return request;
}

void CDalmoDlg::OpenRoomMenu(const std::vector<uint16_t>& keys, QPoint globalPos) {
  // Only operators with a keys panel get the room menu.
  if (!pkeys_ || !context_.link.State().isOperator.load()) return;
  const RoomMenuRequest request = RoomMenuFor(keys);
  if (request.selection.empty()) return;
  CPkeysDlg* panel = pkeys_.get();
  // After a menu action the keys panel refills, so that lamps and labels follow the change.
  auto services = RoomServices([panel] { panel->Refill(); });
  if (!services) return;
  RoomMenuRunner::Exec(request.selection, request.context, globalPos, panel, *services);
}

void CDalmoDlg::OpenRoomStatus() {
  if (!context_.chargeInfo || !context_.charging || !context_.roomInfo) return;
  LinkClient& link = context_.link;
  const bool isOperator = link.State().isOperator.load();
  const auto word = link.ReadParameter(kSystemOwner, kParamSystemOptions);
  // The room service must be active in the system options, and must also pass the hotel flag and
  // the operator check; otherwise the not-active message is shown.
  if (!RoomStatusActive(word ? ParseHexNumber(ParameterText(*word)) : 0,
                        context_.session.flags.hotelFunctions, isOperator)) {
    const bool was = modalOpen_.exchange(true);
    ui::ShowError(this, Loaded(kStrServiceNotActive));
    modalOpen_ = was;
    return;
  }
  const CExtInfo& extensions = context_.session.model.extensions;
  std::vector<ChooseItem> rooms;
  for (const CExtEntry& e : extensions.Snapshot()) {
    // Only extensions flagged as rooms are offered, each labelled with its room text.
    if (e.isRoom) rooms.push_back({e.objectId, RoomLabel(e)});
  }
  const bool was = modalOpen_.exchange(true);
  CChooseExt choose(std::move(rooms), link.State().privileged.load(), this);
  // A cancelled chooser, or one with no room chosen, opens nothing.
  if (choose.exec() == QDialog::Accepted && !choose.ChosenIds().empty()) {
    CProomDlg panel({link, *context_.roomInfo, *context_.chargeInfo, extensions, {}},
                    choose.ChosenIds(), choose.ClearAfterReading(), this);
    if (panel.Load()) panel.exec();
    // Charge records the clearing query took off the PBX exist only here.
    if (!panel.ClearedCharges().empty()) {
      CPchrgDlg charges(
          {link, *context_.chargeInfo, extensions, *context_.charging, context_.store}, this);
      charges.SetSelection(ChargeMode::kPerExtension, choose.ChosenIds(), false);
      charges.ShowRecords(panel.ClearedCharges());
      charges.exec();
    }
  }
  modalOpen_ = was;
}

void CDalmoDlg::OpenDialDialog() {
  CDial dial(context_.store, this, &modalOpen_);
  if (dial.exec() != QDialog::Accepted) return;
  // The prefix and the number become keys sent to the phone; a cancelled dialog sends nothing.
  phone_.SendKeys(DialDialogKeys(dial.Prefix(), dial.Number()));
}

void CDalmoDlg::OpenPreferences() {
  CPrefDlg preferences(context_.store, this);
  // After an accepted dialog only these two preferences are copied into the session, and the
  // volume reaches the audio at once; the others are read from the store elsewhere.
  if (RunModal(preferences) != QDialog::Accepted) return;
  StartupSettings& settings = context_.session.settings;
  settings.noForegroundOnCall = preferences.Result().noForegroundOnCall;
  settings.volumeLevel = preferences.Result().volumeLevel;
  if (context_.audio) context_.audio->SetVolumeLevel(settings.volumeLevel);
}

void CDalmoDlg::OpenAbout() {
  CAboutDlg about(EditionTitleId(context_.link.State().edition.load()), this);
  RunModal(about);
}

// ---------------------------------------------------------------------------
// Closing

bool CDalmoDlg::AskClose() {
  // A yes/no question titled with the window's title; the modal flag is raised while it is open.
  ui::MessageBoxCall call;
  call.icon = QMessageBox::Question;
  call.title = windowTitle().trimmed();
  call.text = Loaded(kStrConfirmClose);
  call.buttons = QMessageBox::Yes | QMessageBox::No;
  const bool was = modalOpen_.exchange(true);
  const bool yes = ui::ShowMessageBox(this, call) == QMessageBox::Yes;
  modalOpen_ = was;
  return yes;
}

void CDalmoDlg::SmsTimer(bool on) {
  if (on) {
    smsTimer_.start();
  } else {
    smsTimer_.stop();
  }
}

bool CDalmoDlg::SendSms(std::string_view number, std::string_view text) {
  return zy::SendSms(context_.link, number, text);
}

// Only a report that could not be written is reported: every "%1" of the message becomes the
// report path.
void CDalmoDlg::RunFinished(const std::string& reportPath, bool reportWritten) {
  if (reportWritten) return;
  ui::ShowError(this,
                Loaded(kStrSmsReportFailed).replace("%1", QString::fromStdString(reportPath)));
}

MsgSendHooks CDalmoDlg::SmsSendHooks() {
  MsgSendHooks hooks;
  // The messages panel uses these to see and stop a running SMS send, and to open the send dialog.
  hooks.runActive = [this] { return sms_.Running(); };
  hooks.stopRun = [this] { sms_.Cancel(); };
  hooks.openSend = [this](QWidget* parent) { OpenSendDialog(parent); };
  return hooks;
}

void CDalmoDlg::OpenSendDialog(QWidget* parent) {
  // The dialog gets snapshots of the extensions and of the system directory, not live tables, and
  // is parented to the caller's window when one is given.
  SendMsgContext send{context_.link, sms_, {}, {}, false, {}};
  send.extensions = context_.session.model.extensions.Snapshot();
  if (context_.directories) send.directory = context_.directories->system.Snapshot();
  send.smsAllowed = SmsAllowed(context_.link);
  send.areaReportFolder = DataFolder().toStdString();
  CSendMsg dialog(std::move(send), parent ? parent : this);
  const bool was = modalOpen_.exchange(true);
  dialog.exec();
  modalOpen_ = was;
}

void CDalmoDlg::CloseNow() {
  // Marks the close as confirmed so that closeEvent does not ask.
  closeConfirmed_ = true;
  close();
}

void CDalmoDlg::closeEvent(QCloseEvent* event) {
  // A refused question leaves the window open.
  if (!closeConfirmed_ && !AskClose()) {
    event->ignore();
    return;
  }
  // Set so that a later close event does not ask again.
  closeConfirmed_ = true;
  keepAlive_.stop();
  smsTimer_.stop();
  // The phone stops and the records are saved before the close is accepted.
  phone_.Stop();
  SaveWindowRecords();
  event->accept();
}

void CDalmoDlg::SaveWindowRecords() {
  // The normal rectangle: where the window goes when it is restored.
  const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
  // Right and bottom are left plus width and top plus height: a window at (40, 40) that is 340×600
  // is stored as {40, 40, 380, 640}.
  const WindowRect rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  const SettingsWriteResult written = WriteWindowRect(context_.store, kPhoneWindow, rect);
  if (!written.ok()) {
    ui::ShowErrorCp1252(nullptr, SettingsWriteText(written, ui::UiLanguage::Instance().Current()));
  }
  // Which panels were open, then each panel's own rectangle.
  const std::pair<std::string_view, DirectoryPanel*> panels[] = {{kPpdipWindow, ppdip_.get()},
                                                                 {kPpdirWindow, ppdir_.get()}};
  for (const auto& [name, panel] : panels) {
    const bool visible = panel && panel->isVisible();
    // Both directory flags are written, with an error shown and the loop stopped at the first
    // failed write so that one failure gives one message.
    const SettingsWriteResult active = WriteWindowActive(context_.store, name, visible ? 1 : 0);
    if (!active.ok()) {
      ui::ShowErrorCp1252(nullptr, SettingsWriteText(active, ui::UiLanguage::Instance().Current()));
      break;
    }
  }
  for (const auto& [name, panel] : panels) {
    // The rectangles are saved for every existing directory panel, open or not.
    if (panel) panel->SaveWindowRecord();
  }
  if (calls_) {
    // The call list and the missed-call panel save a rectangle only while visible, and the result
    // of writing their active flag is ignored.
    if (calls_->isVisible()) calls_->SaveWindowRecord();
    (void)WriteWindowActive(context_.store, kPcalsWindow, calls_->isVisible() ? 1 : 0);
  }
  if (pkeys_) {
    const bool visible = pkeys_->isVisible();
    const SettingsWriteResult active =
        WriteWindowActive(context_.store, kPkeysWindow, visible ? 1 : 0);
    if (!active.ok()) {
      ui::ShowErrorCp1252(nullptr, SettingsWriteText(active, ui::UiLanguage::Instance().Current()));
    }
    // The keys panel, the queue and the service bar report a failed flag write, and always save
    // their rectangle.
    pkeys_->SaveWindowRecord();
  }
  if (pqueue_) {
    const bool visible = pqueue_->isVisible();
    const SettingsWriteResult active =
        WriteWindowActive(context_.store, kPqueueWindow, visible ? 1 : 0);
    if (!active.ok()) {
      ui::ShowErrorCp1252(nullptr, SettingsWriteText(active, ui::UiLanguage::Instance().Current()));
    }
    pqueue_->SaveWindowRecord();
  }
  if (mcal_) {
    if (mcal_->isVisible()) mcal_->SaveWindowRecord();
    (void)WriteWindowActive(context_.store, kPmcalWindow, mcal_->isVisible() ? 1 : 0);
  }
  if (pbar_) {
    const SettingsWriteResult active =
        WriteWindowActive(context_.store, kPpbarWindow, pbar_->isVisible() ? 1 : 0);
    if (!active.ok()) {
      ui::ShowErrorCp1252(nullptr, SettingsWriteText(active, ui::UiLanguage::Instance().Current()));
    }
    pbar_->SaveWindowRecord();
  }
}

// ---------------------------------------------------------------------------
// The directory panels

DirectoryPanel* CDalmoDlg::Panel(DirectoryKind kind) const {
  return kind == DirectoryKind::kSystem ? ppdir_.get() : ppdip_.get();
}

bool CDalmoDlg::PanelVisible(ViewCommand command) const {
  // Missed calls, keys, queue and service bar have their own panels; only the two directory
  // commands use the panel pointer; any other command is not visible.
  if (command == ViewCommand::MissedCalls) return mcal_ && mcal_->isVisible();
  const DirectoryPanel* panel = nullptr;
  if (command == ViewCommand::SystemDirectory) panel = ppdir_.get();
  if (command == ViewCommand::PrivateDirectory) panel = ppdip_.get();
  if (command == ViewCommand::ProgrammableKeys) return pkeys_ && pkeys_->isVisible();
  if (command == ViewCommand::CallQueue) return pqueue_ && pqueue_->isVisible();
  if (command == ViewCommand::ServiceBar) return pbar_ && pbar_->isVisible();
  return panel && panel->isVisible();
}

DirectoryPanel* CDalmoDlg::ShowPanel(DirectoryKind kind) {
  // Without directories no panel is made. The panel is created on first use, after the lists are
  // prepared; a failed preparation shows nothing and returns null.
  if (!context_.directories) return nullptr;
  std::unique_ptr<DirectoryPanel>& panel = kind == DirectoryKind::kSystem ? ppdir_ : ppdip_;
  if (!panel) {
    if (!DirectoryPanel::PrepareLists(context_.link, context_.session.model, this)) {
      return nullptr;
    }
    if (kind == DirectoryKind::kSystem) {
      panel = std::make_unique<CPpdirDlg>(
          DirectoryPanelContext{context_.store, context_.link, context_.session.model,
                                context_.directories->system},
          this);
    } else {
      panel = std::make_unique<CPpdipDlg>(
          DirectoryPanelContext{context_.store, context_.link, context_.session.model,
                                context_.directories->personal},
          this);
    }
    DirectoryPanelHooks hooks;
    // Modal dialogs opened from the panel go through RunModal, so they raise the window's modal
    // flag.
    hooks.runModal = [this](QDialog& dialog) { return RunModal(dialog); };
    panel->SetHooks(std::move(hooks));
  }
  panel->show();
  panel->raise();
  return panel.get();
}

// A visible panel is hidden without saving its rectangle, which is written at close; otherwise it
// is shown, and made first when needed.
void CDalmoDlg::TogglePanel(DirectoryKind kind) {
  DirectoryPanel* panel = Panel(kind);
  if (panel && panel->isVisible()) {
    panel->hide();
    return;
  }
  (void)ShowPanel(kind);
}

void CDalmoDlg::RestorePanels() {
  // Only a stored value of exactly 1 counts as open here.
  const auto wasOpen = [this](std::string_view name) {
    return ReadWindowActive(context_.store, name).value_or(0) == 1;
  };
  // Panels reopen only in layouts with function buttons, except the service bar (its own start
  // setting) and the private directory (loaded and open is enough).
  if (pkeys_ && HasFunctionButtons(Layout()) && context_.keys->info.IsLoaded() &&
      wasOpen(kPkeysWindow)) {
    // The panel is hidden at this point, so the toggle shows it.
    ToggleKeysPanel();
  }
  if (pqueue_ && HasFunctionButtons(Layout()) && wasOpen(kPqueueWindow)) pqueue_->show();
  if (mcal_ && HasFunctionButtons(Layout()) && context_.session.MissedCallsActive() &&
      wasOpen(kPmcalWindow)) {
    mcal_->show();
  }
  if (pbar_ && pbar_->ActiveAtStart()) pbar_->show();
  if (!context_.directories) return;
  if (HasFunctionButtons(Layout()) && context_.directories->system.IsLoaded() &&
      wasOpen(kPpdirWindow)) {
    (void)ShowPanel(DirectoryKind::kSystem);
  }
  if (context_.directories->personal.IsLoaded() && wasOpen(kPpdipWindow)) {
    (void)ShowPanel(DirectoryKind::kPrivate);
  }
}

void CDalmoDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Relabel();
  QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------
// Dragging by the top band

void CDalmoDlg::mousePressEvent(QMouseEvent* event) {
  // A left press within the top kDragBandPixels moves the window. The window system's move is
  // tried first; when it is refused, the offset is kept for mouseMoveEvent.
  if (event->button() == Qt::LeftButton && event->position().y() < kDragBandPixels) {
    if (windowHandle() && windowHandle()->startSystemMove()) {
      event->accept();
      return;
    }
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void CDalmoDlg::mouseMoveEvent(QMouseEvent* event) {
  if (dragOffset_ && (event->buttons() & Qt::LeftButton)) {
    // The window follows the cursor at the offset of the press, only while the left button stays
    // down.
    move(event->globalPosition().toPoint() - *dragOffset_);
    event->accept();
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void CDalmoDlg::mouseReleaseEvent(QMouseEvent* event) {
  // Any release ends a manual drag.
  dragOffset_.reset();
  QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------
// Painting the body

void CDalmoDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The face paints the body with the window title and the extension label followed by the own
  // extension number.
  face_->Paint(p, windowTitle().trimmed(),
               Loaded(kStrExtension) + u' ' + FromCp1252(context_.session.settings.extension));
}

}  // namespace zy
