#include "app/DalmoApp.h"

#include "base/DebugTrace.h"
#include "platform/AudioSystems.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QTextStream>
#include <QWidget>
#include <ctime>

#include "app/DalmoDlg.h"
#include "app/WelcomeDlg.h"
#include "base/gui/BusyCursor.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "hotel/WifiLoadStep.h"
#include "media/AudioDevice.h"
#include "media/DeviceSettings.h"
#include "media/gui/SpeakersDlg.h"
#include "phone/AppStart.h"
#include "phone/Session.h"
#include "platform/qt/QtAppPaths.h"
#include "platform/qt/QtText.h"
#include "settings/gui/ParametersDlg.h"

namespace zy {

namespace {

// Restores, raises and activates a window; false when there is none to show.
bool BringToFront(QWidget* window) {
  if (!window || !window->isVisible()) return false;
  window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window->raise();
  window->activateWindow();
  return true;
}

}  // namespace

CDalmoApp::CDalmoApp(std::unique_ptr<SettingsStore> store)
    : store_(std::move(store)), link_(&sink_) {
  // The directories are step 3 of every model load (the first login and
  // each reconnection).
  AttachDirectories(session_.model, directories_);
  callHandler_ = std::make_unique<CallHandlerDb>(*store_, &link_.State());
  session_.missedCalls = callHandler_.get();
  calls_ = std::make_unique<CCallInfo>(callHandler_.get());
  AttachCallList(session_.model, *calls_);
  if (!calls_->RegisterHandler(link_)) std::abort();  // a fresh table takes it
  if (!RegisterChargeHandlers(link_, chargeInfo_, charge_, session_.model.extensions)) {
    qWarning("zyphone: the charge records have no handler");
  }
  if (!RegisterRoomHandlers(link_, roomInfo_)) qWarning("zyphone: the room events have no handler");
  // The keys are step 4 of the model load; their labels come to the panel.
  keys_ = std::make_unique<ProgrammableKeys>(&directories_.system);
  AttachKeys(session_.model, keys_->info);
  // Step 6 of every model load (the login and each reconnection): the WiFi
  // check starts on the window thread, which reads the settings, and the
  // load goes on without waiting for the gateway.
  AttachWifiStartup(session_.model, [this] {
    QMetaObject::invokeMethod(
        qApp, [this] { StartWifi(); }, Qt::QueuedConnection);
  });
  if (!RegisterKeyHandlers(link_, keys_->route, sink_)) {
    qWarning("zyphone: the key labels have no handler");
  }
  if (!RegisterQueueHandlers(link_, queue_, sink_)) {
    qWarning("zyphone: the queue events have no handler");
  }
  pipe_ = std::make_unique<PipeService>(link_, session_.model.extensions, directories_.system);
  pipeStep_ = std::make_unique<PipeLoginStep>(*pipe_, *store_);
  pipeStep_->SetStartedHook(
      [this](const QString& path) { TestLog(QStringLiteral("pipe ") + path); });
  pipe_->SetChargeDocumentation(
      MakeChargeDocumentation(link_, chargeInfo_, session_.model.extensions, charge_));
  // The wait cursor of a pipe request is posted to the window thread.
  pipe_->SetWaitCursor([](bool on) {
    QMetaObject::invokeMethod(
        qApp,
        [on] {
          if (on) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
          } else {
            QApplication::restoreOverrideCursor();
          }
        },
        Qt::QueuedConnection);
  });
  testLog_ = qEnvironmentVariable("ZYPHONE_TEST_FORWARD_LOG");
  if (const QString log = qEnvironmentVariable("ZYPHONE_TEST_MESSAGE_LOG"); !log.isEmpty()) {
    ui::SetMessageBoxInterceptor([log](const ui::MessageBoxCall& call) {
      QFile file(log);
      if (file.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream(&file) << call.text << '\n';
      }
      return QMessageBox::Ok;
    });
  }
}

CDalmoApp::~CDalmoApp() = default;

void CDalmoApp::TestLog(const QString& line) const {
  if (testLog_.isEmpty()) return;
  QFile file(testLog_);
  if (!file.open(QIODevice::Append | QIODevice::Text)) return;
  QTextStream(&file) << line << '\n';
}

bool CDalmoApp::AddDisplayFonts() {
  for (const FontFile& font : DisplayFonts()) {
    const QString file = QString::fromLatin1(font.file.data(), font.file.size());
    if (!QFile::exists(file)) continue;
    if (QFontDatabase::addApplicationFont(file) < 0) {
      ui::ShowError(nullptr, ui::UiLanguage::Instance().Formatted(kStrFontFailed, {font.family}));
      return false;
    }
  }
  return true;
}

