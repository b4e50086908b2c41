/*
 * Queues each event to the window thread through a context object, where whatever handler is set
 * at that moment receives it.
 */
#include "app/UiLinkEventSink.h"

#include <QMetaObject>

namespace zy::ui {

UiLinkEventSink::UiLinkEventSink() : context_(std::make_unique<QObject>()) {}

UiLinkEventSink::~UiLinkEventSink() = default;

void UiLinkEventSink::Post(LinkEvent event) {
  QMetaObject::invokeMethod(
      context_.get(),
      [this, event = std::move(event)]() mutable {
        if (handler_) handler_(std::move(event));
      },
      Qt::QueuedConnection);
}

}  // namespace zy::ui
