// The main window's place, size and splitter positions, remembered per
// user in the state folder (settings/WindowLayout.h) when the window
// closes and taken again when it opens. A remembered place that no screen
// shows any more is not taken; a layout that cannot be read or written is
// no reason to bother the user.

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <algorithm>

#include "settings/WindowLayout.h"
#include "ui/MainWindow.h"

namespace pelto::ui {

namespace {

constexpr const char* kWindow = "MainWindow";

std::string NameOf(const QSplitter& splitter) {
  return std::string(kWindow) + "." + splitter.objectName().toStdString();
}

bool OnSomeScreen(const QRect& rect) {
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().intersects(rect)) return true;
  return false;
}

}  // namespace

void TfrmMain::RestoreLayout() {
  TWindowLayout layout;
  try {
    layout.LoadFromFile(WindowLayoutFilePath());
  } catch (const std::exception&) {
    return;  // the defaults then
  }
  if (const auto w = layout.Get(kWindow); w && w->size() == 5) {
    const QRect rect((*w)[0], (*w)[1], (*w)[2], (*w)[3]);
    if (rect.width() > 0 && rect.height() > 0 && OnSomeScreen(rect)) {
      setGeometry(rect);
    }
    if ((*w)[4] != 0) setWindowState(windowState() | Qt::WindowMaximized);
  }
  for (QSplitter* splitter : {splitter1_, splitterVert_, splitterRight_}) {
    const auto sizes = layout.Get(NameOf(*splitter));
    if (!sizes || static_cast<int>(sizes->size()) != splitter->count()) continue;
    if (std::any_of(sizes->begin(), sizes->end(), [](int s) { return s <= 0; })) continue;
    splitter->setSizes(QList<int>(sizes->begin(), sizes->end()));
  }
}

void TfrmMain::SaveLayout() {
  TWindowLayout layout;
  const QRect normal = isMaximized() ? normalGeometry() : geometry();
  layout.Set(kWindow, {normal.x(), normal.y(), normal.width(), normal.height(), isMaximized()});
  for (const QSplitter* splitter : {splitter1_, splitterVert_, splitterRight_}) {
    const QList<int> sizes = splitter->sizes();
    layout.Set(NameOf(*splitter), std::vector<int>(sizes.begin(), sizes.end()));
  }
  try {
    layout.SaveToFile(WindowLayoutFilePath());
  } catch (const std::exception&) {
    // Next time the window opens as it does the first time.
  }
}

}  // namespace pelto::ui
