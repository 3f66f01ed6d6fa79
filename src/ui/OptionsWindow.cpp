/*
 * Builds the options dialog and moves its values between the widgets and a TOptionsState. The
 * constructor first creates the widgets and then fills them from `form_.Fields()`; it must do it
 * in that order because ShowFields writes into widgets that CreateControls makes. Which fields and
 * buttons are enabled is recomputed from the comparer type's combo index whenever that index
 * changes. Every button except Cancel runs through Guarded. OK turns the field texts back into
 * bytes, keeping the original bytes of any field left unchanged, then hands them to `form_.Accept`
 * before closing.
 */
#include "ui/OptionsWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "platform/Errors.h"
#include "ui/Prompts.h"
#include "ui/TextDecode.h"
#include "workspace/OptionsActions.h"
#include "workspace/OptionsState.h"

namespace pelto::ui {

namespace {

// The dialog's smallest fixed size; it grows to the layout's size hint when that is larger.
constexpr int kClientWidth = 398;
constexpr int kClientHeight = 390;
// Where the "..." dialog starts when the field names no folder.
constexpr const char* kProgramsFolder = "/usr/bin";

// A bold, coloured caption that heads a group and spans both grid columns.
QLabel* GroupTitle(const QString& text, QWidget* parent) {
  auto* title = new QLabel(text, parent);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  QPalette palette = title->palette();
  palette.setColor(QPalette::WindowText, QColor(0x00, 0x80, 0xFF));
  title->setPalette(palette);
  return title;
}

QLineEdit* Edit(const char* name, const QString& accessible, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setAccessibleName(accessible);
  return edit;
}

// The accessible name drops the '&' mnemonic marker, so "&OK" would be read as "OK".
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAccessibleName(QString(text).remove(QLatin1Char('&')));
  return button;
}

// The picture of the menu entry, drawn from its SVG at the screen's scale.
QLabel* FolderMenuPicture(QWidget* parent) {
  // The picture is rendered into a pixmap of `size * ratio` device pixels, while the label keeps
  // the SVG's logical size. For example, a 100x60 SVG at ratio 2 gives a 200x120 pixmap in a
  // 100x60 label, so it stays sharp on high-density screens.
  QSvgRenderer svg(QStringLiteral(":/pelto/icons/folder-menu.svg"));
  const QSize size = svg.defaultSize();
  const qreal ratio = parent->devicePixelRatioF();
  QPixmap picture(size * ratio);
  picture.setDevicePixelRatio(ratio);
  // A new QPixmap's contents are undefined, so it is cleared before the SVG is drawn on it.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  // The painter must finish before the pixmap is handed to the label.
  painter.end();
  auto* label = new QLabel(parent);
  label->setObjectName("imgFolderCommand");
  label->setPixmap(picture);
  label->setFixedSize(size);
  label->setAccessibleName(QStringLiteral("The folder menu's entry \"Run Pelto\""));
  return label;
}

// The field's text as bytes: those it was filled from while it shows them
// unchanged (a name that is not UTF-8 stays as it was), else UTF-8.
std::string Text(const QLineEdit& edit, const std::string& shown) {
  // When the text still equals the decoded original, the original bytes are returned as they were.
  // This way a value that does not decode cleanly is not re-encoded as different UTF-8.
  if (edit.text() == DecodeBytes(shown)) return shown;
  return edit.text().toUtf8().toStdString();
}

}  // namespace

// Widgets are created before ShowFields fills them; the form is held by reference and must outlive
// the dialog.
TfrmOptions::TfrmOptions(QWidget* parent, IPrompts& prompts, TOptionsState& form)
    : QDialog(parent), prompts_(prompts), form_(form) {
  setObjectName("frmOptions");
  setWindowTitle(QStringLiteral("Options"));
  // Without auto-fill, the palette's window colour would not be painted behind the widgets.
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  CreateControls();
  ShowFields();
}

