#include "ui/Application.h"

#include <QApplication>
#include <string>
#include <vector>

#include "ui/MainWindow.h"
#include "ui/Resources.h"
#include "ui/Scale.h"
#include "ui/SignalQuit.h"

namespace pelto::ui {

int RunPelto(int argc, char** argv) {
  QApplication app(argc, argv);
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
