/*
 * Builds the about dialog: an icon, the bold blue name with a red RC tag, the version line, a
 * notice and two clickable links, above a right-aligned OK button. The links are TLinkLabel, a
 * QLabel that underlines while hovered, takes keyboard focus, and hands its target to
 * IPrompts::OpenUrl on a mouse release or on Return or Space. ProgramVersion packs the build-time
 * version macros, and VersionLine formats them for the dialog.
 */
#include "ui/AboutBox.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Prompts.h"
#include "ui/Resources.h"

namespace pelto::ui {

namespace {

// A link that underlines and shows a hand while the mouse is over it and
// hands its address to the desktop when clicked.
class TLinkLabel : public QLabel {
 public:
  TLinkLabel(const QString& text, std::string target, IPrompts& prompts, QWidget* parent)
      : QLabel(text, parent), target_(std::move(target)), prompts_(prompts) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0xCC));
    setPalette(palette);
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets Tab reach the link, so the keyboard branch in keyPressEvent can open it.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
  }

 protected:
  void enterEvent(QEnterEvent* event) override {
    Underline(true);
    QLabel::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    Underline(false);
    QLabel::leaveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // QLabel's own handling comes first, then the stored target, not the shown text, goes to the
    // prompts to be opened.
    QLabel::mouseReleaseEvent(event);
    prompts_.OpenUrl(target_);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Only Return and Space open the link; every other key is left to QLabel, so Tab and Escape
    // keep their usual meaning.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Space)
      prompts_.OpenUrl(target_);
    else
      QLabel::keyPressEvent(event);
  }

 private:
  void Underline(bool on) {
    // The font is copied, changed and set back, because a widget's font can only be replaced as a
    // whole.
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
  }

  std::string target_;
  IPrompts& prompts_;
};

}  // namespace

TProgramVersion ProgramVersion() {
  return {PELTO_VERSION_MAJOR, PELTO_VERSION_MINOR, PELTO_VERSION_RELEASE, PELTO_VERSION_BUILD};
}

QString VersionLine() {
  const TProgramVersion v = ProgramVersion();
  return QString::asprintf("Version %d.%d (build %d)", v.Major, v.Minor, v.Build);
}

TfrmAbout::TfrmAbout(QWidget* parent, IPrompts& prompts) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About..."));
  setObjectName("frmAbout");

  auto* icon = new QLabel(this);
  // The pixmap is asked for at 128 by 128 and the label is fixed to that size, so the layout keeps
  // the same space for it.
  icon->setPixmap(TResources::AppIcon().pixmap(QSize(128, 128)));
  icon->setFixedSize(128, 128);
  icon->setAccessibleName(QStringLiteral("Pelto icon"));

  auto* title = new QLabel(QStringLiteral("Pelto"), this);
  QFont big = title->font();
  big.setBold(true);
  big.setPointSize(24);
  title->setFont(big);
  QPalette blue = title->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 0x8B));
  title->setPalette(blue);
  auto* rc = new QLabel(QStringLiteral("RC"), this);
  QFont bold = rc->font();
  bold.setBold(true);
  rc->setFont(bold);
  QPalette red = rc->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  rc->setPalette(red);
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(title);
  // Top alignment raises the RC tag to the top of the larger title, and the stretch after both
  // keeps them on the left.
  titleRow->addWidget(rc, 0, Qt::AlignTop);
  titleRow->addStretch();

  auto* version = new QLabel(VersionLine(), this);
  version->setObjectName("lbVersion");
  auto* notice =
      new QLabel(QStringLiteral("Version control for one project folder, kept inside it."), this);
  auto* web = new TLinkLabel(QString::fromLatin1(kWebAddress), kWebAddress, prompts, this);
  web->setObjectName("lbWeb");
  // The label shows the bare address, while its target gets the mailto: prefix so the desktop
  // hands it to a mail program instead of a browser.
  auto* mail = new TLinkLabel(QString::fromLatin1(kMailAddress),
                              std::string("mailto:") + kMailAddress, prompts, this);
  mail->setObjectName("lbMail");
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* text = new QVBoxLayout;
  text->addLayout(titleRow);
  text->addWidget(version);
  text->addSpacing(8);
  text->addWidget(notice);
  text->addWidget(web);
  text->addWidget(mail);
  text->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addLayout(text, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(buttons);
  // A fixed size constraint sizes the dialog to its layout and keeps the user from resizing it.
  all->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace pelto::ui