void TfrmOptions::CreateControls() {
  edUserName_ = Edit("edUserName", QStringLiteral("User Name"), this);
  edEMail_ = Edit("edEMail", QStringLiteral("E-Mail"), this);
  cbComparerType_ = new QComboBox(this);
  cbComparerType_->setObjectName("cbComparerType");
  cbComparerType_->setAccessibleName(QStringLiteral("Type"));
  // In the order of the types' values: the list's index is the stored type.
  for (int type = 0; type < kComparerTypeCount; ++type)
    cbComparerType_->addItem(QString::fromStdString(ComparerTypeName(type)));
  // This is only a starting value; ShowFields sets the stored type right after.
  cbComparerType_->setCurrentIndex(0);
  edComparerFileName_ = Edit("edComparerFileName", QStringLiteral("File Name"), this);
  btnComparerFileName_ = Button(QStringLiteral("..."), "btnComparerFileName", this);
  btnComparerFileName_->setAccessibleName(QStringLiteral("Choose the comparison program"));
  btnComparerFileName_->setFixedWidth(32);
  edCommandLineParameters_ = Edit("edCommandLineParameters", QStringLiteral("Parameters"), this);
  btnAddUpdateRegistry_ = Button(QStringLiteral("Add / Update"), "btnAddUpdateRegistry", this);
  btnRemoveFromRegistry_ = Button(QStringLiteral("Remove"), "btnRemoveFromRegistry", this);
  lbFolderCommand_ = new QLabel(this);
  lbFolderCommand_->setObjectName("lbFolderCommand");
  lbFolderCommand_->setAccessibleName(QStringLiteral("What the folder command did"));
  lbFolderCommand_->setWordWrap(true);
  lbFolderCommand_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  btnOK_ = Button(QStringLiteral("OK"), "btnOK", this);
  btnOK_->setDefault(true);
  btnCancel_ = Button(QStringLiteral("Cancel"), "btnCancel", this);

  // Column 0 holds the captions and column 1 the fields, with a fixed minimum width for the
  // captions.
  auto* fields = new QGridLayout;
  fields->setColumnMinimumWidth(0, 80);
  int row = 0;
  // Each call fills the current row and advances `row`, which is captured by reference. The buddy
  // lets the caption's shortcut focus the field. With an `extra` widget, the field takes the
  // stretch and the extra keeps its own width.
  const auto addRow = [&](const QString& caption, QWidget* field, QWidget* extra = nullptr) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(field);
    fields->addWidget(label, row, 0);
    if (extra) {
      auto* both = new QHBoxLayout;
      both->setSpacing(4);
      both->addWidget(field, 1);
      both->addWidget(extra);
      fields->addLayout(both, row, 1);
    } else {
      fields->addWidget(field, row, 1);
    }
    ++row;
  };
  fields->addWidget(GroupTitle(QStringLiteral("Information:"), this), row++, 0, 1, 2);
  addRow(QStringLiteral("User Name:"), edUserName_);
  addRow(QStringLiteral("E-Mail:"), edEMail_);
  // An 8-pixel empty row separates the groups.
  fields->setRowMinimumHeight(row++, 8);
  fields->addWidget(GroupTitle(QStringLiteral("External Comparer:"), this), row++, 0, 1, 2);
  addRow(QStringLiteral("Type:"), cbComparerType_);
  addRow(QStringLiteral("File Name:"), edComparerFileName_, btnComparerFileName_);
  addRow(QStringLiteral("Parameters:"), edCommandLineParameters_);
  fields->setRowMinimumHeight(row++, 8);
  fields->addWidget(
      GroupTitle(QStringLiteral("File Manager Context Menu (Nautilus, Dolphin, Nemo):"), this),
      row++, 0, 1, 2);

  auto* menuButtons = new QVBoxLayout;
  menuButtons->addWidget(btnAddUpdateRegistry_);
  menuButtons->addWidget(btnRemoveFromRegistry_);
  menuButtons->addStretch(1);
  auto* menu = new QHBoxLayout;
  menu->addLayout(menuButtons);
  menu->addSpacing(12);
  menu->addWidget(FolderMenuPicture(this), 0, Qt::AlignTop);
  menu->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK_);
  buttons->addWidget(btnCancel_);

  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(16, 12, 16, 12);
  all->addLayout(fields);
  all->addLayout(menu);
  all->addWidget(lbFolderCommand_);
  all->addStretch(1);
  all->addLayout(buttons);
  // For example, a layout hint of 420x380 gives a fixed size of 420x390.
  setFixedSize(QSize(kClientWidth, kClientHeight).expandedTo(all->sizeHint()));

  // The combo index is the comparer type, so each change re-applies the enabling rules.
  connect(cbComparerType_, &QComboBox::currentIndexChanged, this,
          [this] { Guarded([this] { UpdateEnabled(); }); });
  connect(btnComparerFileName_, &QPushButton::clicked, this,
          [this] { Guarded([this] { ChooseFile(); }); });
  connect(btnAddUpdateRegistry_, &QPushButton::clicked, this,
          [this] { Guarded([this] { RunFolderCommand(true); }); });
  connect(btnRemoveFromRegistry_, &QPushButton::clicked, this,
          [this] { Guarded([this] { RunFolderCommand(false); }); });
  connect(btnOK_, &QPushButton::clicked, this, [this] { Guarded([this] { AcceptFields(); }); });
  // Cancel closes directly without Guarded; nothing in it can throw a reported failure.
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmOptions::ShowFields() {
  const TOptionsFields f = form_.Fields();
  edUserName_->setText(DecodeBytes(f.UserName));
  edEMail_->setText(DecodeBytes(f.EMail));
  edComparerFileName_->setText(DecodeBytes(f.ComparerFileName));
  edCommandLineParameters_->setText(DecodeBytes(f.ComparerParams));
  cbComparerType_->setCurrentIndex(f.ComparerType);
  // Also when the index stayed where it was.
  UpdateEnabled();
}

