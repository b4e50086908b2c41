/*
 * Builds the check-in and group dialog around a RoomGroupForm. Each edit is passed to the form,
 * and ShowForm copies the form's state back into the widgets once Load has opened it. At
 * construction the services get two wrappers: a message-box fallback, and an account creation that
 * runs on a worker thread while the dialog goes on processing events other than input. Up and Down
 * on the group box step the number through the form just as typing does, and OK asks the form
 * whether the dialog may close.
 */
#include "hotel/gui/RoomgrpDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <chrono>
#include <future>

#include "base/gui/BusyCursor.h"
#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

// Maps the form's three operator states onto the tristate check box; anything that is not on or
// mixed becomes unchecked.
Qt::CheckState ToCheck(GroupOperatorState s) {
  switch (s) {
    case GroupOperatorState::kOn:
      return Qt::Checked;
    case GroupOperatorState::kMixed:
      return Qt::PartiallyChecked;
    case GroupOperatorState::kOff:
      break;
  }
  return Qt::Unchecked;
}

GroupOperatorState FromCheck(Qt::CheckState s) {
  switch (s) {
    case Qt::Checked:
      return GroupOperatorState::kOn;
    case Qt::PartiallyChecked:
      return GroupOperatorState::kMixed;
    case Qt::Unchecked:
      break;
  }
  return GroupOperatorState::kOff;
}

}  // namespace

CRoomgrpDlg::CRoomgrpDlg(LinkClient& link, std::vector<CExtEntry> members, bool checkIn,
                         RoomGroupServices services, QWidget* parent)
    : QDialog(parent),
      link_(link),
      services_(std::move(services)),
      form_(std::move(members), checkIn, ui::UiLanguage::Instance().Current()) {
  setObjectName(QStringLiteral("RoomgrpDlg"));
  // A show function given by the caller is kept. Otherwise messages appear as boxes over this
  // dialog, with the critical icon for errors.
  if (!services_.show) {
    services_.show = [this](const RoomGroupMessage& m) {
      ui::MessageBoxCall call;
      call.icon = m.error ? QMessageBox::Critical : QMessageBox::Information;
      call.title = QCoreApplication::applicationName();
      call.text = FromCp1252(m.text);
      (void)ui::ShowMessageBox(this, call);
    };
  }
  // The gateway is asked on a worker; the window goes on painting.
  if (services_.createAccount) {
    // The caller's function is captured by value before services_.createAccount is replaced by
    // this wrapper, so the worker calls the original function and not the wrapper.
    services_.createAccount = [inner = services_.createAccount](const std::string& room,
                                                                int32_t plan) {
      const ui::BusyCursor busy;
      auto pending = std::async(std::launch::async, inner, room, plan);
      // Every 20 ms the window thread processes pending events other than user input. The dialog
      // therefore repaints but cannot be typed into or clicked until the worker is done. get then
      // returns the worker's result, or rethrows what it threw.
      while (pending.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      }
      return pending.get();
    };
  }

  groupLabel_ = new QLabel(this);
  group_ = new QLineEdit(this);
  // Only empty text or one or two digits can be typed.
  group_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), group_));
  group_->setMaxLength(2);
  // The filter sees Up and Down before the line edit does.
  group_->installEventFilter(this);
  groupLabel_->setBuddy(group_);
  descriptionLabel_ = new QLabel(this);
  description_ = new QLineEdit(this);
  description_->setMaxLength(254);
  descriptionLabel_->setBuddy(description_);
  operator_ = new QCheckBox(this);
  operator_->setTristate(true);
  wifi_ = new QCheckBox(this);
  wifi_->setEnabled(false);
  plans_ = new QListWidget(this);
  plans_->setEnabled(false);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons_, &QDialogButtonBox::accepted, this, &CRoomgrpDlg::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  connect(group_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (updating_) return;
    // When the form accepts a new group number, it may supply that group's description, which then
    // replaces the text in the description box.
    if (form_.SetGroupText(text.toStdString(), services_)) {
      description_->setText(FromCp1252(form_.Description()));
    }
  });
  connect(description_, &QLineEdit::textEdited, this,
          [this](const QString& text) { form_.SetDescription(ToCp1252(text)); });
  connect(operator_, &QCheckBox::stateChanged, this, [this](int state) {
    // updating_ keeps ShowForm's setCheckState from being passed back to the form as if the person
    // had clicked.
    if (!updating_) form_.SetOperator(FromCheck(static_cast<Qt::CheckState>(state)));
  });
  connect(wifi_, &QCheckBox::toggled, this, [this](bool on) {
    form_.SetWifiRequested(on);
    // The plan list can be used only while WiFi is requested.
    plans_->setEnabled(on);
  });
  connect(plans_, &QListWidget::currentRowChanged, this,
          [this](int row) { form_.ChoosePlan(row); });

  auto* fields = new QFormLayout;
  fields->addRow(groupLabel_, group_);
  fields->addRow(descriptionLabel_, description_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(operator_);
  layout->addWidget(wifi_);
  layout->addWidget(plans_, 1);
  layout->addWidget(buttons_);
  setTabOrder(group_, description_);
  setTabOrder(description_, operator_);
  setTabOrder(operator_, wifi_);
  setTabOrder(wifi_, plans_);
  setTabOrder(plans_, buttons_);
  Relabel();
  resize(460, 320);
}

