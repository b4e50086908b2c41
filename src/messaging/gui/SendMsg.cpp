/*
 * Sends one typed text to a recipient chosen by one of four modes, through the dialog's buttons.
 * The constructor builds the widgets and wires every input change to UpdateStates, which enables
 * only the current mode's input and gates OK. OK runs Send. Send handles the internal message and
 * the single SMS itself, and hands list and area sends to SendList and SendArea, which cancel any
 * SMS run, start a new one on the context's CSmsInfo and close the dialog.
 */
#include "messaging/gui/SendMsg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <fstream>
#include <sstream>

#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "link/FrameBuilders.h"
#include "messaging/SmsList.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

// Looks up the UI text for a string id in the current language.
QString Loaded(int id) { return ui::UiLanguage::Instance().Text(id); }

// Replaces each "%n" in the loaded text with args[n-1]; for example, {"a.txt"} turns "%1" into
// "a.txt". A placeholder with no matching argument stays as it is.
QString Filled(int id, const QStringList& args) {
  QString text = Loaded(id);
  for (int i = 0; i < args.size(); ++i) text.replace(QString("%%1").arg(i + 1), args[i]);
  return text;
}

// Reads the whole file as raw bytes. It is false when the file cannot be opened or the read hits a
// stream error; `out` is left alone on failure.
bool ReadBytes(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return false;
  out = std::move(s).str();
  return true;
}

}  // namespace