int CDalmoApp::Run(const std::vector<std::string>& args) {
  // Local time follows the system's zone: the zone variable is left as the
  // session set it.
  tzset();

  // The working folder holds the per-user files and the display fonts.
  if (!EnterDataFolder()) {
    qWarning("zyphone: cannot use the data folder %s", qPrintable(DataFolder()));
  }
  if (!AddDisplayFonts()) return 1;

  session_.settings = LoadStartupSettings(*store_);

  ui::UiLanguage& lang = ui::UiLanguage::Instance();
  const bool wantsEnglish = session_.settings.languageId != kLanguageItalian;
  const LanguageDecision language =
      DecideStartLanguage(session_.settings.languageId, wantsEnglish && lang.SwitchToEnglish());
  if (language.showMissingMessage) {
    ui::ShowError(nullptr,
                  lang.Formatted(kStrModuleMissing, {ToCp1252(ui::UiLanguage::EnglishFileName())}));
  }

  const CommandLine commandLine = ParseCommandLine(args);
  if (commandLine.invalid) {
    ui::ShowError(nullptr, lang.Text(kStrInvalidParameters));
    return 1;
  }
  const std::string number =
      commandLine.parameter ? ForwardedNumber(*commandLine.parameter).value_or("") : "";

  // One phone per user and desktop session: a second copy hands its number
  // to the first and ends.
  instance_ = std::make_unique<ui::SingleInstance>();
  switch (instance_->ForwardToRunningCopy(number)) {
    case ui::SingleInstance::ForwardResult::Raised:
      return 0;
    case ui::SingleInstance::ForwardResult::NotRaised:
      ui::ShowError(nullptr, lang.Text(kStrAlreadyRunning));
      return 0;
    case ui::SingleInstance::ForwardResult::NoOtherCopy:
      break;
  }
  if (instance_->Listen(
          [this](std::optional<std::string> n) { return OnForwarded(std::move(n)); })) {
    TestLog(QStringLiteral("listening ") + instance_->FullServerName());
  } else {
    qWarning("zyphone: cannot serve %s", qPrintable(instance_->ServerName()));
  }
  // The program's own number is dialled by the phone window once it is up.
  if (!number.empty()) QueueNumber(number, DialOrigin::CommandLine);

  int result = 0;
  // The sound devices are listed already for "Cornetta..." of the login
  // dialog; the engine is configured from the settings after the login.
  audio_ = std::make_unique<PhoneAudio>(MakeProcessAudioSystem(), DataFolder().toStdString());
  {
    CWelcomeDlg welcome(*store_, link_, session_);
    welcome.SetChargeData(charge_);
    welcome.SetPipeStep([this, &welcome](Language) { return StartPipe(&welcome); });
    welcome.SetSystemParametersDialog([this](QWidget* parent) {
      // The pipe's socket as the login will make it.
      const auto path = LocalCommandPath(std::string(kPipeName));
      CParametersDlg dlg(*store_, &charge_, path ? QString::fromStdString(*path) : QString(),
                         parent);
      dlg.exec();
    });
    welcome.SetAudioDialog([this](QWidget* parent) {
      AudioDeviceIds ids = ResolveAudioDevices(audio_->Devices(), *store_);
      ShowSpeakersDialog(parent, audio_->Devices(), *store_, ids);
    });
    frontWindow_ = &welcome;
    if (welcome.exec() != QDialog::Accepted) {
      CancelledLogin();
      return 0;
    }
  }
  if (language.rewriteSettingAfterLogin) {
    const SettingsWriteResult w = WriteSetting(*store_, kSettingLanguage, "1040");
    if (!w.ok()) ui::ShowErrorCp1252(nullptr, SettingsWriteText(w, lang.Current()));
  }
  // The keyboard shortcuts of the extension now logged in; without its
  // file only the buttons' own keys act.
  shortcuts_.LoadFile({}, link_.State().ownId.load());
  PrepareAudio();
  ReleaseLeftoverClaims();
  result = RunPhoneWindow();
  Shutdown();
  return result;
}

// Claims on missed calls left over from an earlier run are given back
// before the phone window opens.
void CDalmoApp::ReleaseLeftoverClaims() {
  if (session_.MissedCallsActive()) session_.missedCalls->ReleaseClaims();
}

// At the end: the claims once more, then the database library ends (after
// the database thread's queued work).
void CDalmoApp::StopMissedCalls(bool releaseClaims) {
  if (!session_.MissedCallsActive()) return;
  if (releaseClaims) session_.missedCalls->ReleaseClaims();
  session_.missedCalls->Stop();
}

