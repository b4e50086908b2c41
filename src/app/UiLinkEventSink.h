// The window side of the link's events: each event is posted to the window
// thread, where the one handler set for it takes it (the phone visits it).
// Nothing here blocks the receive thread.
//
// Threading: Post is called on the receive thread (or the phone's read
// worker); the handler is set on the window thread and runs there. Events
// still queued when the sink is destroyed are dropped. The sink must outlive
// the link client that calls it.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "link/LinkEventSink.h"

namespace zy::ui {

class UiLinkEventSink final : public LinkEventSink {
 public:
  using Handler = std::function<void(LinkEvent event)>;

  // Create on the window thread.
  UiLinkEventSink();
  ~UiLinkEventSink() override;

  // Where the events go on the window thread; an empty handler drops them.
  void SetHandler(Handler handler) { handler_ = std::move(handler); }

  void Post(LinkEvent event) override;

 private:
  // Lives on the window thread; queued calls die with it.
  std::unique_ptr<QObject> context_;
  Handler handler_;
};

}  // namespace zy::ui
