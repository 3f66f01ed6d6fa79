#pragma once
// The options window: the author's name and e-mail, the comparison tool,
// and the file managers' folder command. It edits the options of a
// TOptionsState (workspace/OptionsState.h); what it enables comes from
// workspace/OptionsActions.h. This file only wires the widgets to them.

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pelto {
class TOptionsState;
}

namespace pelto::ui {

class IPrompts;

class TfrmOptions : public QDialog {
  Q_OBJECT

 public:
  TfrmOptions(QWidget* parent, IPrompts& prompts, TOptionsState& state);

  QLineEdit& UserName() const { return *edUserName_; }
  QLineEdit& EMail() const { return *edEMail_; }
  QComboBox& ComparerType() const { return *cbComparerType_; }
  QLineEdit& ComparerFileName() const { return *edComparerFileName_; }
  QPushButton& ChooseComparerFile() const { return *btnComparerFileName_; }
  QLineEdit& CommandLineParameters() const { return *edCommandLineParameters_; }
  QPushButton& AddUpdateFolderCommand() const { return *btnAddUpdateRegistry_; }
  QPushButton& RemoveFolderCommand() const { return *btnRemoveFromRegistry_; }
  // The line saying what the last folder command did.
  QLabel& FolderCommandLine() const { return *lbFolderCommand_; }
  QPushButton& Ok() const { return *btnOK_; }
  QPushButton& Cancel() const { return *btnCancel_; }

 private:
  void CreateControls();
  void ShowFields();
  void UpdateEnabled();
  void ChooseFile();
  void RunFolderCommand(bool add);
  void AcceptFields();
  // Every way in from Qt: a failure is reported and the window stays.
  void Guarded(const std::function<void()>& command);

  IPrompts& prompts_;
  TOptionsState& form_;

  QLineEdit* edUserName_;
  QLineEdit* edEMail_;
  QComboBox* cbComparerType_;
  QLineEdit* edComparerFileName_;
  QPushButton* btnComparerFileName_;
  QLineEdit* edCommandLineParameters_;
  QPushButton* btnAddUpdateRegistry_;
  QPushButton* btnRemoveFromRegistry_;
  QLabel* lbFolderCommand_;
  QPushButton* btnOK_;
  QPushButton* btnCancel_;
};

}  // namespace pelto::ui
