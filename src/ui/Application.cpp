#include "ui/Application.h"

#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/MainWindow.h"
#include "ui/Resources.h"
#include "ui/Scale.h"
#include "ui/SignalQuit.h"

namespace pelto::ui {

namespace {

std::function<void(std::exception_ptr)>& LastResort() {
  static std::function<void(std::exception_ptr)> report;
  return report;
}

void WriteToStandardError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pelto: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "pelto: an unknown failure\n");
  }
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TApplication::SetLastResort(std::function<void(std::exception_ptr)> report) {
  LastResort() = std::move(report);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    WriteToStandardError(error);
    // Reported once the event is over, from the event loop.
    if (LastResort())
      QTimer::singleShot(0, this, [error] {
        if (LastResort()) LastResort()(error);
      });
    return false;
  }
}

int RunPelto(int argc, char** argv) {
  TApplication app(argc, argv);
  // Qt has taken its own options out of argv by now.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  QApplication::setApplicationName(QStringLiteral("Pelto"));
  QApplication::setDesktopFileName(QStringLiteral("pelto"));
  QApplication::setWindowIcon(TResources::AppIcon());
  ReadScreenScale();
  Resources();  // the image lists for this screen

  TfrmMain window(arguments);
  // A request to end (SIGTERM, SIGINT, SIGHUP) closes the window as Quit does.
  TSignalQuit quitOnSignal([&window] { window.close(); });
  window.show();
  return app.exec();
}

}  // namespace pelto::ui