// The enabling rules see only the comparer type; each widget follows the flag of its own action.
void TfrmOptions::UpdateEnabled() {
  const TEnabledOptionsActions on = EnabledOptionsActions({cbComparerType_->currentIndex()});
  edComparerFileName_->setEnabled(on[TOptionsAction::ComparerFileName]);
  btnComparerFileName_->setEnabled(on[TOptionsAction::ChooseComparerFile]);
  edCommandLineParameters_->setEnabled(on[TOptionsAction::CommandLineParameters]);
  btnAddUpdateRegistry_->setEnabled(on[TOptionsAction::AddUpdateFolderCommand]);
  btnRemoveFromRegistry_->setEnabled(on[TOptionsAction::RemoveFolderCommand]);
  btnOK_->setEnabled(on[TOptionsAction::Ok]);
  btnCancel_->setEnabled(on[TOptionsAction::Cancel]);
}

// Checks the rule again, so the chooser does nothing when the type disallows it.
void TfrmOptions::ChooseFile() {
  const int type = cbComparerType_->currentIndex();
  if (!EnabledOptionsActions({type})[TOptionsAction::ChooseComparerFile]) return;
  const QFileInfo current(edComparerFileName_->text().trimmed());
  // The dialog starts in the folder of the typed path when the field is not empty and that folder
  // exists. For example, "/opt/tool/bin/cmp" with an existing "/opt/tool/bin" starts there;
  // otherwise it starts in kProgramsFolder. A relative path is resolved against the current
  // directory.
  const QString start = !current.filePath().isEmpty() && current.absoluteDir().exists()
                            ? current.absolutePath()
                            : QString::fromLatin1(kProgramsFolder);
  // If the user cancels, the field keeps its text.
  if (const auto file = prompts_.ChooseFile("Comparison program", start.toUtf8().toStdString(),
                                            ComparerFileFilter(type)))
    edComparerFileName_->setText(DecodeBytes(*file));
}

// The form runs the command and returns a line describing the result, which the label shows. A
// thrown failure reaches Guarded and the label keeps its previous text.
void TfrmOptions::RunFolderCommand(bool add) {
  const std::string line = add ? form_.AddUpdateFolderCommand() : form_.RemoveFolderCommand();
  lbFolderCommand_->setText(DecodeBytes(line));
}

void TfrmOptions::AcceptFields() {
  // The values the fields were filled from, used as the baseline that lets unchanged fields keep
  // their original bytes.
  const TOptionsFields shown = form_.Fields();
  TOptionsFields f;
  f.UserName = Text(*edUserName_, shown.UserName);
  f.EMail = Text(*edEMail_, shown.EMail);
  f.ComparerType = cbComparerType_->currentIndex();
  f.ComparerFileName = Text(*edComparerFileName_, shown.ComparerFileName);
  f.ComparerParams = Text(*edCommandLineParameters_, shown.ComparerParams);
  // If Accept throws, accept() is not reached and the dialog stays open with the error reported.
  form_.Accept(f);
  accept();
}

// Catches only exceptions derived from std::exception. A cancellation is silent; any other kind
// becomes an error box and the dialog stays open.
void TfrmOptions::Guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    if (ErrorKind(e) != TErrorKind::Cancelled) prompts_.Message(TMessageKind::Error, e.what());
  }
}

}  // namespace pelto::ui
