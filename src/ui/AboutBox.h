#pragma once
// The about box: the program's icon, name and version, a notice, and links
// to the program's web site and its support address.

#include <QDialog>

#include "workspace/UpdateCheck.h"

namespace pelto::ui {

class IPrompts;

// The version the program was built as (CMake's project version: major,
// minor, patch as the release, tweak as the build); the update check
// compares it too.
TProgramVersion ProgramVersion();
// "Version %d.%d (build %d)" with it.
QString VersionLine();

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kWebAddress = "https://pelto.example.org/";
  static constexpr const char* kMailAddress = "support@pelto.example.org";

  TfrmAbout(QWidget* parent, IPrompts& prompts);
};

}  // namespace pelto::ui