CSendMsg::CSendMsg(SendMsgContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
  setWindowTitle(tr("Invia nuovo messaggio"));
  setAccessibleName(windowTitle());

  // Button ids are the Mode values 0..3, so idClicked can cast the id straight to Mode.
  group_ = new QButtonGroup(this);
  const QString modeTexts[4] = {tr("messaggio a interno"), tr("messaggio a numero (SMS)"),
                                tr("messaggio ad elenco (SMS)"), tr("messaggio ad area (SMS)")};
  for (int m = 0; m < 4; ++m) {
    modes_[m] = new QRadioButton(modeTexts[m], this);
    modes_[m]->setAccessibleName(modeTexts[m]);
    group_->addButton(modes_[m], m);
  }

  extension_ = new QComboBox(this);
  extension_->setAccessibleName(tr("Interno"));
  for (const CExtEntry& e : context_.extensions)
    extension_->addItem(FromCp1252(e.number) + "-" + FromCp1252(e.name), e.objectId);
  // Index -1 starts with no extension chosen, so OK stays disabled in internal mode until one is
  // picked.
  extension_->setCurrentIndex(-1);

  number_ = new QLineEdit(this);
  number_->setAccessibleName(tr("Numero"));

  file_ = new QLineEdit(this);
  file_->setAccessibleName(tr("File elenco destinatari"));
  browse_ = new QPushButton(tr("Sfoglia..."), this);
  browse_->setAccessibleName(tr("Sfoglia..."));
  browse_->setAccessibleDescription(tr("File elenco destinatari"));

  area_ = new QComboBox(this);
  area_->setAccessibleName(Loaded(kStrSmsArea));
  // Item data is the 0-based area, while the label shows it 1-based: area 0 reads as "<area text>
  // 1".
  for (int a = 0; a < kAreaCount; ++a)
    area_->addItem(QString("%1 %2").arg(Loaded(kStrSmsArea)).arg(a + 1), a);
  area_->setCurrentIndex(-1);

  text_ = new QLineEdit(this);
  // The line edit counts characters, but Send cuts again after the Cp1252 conversion, by bytes.
  text_->setMaxLength(static_cast<int>(kMaxSmsText));
  text_->setAccessibleName(tr("Messaggio"));
  auto* textLabel = new QLabel(tr("&Messaggio:"), this);
  textLabel->setBuddy(text_);

  ok_ = new QPushButton(tr("OK"), this);
  ok_->setAccessibleName(tr("OK"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(tr("Annulla"), this);
  cancel_->setAccessibleName(tr("Annulla"));

  auto* grid = new QGridLayout;
  grid->addWidget(modes_[kInternal], 0, 0);
  grid->addWidget(extension_, 0, 1, 1, 2);
  grid->addWidget(modes_[kNumber], 1, 0);
  grid->addWidget(number_, 1, 1, 1, 2);
  grid->addWidget(modes_[kList], 2, 0);
  grid->addWidget(file_, 2, 1);
  grid->addWidget(browse_, 2, 2);
  grid->addWidget(modes_[kArea], 3, 0);
  grid->addWidget(area_, 3, 1, 1, 2);
  grid->addWidget(textLabel, 4, 0);
  grid->addWidget(text_, 4, 1, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  // Keyboard order: the modes, each input, the text, the buttons.
  setTabOrder(modes_[kInternal], extension_);
  setTabOrder(extension_, modes_[kNumber]);
  setTabOrder(modes_[kNumber], number_);
  setTabOrder(number_, modes_[kList]);
  setTabOrder(modes_[kList], file_);
  setTabOrder(file_, browse_);
  setTabOrder(browse_, modes_[kArea]);
  setTabOrder(modes_[kArea], area_);
  setTabOrder(area_, text_);
  setTabOrder(text_, ok_);
  setTabOrder(ok_, cancel_);

  // Without SMS rights only the internal mode can be chosen; SetMode refuses the others too.
  for (int m = kNumber; m <= kArea; ++m) modes_[m]->setEnabled(context_.smsAllowed);
  modes_[kInternal]->setChecked(true);

  connect(group_, &QButtonGroup::idClicked, this, [this](int id) { SetMode(Mode(id)); });
  connect(extension_, &QComboBox::currentIndexChanged, this, [this] { UpdateStates(); });
  connect(area_, &QComboBox::currentIndexChanged, this, [this] { UpdateStates(); });
  connect(number_, &QLineEdit::textChanged, this, [this] { UpdateStates(); });
  connect(file_, &QLineEdit::textChanged, this, [this] { UpdateStates(); });
  connect(text_, &QLineEdit::textChanged, this, [this] { UpdateStates(); });
  connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(ok_, &QPushButton::clicked, this, [this] { (void)Send(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Run after every widget exists, so the first enable states and the OK state are set through the
  // same path as later changes.
  SetMode(kInternal);
  text_->setFocus();
}

void CSendMsg::SetMode(Mode mode) {
  // An SMS mode without rights is ignored, and mode_ and the radio buttons keep their state.
  if (mode != kInternal && !context_.smsAllowed) return;
  mode_ = mode;
  modes_[mode]->setChecked(true);
  UpdateStates();
}

// Each input is enabled only in its own mode. OK also needs the current mode's input and a
// non-empty text: in number mode with "123" typed but no text, OK stays disabled.
void CSendMsg::UpdateStates() {
  extension_->setEnabled(mode_ == kInternal);
  number_->setEnabled(mode_ == kNumber);
  file_->setEnabled(mode_ == kList);
  browse_->setEnabled(mode_ == kList);
  area_->setEnabled(mode_ == kArea);
  bool input = false;
  switch (mode_) {
    case kInternal:
      input = extension_->currentIndex() >= 0;
      break;
    case kNumber:
      input = !number_->text().isEmpty();
      break;
    case kList:
      input = !file_->text().isEmpty();
      break;
    case kArea:
      input = area_->currentIndex() >= 0;
      break;
  }
  ok_->setEnabled(input && !text_->text().isEmpty());
}

// A cancelled file dialog returns an empty name, which leaves the typed path unchanged.
void CSendMsg::Browse() {
  const QString file = QFileDialog::getOpenFileName(this, tr("File elenco destinatari"),
                                                    file_->text(), tr("File di testo (*.txt)"));
  if (!file.isEmpty()) file_->setText(file);
}

bool CSendMsg::Send() {
  // A call from code follows the same rules as the button: nothing happens while OK is disabled.
  if (!ok_->isEnabled()) return false;
  // The text is cut after conversion, so it never exceeds kMaxSmsText bytes.
  const std::string text = ToCp1252(text_->text()).substr(0, kMaxSmsText);
  bool sent = false;
  switch (mode_) {
    case kInternal:
      sent = SendTextMessage(context_.link,
                             static_cast<uint16_t>(extension_->currentData().toUInt()), text);
      break;
    case kNumber:
      sent = SendSms(context_.link, ToCp1252(number_->text()), text);
      break;
    case kList:
      // List and area sends show their own messages and decide themselves whether the dialog
      // closes.
      return SendList(text);
    case kArea:
      return SendArea(text);
  }
  // A failed internal or single SMS send keeps the dialog open, so the user can try again.
  if (!sent) {
    ui::ShowError(this, Loaded(kStrSmsSendFailed));
    return false;
  }
  accept();
  return true;
}

bool CSendMsg::SendList(const std::string& text) {
  // The current run is cancelled before the file is read, so it stays cancelled even when the read
  // fails or the user answers No.
  context_.sms.Cancel();
  const QString path = file_->text();
  std::string bytes;
  if (!ReadBytes(path.toStdString(), bytes)) {
    ui::ShowError(this, Filled(kStrSmsCannotOpen, {path}));
    return false;
  }
  SmsList list = ParseSmsList(bytes);
  // Each refused line gets its own warning, one after another, before the count question.
  for (size_t line : list.refusedLines) {
    ui::MessageBoxCall warn;
    warn.icon = QMessageBox::Warning;
    warn.title = windowTitle();
    warn.text = Filled(kStrSmsBadLine, {QString::number(line)});
    (void)ui::ShowMessageBox(this, warn);
  }
  ui::MessageBoxCall ask;
  ask.icon = QMessageBox::Question;
  ask.title = windowTitle();
  ask.text = Filled(kStrSmsImported,
                    {QString::number(list.recipients.size()), QString::number(list.linesRead)});
  ask.buttons = QMessageBox::Yes | QMessageBox::No;
  // No is the default, so pressing Enter does not start a run.
  ask.defaultButton = QMessageBox::No;
  if (ui::ShowMessageBox(this, ask) != QMessageBox::Yes) return false;
  // When Yes is chosen with no recipients, no run starts, but the dialog still closes and reports
  // success.
  if (!list.recipients.empty())
    context_.sms.StartRun(list.recipients, text, ListReportPath(path.toStdString()));
  accept();
  return true;
}

bool CSendMsg::SendArea(const std::string& text) {
  context_.sms.Cancel();
  const auto area = static_cast<uint8_t>(area_->currentData().toUInt());
  std::vector<SmsRecipient> recipients;
  // Without a directory the run starts with an empty recipient list.
  if (context_.directory) recipients = AreaRecipients(*context_.directory, area);
  context_.sms.StartRun(recipients, text, AreaReportPath(context_.areaReportFolder, area));
  accept();
  return true;
}

}  // namespace zy
