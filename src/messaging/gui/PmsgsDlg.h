// CPmsgsDlg, "Gestione messaggi di testo": the own extension's text
// messages in a modal panel: "Da", "Ricevuto", "Testo", sorted by header
// clicks; Delete removes the selected message on the PBX and reloads the
// list; "Stampa..." prints it; "Invia nuovo..." opens the send dialog
// through MsgSendHooks.
//
// OpenMessagesPanel is the one way the panel opens (the messages button of
// the phone window, a keyboard shortcut): it loads with the wait cursor,
// shows 311 when the load fails, and otherwise runs the panel with the
// modal flag set.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <atomic>
#include <functional>

#include "messaging/MsgInfo.h"

class QPushButton;
class QTreeView;
class QPrinter;

namespace zy {

class CExtInfo;
class CPdirInfo;
class LinkClient;
class MsgListModel;

// What "Invia nuovo..." acts through; the owner of the send dialog fills it.
// `runActive` tells whether an SMS run is in progress; if so the panel asks
// whether to stop it and calls `stopRun` on Yes (No opens nothing). Then
// `openSend` runs the send dialog over the panel. Empty functions: no run,
// and the button is disabled when there is no `openSend`.
struct MsgSendHooks {
  std::function<bool()> runActive;
  std::function<void()> stopRun;
  std::function<void(QWidget* parent)> openSend;
};

struct MsgPanelContext {
  LinkClient& link;
  uint16_t ownId = 0;
  const CExtInfo* extensions = nullptr;
  const CPdirInfo* directory = nullptr;
  CMsgInfo& messages;
  std::atomic<bool>* modalFlag = nullptr;
  MsgSendHooks send;
};

class CPmsgsDlg : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CPmsgsDlg)

 public:
  // The list is filled from `context.messages` as loaded.
  CPmsgsDlg(MsgPanelContext& context, QWidget* parent = nullptr);
  ~CPmsgsDlg() override;

  // Deletes the message of a shown row, reloads and refills; on a failed
  // delete or reload shows 311 and keeps the list. False when nothing was
  // deleted.
  bool DeleteRow(int row);
  // A header click (tests call it as the header does).
  void SortBy(int column);
  // Prints the list on `printer` ("Messaggi", bold title on each page,
  // grid); false when painting could not start.
  bool PrintTo(QPrinter& printer);
  // "Invia nuovo...": the SMS question when a run is in progress, then the
  // send dialog.
  void SendNew();

  QTreeView* View() const { return view_; }
  MsgListModel& Model() const { return *model_; }
  QPushButton* PrintButton() const { return print_; }
  QPushButton* SendButton() const { return send_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Refill();
  void Print();

  MsgPanelContext& context_;
  MsgListModel* model_ = nullptr;
  QTreeView* view_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* send_ = nullptr;
};

// Loads the messages (wait cursor) and runs the panel modally with the
// modal flag set; on a failed load shows 311 and opens nothing. False when
// the panel did not open.
bool OpenMessagesPanel(MsgPanelContext& context, QWidget* parent);

}  // namespace zy