void CDalmoApp::PrepareAudio() {
  // The devices may have been chosen in the login dialog since the start.
  ReadSetting(*store_, kSettingInputDevice, session_.settings.inputDevice);
  ReadSetting(*store_, kSettingOutputDevice, session_.settings.outputDevice);
  audio_->Configure(session_.settings);
  CheckAudio(nullptr);
}

// The check that follows every successful login: without a playback device
// that takes the call format the phone runs without audio.
void CDalmoApp::CheckAudio(QWidget* parent) {
  if (!audio_) return;
  if (const int message = audio_->CheckAvailable(); message != 0) {
    ui::ShowError(parent, ui::UiLanguage::Instance().Text(message));
  }
  // A stored device that is not there: the default plays; said once.
  for (const std::string& name : audio_->TakeMissingDevices()) {
    ui::ShowError(parent, ui::UiLanguage::Instance().Formatted(kStrAudioDeviceMissing, {name}));
  }
}

int CDalmoApp::RunPhoneWindow() {
  PhoneWindowContext context{*store_,      link_,         session_,           sink_,
                             audio_.get(), &directories_, callHandler_.get(), calls_.get(),
                             &chargeInfo_, &charge_,      &roomInfo_};
  context.keys = keys_.get();
  context.auxCharges = &auxInfo_;
  context.wifi = &wifi_;
  context.queue = &queue_;
  context.messages = &messages_;
  context.shortcuts = &shortcuts_;
  if (factory_) phoneWindow_ = factory_(context);
  if (!phoneWindow_) phoneWindow_ = std::make_unique<CDalmoDlg>(context);
  QWidget* window = phoneWindow_->Widget();
  frontWindow_ = window;
  // The pipe dials from now on: busy while the phone is in use or one of
  // the program's modal dialogs is open.
  if (auto* phone = dynamic_cast<CDalmoDlg*>(phoneWindow_.get())) {
    pipe_->SetPhone([phone] {
      return (phone->PhoneCore().SharedStatus() & 0x01) != 0 || phone->ModalFlag().load();
    });
  }
  QApplication::setQuitOnLastWindowClosed(true);
  window->show();
  // The window's start checks the gateway again (in the background).
  StartWifi();
  DeliverNumbers();
  return QApplication::exec();
}

bool CDalmoApp::OnForwarded(std::optional<std::string> number) {
  TestLog(QStringLiteral("forwarded ") + (number ? FromCp1252(*number) : QStringLiteral("-")));
  if (number) QueueNumber(std::move(*number), DialOrigin::Forwarded);
  QWidget* modal = QApplication::activeModalWidget();
  const bool raised = BringToFront(modal ? modal : frontWindow_.data());
  DeliverNumbers();
  return raised;
}

void CDalmoApp::QueueNumber(std::string number, DialOrigin origin) {
  pendingNumbers_.emplace_back(std::move(number), origin);
}

void CDalmoApp::DeliverNumbers() {
  if (!phoneWindow_ || !phoneWindow_->CanDial()) return;
  while (!pendingNumbers_.empty()) {
    const auto [number, origin] = std::move(pendingNumbers_.front());
    pendingNumbers_.pop_front();
    phoneWindow_->Dial(number, origin);
  }
}

void CDalmoApp::Shutdown() {
  // In this order: sounds, audio and RTP stop; the link closes; the
  // data-memory cache empties; the call list is saved, the WiFi plans and
  // the keyboard shortcuts go; the missed-call manager
  // gives back its claims and stops; the local command pipe stops last.
  pipe_->SetPhone({});
  // A WiFi check in progress ends at once; nothing waits for the gateway.
  wifi_.Shutdown();
  phoneWindow_.reset();
  audio_.reset();
  if (session_.addressResolved) link_.Close();
  link_.ClearCache();
  // After the link: no record changes the list any more.
  if (calls_->SaveCalls() == CallStoreSave::kFailed) {
    DebugTrace("the call list could not be saved; the store before stays");
  }
  wifi_.ClearPlans();
  shortcuts_.Replace({});
  instance_.reset();
  StopMissedCalls(true);
  StopPipe();
}

void CDalmoApp::StartWifi() { wifi_.StartAsync(ReadWifiConfig(*store_)); }

bool CDalmoApp::StartPipe(QWidget* parent) { return pipeStep_->Start(parent); }

void CDalmoApp::StopPipe() { pipeStep_->Stop(); }

void CDalmoApp::CancelledLogin() {
  StopMissedCalls(false);
  if (session_.addressResolved) link_.Close();
  link_.ClearCache();
  instance_.reset();
  StopPipe();
}

}  // namespace zy
