// pelto: the desktop program.

#include "ui/Application.h"

int main(int argc, char** argv) {
  return pelto::ui::RunPelto(argc, argv);
}
