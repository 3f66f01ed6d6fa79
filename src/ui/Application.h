#pragma once
// The program's start: the application object, the screen's scale, the
// pictures, and the main window, whose message loop runs until it closes.

namespace pelto::ui {

int RunPelto(int argc, char** argv);

}  // namespace pelto::ui
