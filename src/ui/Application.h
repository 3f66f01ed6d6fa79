#pragma once
// The program's start: the application object, the screen's scale, the
// pictures, and the main window, whose message loop runs until it closes.

#include <QApplication>
#include <exception>
#include <functional>

namespace pelto::ui {

// The application object. What an event handler raises past its window's
// guard (TGuard) stops here instead of ending the program: it is handed to
// the last-resort report, after the event, from the event loop.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Where what escaped goes (the main window's report); standard error
  // when there is none.
  static void SetLastResort(std::function<void(std::exception_ptr)> report);
};

int RunPelto(int argc, char** argv);

}  // namespace pelto::ui
