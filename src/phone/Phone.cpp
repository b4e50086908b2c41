/*
 * Turns the link's events into the view's changes and the audio side's actions, and the user's
 * keys into key codes. Handle dispatches each event by its type; display and status records go
 * through the stream, whose actions Apply hands out to the lamp array, the display model, the view
 * and the audio side. A link error stops the keep-alive, clears the phone status, asks the view
 * whether to retry, and runs the reconnection on the session worker, whose end comes back through
 * Reconnected. The flags reconnecting_ and stopped_ keep a second link error from starting another
 * reconnection.
 */
#include "phone/Phone.h"

#include <memory>

#include "link/FrameBuilders.h"
#include "phone/PhoneControls.h"
#include "phone/Session.h"

namespace zy {

namespace {

// Controls that send one key.
struct PlainKey {
  int id;
  uint16_t key;
};
// PressControl looks here only after the keypad table, so a control id found in both tables would
// go to the keypad.
constexpr std::array<PlainKey, 11> kPlainKeys = {{
    {control::kOffHook, kKeyOffHook},
    {control::kOnHook, kKeyOnHook},
    {control::kHold, kKeyHold},
    {control::kMute, kKeyMute},
    {control::kYes, kKeyYes},
    {control::kNo, kKeyNo},
    {control::kUp, kKeyUp},
    {control::kDown, kKeyDown},
    {control::kLeft, kKeyLeft},
    {control::kRight, kKeyRight},
    {control::kClear, kKeyClear},
}};

}  // namespace

// Maps each of the seven lamps to the control that carries it; the final 0 is reached only for a
// value outside the enum's cases.
int LampControlId(PhoneLamp lamp) {
  switch (lamp) {
    case PhoneLamp::Nd:
      return control::kNd;
    case PhoneLamp::Messages:
      return control::kMessages;
    case PhoneLamp::Calls:
      return control::kCalls;
    case PhoneLamp::Uc:
      return control::kUc;
    case PhoneLamp::Mute:
      return control::kMute;
    case PhoneLamp::Alarm:
      return control::kAlarm;
    case PhoneLamp::Id:
      return control::kId;
  }
  return 0;
}

// The stream's layout and operator flag come from the link state as it stands when the phone is
// built. The reconnection's owner calls are posted as OwnerCallEvent, so they run on the owner
// thread through Handle.
Phone::Phone(PhoneParts parts, PhoneView& view)
    : link_(parts.link),
      session_(parts.session),
      audio_(parts.audio),
      view_(view),
      stream_(LayoutForEdition(parts.link.State().edition.load()),
              parts.link.State().isOperator.load()),
      modeName_(DefaultModeName(1)),
      reader_(parts.link, parts.events),
      reconnection_(parts.link, [&events = parts.events](std::function<void()> call) {
        events.Post(OwnerCallEvent{std::move(call)});
      }) {
  // The audio worker only posts an event; UpdateAudioStatus then runs on the owner thread when
  // Handle takes it.
  if (audio_) {
    LinkEventSink& events = parts.events;
    audio_->SetAudioStatusNotify([&events] { events.Post(AudioStatusEvent{}); });
  }
}

// Stop comes first so that a running reconnection is cancelled. The notification is cleared so the
// audio worker no longer posts to the events queue once the phone is gone.
Phone::~Phone() {
  Stop();
  if (audio_) {
    audio_->SetAudioStatusNotify(nullptr);
    audio_->StopRing();
  }
}

// The keep-alive is switched on even when the refresh key failed; the return value reports only
// that key.
bool Phone::Start() {
  Apply(PhoneActions{stream_.Buttons()});
  const bool sent = SendKey(kKeyRefresh);
  link_.State().keepAliveDue = true;
  keepAliveOn_ = true;
  return sent;
}

// Can be called more than once; the link is closed only when a reconnection was running.
void Phone::Stop() {
  stopped_ = true;
  keepAliveOn_ = false;
  // A reconnection in progress ends at once; its link is closed.
  if (reconnection_.Running()) {
    reconnection_.Cancel();
    link_.Close();
  }
}

void Phone::KeepAliveTimer() {
  if (keepAliveOn_) link_.KeepAliveTick();
}

void Phone::Handle(LinkEvent event) {
  std::visit(
      Overloaded{[this](const DisplayEvent& e) {
                   // The status byte is compared before and after, so the view hears StatusChanged
                   // only on a real change.
                   const uint8_t before = stream_.PhoneStatus();
                   Apply(stream_.Display(e.payload));
                   if (stream_.PhoneStatus() != before) {
                     view_.StatusChanged(stream_.PhoneStatus());
                   }
                 },
                 [this](const StatusEvent& e) { Apply(stream_.Status(e.subject, e.payload)); },
                 [this](const MediaEvent& e) { OnMedia(e.command); },
                 [this](const LinkErrorEvent& e) { OnLinkError(e.stringId, e.code); },
                 [this](const DialRequestEvent& e) { Dial(e.number, DialOrigin::Forwarded); },
                 [this](const ParameterReadEvent& e) { OnModeName(e); },
                 [](const OwnerCallEvent& e) {
                   // An OwnerCallEvent with an empty call is ignored.
                   if (e.call) e.call();
                 },
                 [this](const AudioStatusEvent&) { UpdateAudioStatus(); },
                 [this](const KeyLabelEvent& e) { view_.ShowKeyLabel(e.keyIndex, e.label); },
                 [this](const QueueEvent& e) { view_.QueueChanged(e); }},
      event);
}

// ---------------------------------------------------------------------------
// The PBX's streams

void Phone::Apply(const PhoneActions& actions) {
  // Publishes the status the stream holds after the record that produced these actions, for
  // readers on other threads.
  sharedStatus_ = stream_.PhoneStatus();
  for (const PhoneAction& action : actions) {
    if (const auto* lamp = std::get_if<SetLampAction>(&action)) {
      // lamps_ is indexed by the lamp's enum value and has one slot for each of the seven lamps.
      lamps_[static_cast<size_t>(lamp->lamp)] = lamp->on;
      view_.ShowLamp(lamp->lamp, lamp->on);
    } else if (std::holds_alternative<StopRingAction>(action)) {
      if (audio_) audio_->StopRing();
      view_.RingStopped();
      view_.StopAttention();
    } else if (const auto* ring = std::get_if<StartRingAction>(&action)) {
      // A ring sound that cannot play leaves the attention request as the sign.
      if (audio_) (void)audio_->Ring(ring->sound);
      view_.RingStarted(ring->sound);
      view_.AttractAttention();
    } else if (const auto* cursor = std::get_if<CursorAction>(&action)) {
      display_.SetCursor(cursor->command, cursor->position);
      view_.ShowCursor(cursor->command, cursor->position);
    } else if (const auto* key = std::get_if<KeyLampAction>(&action)) {
      view_.ShowKeyLamp(key->key, key->state);
    } else if (const auto* line = std::get_if<DisplayLineAction>(&action)) {
      display_.SetLine(line->line);
      view_.ShowLine(line->line);
    } else if (const auto* busy = std::get_if<BusyAction>(&action)) {
      view_.BusyChanged(busy->busy);
    } else if (const auto* enable = std::get_if<EnableButtonsAction>(&action)) {
      // Kept so that FunctionStates returns the last enable state the PBX sent.
      functions_ = *enable;
      view_.EnableFunctions(*enable);
    } else if (const auto* mute = std::get_if<MuteMicrophoneAction>(&action)) {
      if (audio_) audio_->SetMicrophoneMuted(mute->mute);
    } else if (std::holds_alternative<PhoneIdleAction>(action)) {
      // The missed calls claimed for callback are given back (on the
      // database thread); an SMS run's attempt ends here.
      if (session_.MissedCallsActive()) session_.missedCalls->ReleaseClaimsLater();
      view_.PhoneIdle();
    } else if (const auto* mode = std::get_if<ModeAction>(&action)) {
      OnMode(*mode);
    }
  }
}

// A cached name also clears modeWanted_, so an answer that arrives later for an earlier mode is
// dropped by OnModeName.
void Phone::OnMode(const ModeAction& mode) {
  // The name is in the cache when it was read before; otherwise the worker
  // reads it and the mode key changes when the answer comes.
  if (const auto cached = link_.Cache().Find(mode.owner, mode.parameter)) {
    modeWanted_.reset();
    modeName_ = ModeButtonText(mode.mode, cached);
    view_.ShowMode(mode.mode, modeName_);
    return;
  }
  // Only the latest uncached mode is remembered; an earlier read whose owner and parameter differ
  // is ignored when its answer comes.
  modeWanted_ = mode;
  reader_.Read(mode.owner, mode.parameter);
}

void Phone::OnModeName(const ParameterReadEvent& answer) {
  // Only the answer for the latest mode counts: an older one is stale.
  if (!modeWanted_ || modeWanted_->owner != answer.owner ||
      modeWanted_->parameter != answer.parameter) {
    return;
  }
  const ModeAction mode = *modeWanted_;
  modeWanted_.reset();
  // An answer without a value falls back to the mode's own fallback name.
  modeName_ = answer.value ? ModeButtonText(mode.mode, answer.value) : mode.fallbackName;
  view_.ShowMode(mode.mode, modeName_);
}

// ---------------------------------------------------------------------------
// Media and the link

void Phone::OnMedia(uint16_t command) {
  // The attention request ends on any media command, and the view gets the command with or without
  // audio.
  view_.StopAttention();
  if (!audio_) {
    view_.MediaCommand(command);
    return;
  }
  const int message = audio_->OnMedia(command, link_.State());
  view_.MediaCommand(command);
  if (message != 0) view_.ShowMessage(message);
  // A call that ends while the device is lost clears the status line.
  UpdateAudioStatus();
}

// The view gets the status line only when its string id changes; a message is shown whenever
// TakeAudioStatus returns one.
void Phone::UpdateAudioStatus() {
  if (!audio_) return;
  const AudioStatus status = audio_->TakeAudioStatus();
  if (status.statusText != audioStatusText_) {
    audioStatusText_ = status.statusText;
    view_.ShowAudioStatus(status.statusText);
  }
  if (status.message != 0) view_.ShowMessage(status.message);
}

void Phone::OnLinkError(int stringId, int64_t code) {
  // A second error during a reconnection, or any error after Stop, changes nothing.
  if (reconnecting_ || stopped_) return;
  reconnecting_ = true;
  keepAliveOn_ = false;
  view_.LinkLost();
  view_.StopAttention();
  if (audio_) {
    audio_->StopRing();
    audio_->StopMedia();
    UpdateAudioStatus();
  }
  // The phone is idle until the PBX says otherwise.
  Apply(stream_.ClearPhoneStatus());

  // A refused retry ends the phone as a failed reconnection does.
  if (!view_.AskRetry(stringId, code)) {
    Stop();
    view_.PhoneEnded();
    return;
  }
  // The keep-alive resumes before the reconnection has finished.
  link_.State().keepAliveDue = true;
  keepAliveOn_ = true;
  // Close, connect (asking the view again on a failure), log in, load what
  // is missing and send 'p', on the worker; the owner goes on meanwhile.
  auto result = std::make_shared<ReconnectResult>();
  reconnection_.Start(
      [this, result,
       params = LoginParamsOf(session_.settings)](const LinkClient::RetryDecision& askRetry) {
        *result = zy::ReconnectSession(link_, params, session_.flags, session_.model, askRetry);
      },
      [this](int id, int64_t c) { return view_.AskRetry(id, c); },
      [this, result] { Reconnected(*result); });
}

// On failure the result's message is shown unless gaveUp is set, and the phone ends. reconnecting_
// is cleared only on success.
void Phone::Reconnected(const ReconnectResult& r) {
  if (!r.ok) {
    if (!r.gaveUp) view_.ShowText(SessionMessageText(r.message, view_.MessageLanguage()));
    Stop();
    view_.PhoneEnded();
    return;
  }
  if (audio_) {
    // CheckAvailable looks the devices up again, so a sound device that came back during the
    // outage is found.
    if (const int message = audio_->CheckAvailable(); message != 0) view_.ShowMessage(message);
  }
  view_.LinkRestored();
  reconnecting_ = false;
}

// ---------------------------------------------------------------------------
// Keys

bool Phone::SendKey(uint16_t code) { return zy::SendKey(link_, code); }

// Each key is sent even after an earlier one failed.
void Phone::SendKeys(const std::vector<uint16_t>& keys) {
  for (uint16_t key : keys) SendKey(key);
}

void Phone::SendPress(const KeyPress& press) {
  // A tone event taken by the RTP session replaces the key code; otherwise the key code goes to
  // the PBX.
  if (press.toneEvent && audio_ && audio_->OfferToneEvent(*press.toneEvent)) return;
  SendKey(press.keyCode);
}

// False leaves the control to the caller: it sends no key.
bool Phone::PressControl(int controlId) {
  for (const KeypadKey& k : kKeypad) {
    if (k.id == controlId) {
      PressKeypad(k.ch);
      return true;
    }
  }
  for (const PlainKey& k : kPlainKeys) {
    if (k.id == controlId) {
      SendKey(k.key);
      return true;
    }
  }
  return false;
}

void Phone::PressKeypad(char32_t ch) {
  if (const auto press = KeypadPress(ch)) SendPress(*press);
}

// Whether a cursor is shown decides between text-entry keys and dialled digits.
bool Phone::TypeCharacter(char32_t ch) {
  const auto press = TypedKey(ch, display_.CursorShown());
  if (!press) return false;
  SendPress(*press);
  return true;
}

void Phone::PressMenuLine(int digit) {
  if (const auto key = MenuLineKeyCode(digit)) SendKey(*key);
}

void Phone::SendFunction(std::optional<uint16_t> function) {
  // Without a link the lost-link path has told the user already.
  if (function) (void)SendServiceFunction(link_, *function);
}

void Phone::Dial(std::string_view number, DialOrigin origin) {
  SendKeys(origin == DialOrigin::CommandLine ? CommandLineNumberKeys(number)
                                             : ForwardedNumberKeys(number));
}

}  // namespace zy
