#pragma once
// Calls a function on the user-interface thread when the program is asked
// to end by a signal (platform/Signals.h).

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace pelto::ui {

class TSignalQuit : public QObject {
  Q_OBJECT

 public:
  explicit TSignalQuit(std::function<void()> quit);
  ~TSignalQuit() override;

 private:
  std::function<void()> quit_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace pelto::ui
