/*
 * Watches the descriptor from platform::TerminationRequests; each time it turns readable, the
 * request is acknowledged and the stored function runs, and a negative descriptor leaves nothing
 * watched.
 */
#include "ui/SignalQuit.h"

#include <QSocketNotifier>

#include "platform/Signals.h"

namespace pelto::ui {

TSignalQuit::TSignalQuit(std::function<void()> quit) : quit_(std::move(quit)) {
  const int fd = platform::TerminationRequests();
  if (fd < 0) return;
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    platform::AcknowledgeTermination();
    quit_();
  });
}

TSignalQuit::~TSignalQuit() = default;

}  // namespace pelto::ui
