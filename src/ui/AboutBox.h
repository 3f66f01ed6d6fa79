#pragma once
// The about box: the program's icon, name and version, a notice, and links
// to the program's web site and its support address.

#include <QDialog>

namespace pelto::ui {

class IPrompts;

// "Version %d.%d (build %d)" with the version the program was built as.
QString VersionLine();

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kWebAddress = "https://pelto.example.org/";
  static constexpr const char* kMailAddress = "support@pelto.example.org";

  TfrmAbout(QWidget* parent, IPrompts& prompts);
};

}  // namespace pelto::ui