CRoomgrpDlg::~CRoomgrpDlg() = default;

bool CRoomgrpDlg::Load(std::vector<WifiPlanOffer> plans) {
  // Open may refuse and show its own message through services_. The widgets are then left
  // unfilled, and the caller must not show the dialog.
  if (!form_.Open(link_, std::move(plans), services_)) return false;
  ShowForm();
  return true;
}

void CRoomgrpDlg::ShowForm() {
  // Whatever the earlier state, each fill leaves WiFi unticked and the plan list disabled with no
  // row chosen.
  updating_ = true;
  setWindowTitle(FromCp1252(form_.Title()));
  setAccessibleName(windowTitle());
  group_->setText(QString::fromStdString(form_.GroupText()));
  description_->setText(FromCp1252(form_.Description()));
  operator_->setCheckState(ToCheck(form_.Operator()));
  plans_->clear();
  for (const std::string& line : form_.PlanLines()) plans_->addItem(FromCp1252(line));
  wifi_->setEnabled(form_.WifiOffered());
  wifi_->setChecked(false);
  plans_->setEnabled(false);
  plans_->setCurrentRow(-1);
  updating_ = false;
}

void CRoomgrpDlg::Step(int delta) {
  const QString text = group_->text();
  // Empty text with Up starts from -1, so the first step gives 0; empty text with Down starts from
  // 1 and also gives 0. Otherwise "7" with Down gives 6, and "0" with Down stays 0 because of the
  // clamp.
  const int now = text.isEmpty() ? (delta > 0 ? -1 : 1) : text.toInt();
  const int next = std::clamp(now + delta, 0, kMaxGroupNumber);
  group_->setText(QString::number(next));
  // setText does not emit textEdited, so the form is told directly, in the same way the textEdited
  // handler would tell it.
  if (form_.SetGroupText(std::to_string(next), services_)) {
    description_->setText(FromCp1252(form_.Description()));
  }
}

bool CRoomgrpDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == group_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? 1 : -1);
      // The arrow key is consumed here; other keys, and events of other widgets, go on to the base
      // filter.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CRoomgrpDlg::accept() {
  // The form decides. When its result does not allow closing, the dialog stays open with that
  // result stored.
  result_ = form_.Accept(link_, services_);
  if (result_.close) QDialog::accept();
}

void CRoomgrpDlg::Relabel() {
  groupLabel_->setText(tr("&Gruppo (0-99):"));
  group_->setAccessibleName(tr("Numero del gruppo"));
  group_->setAccessibleDescription(tr("Da 0 a 99; i tasti freccia su e giù cambiano il numero"));
  descriptionLabel_->setText(tr("&Descrizione:"));
  description_->setAccessibleName(tr("Descrizione del gruppo"));
  description_->setAccessibleDescription(tr("Salvata per i gruppi da 1 a 32"));
  operator_->setText(tr("&Operatore del gruppo"));
  operator_->setAccessibleName(tr("Operatore del gruppo"));
  operator_->setAccessibleDescription(
      tr("Parzialmente selezionato: gli interni scelti differiscono e restano come sono"));
  wifi_->setText(tr("Richiesto &WiFi"));
  wifi_->setAccessibleName(tr("Richiesto WiFi"));
  wifi_->setAccessibleDescription(tr("Crea un account WiFi per ogni camera sul piano scelto"));
  plans_->setAccessibleName(tr("Piani WiFi"));
  plans_->setAccessibleDescription(tr("Prezzo e nome di ogni piano del gateway"));
  buttons_->button(QDialogButtonBox::Ok)->setText(tr("OK"));
  buttons_->button(QDialogButtonBox::Ok)->setAccessibleName(tr("OK"));
  buttons_->button(QDialogButtonBox::Cancel)->setText(tr("Annulla"));
  buttons_->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Annulla"));
}

void CRoomgrpDlg::changeEvent(QEvent* event) {
  // Relabel applies every translated text again when the application language changes.
  if (event->type() == QEvent::LanguageChange) Relabel();
  QDialog::changeEvent(event);
}

}  // namespace zy
