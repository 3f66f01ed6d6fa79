/*
 * Wires the files browser's widgets to a TBrowserState, which holds the rows, the current path and
 * the rules for which actions are allowed. TBrowserModel and TBrowserDelegate read the rows
 * straight from that state, so whenever the state changes folder the model has to be reset before
 * the rows are shown again. Every user action, whether a context menu entry, a button, a
 * double-click or Enter, runs through a guarded slot into Do, which checks the action is enabled,
 * acts on the state, and then calls Apply to enable the actions that fit the new row. Failures
 * raised in those slots go to ReportError.
 */
#include "ui/BrowserWindow.h"

#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "platform/Errors.h"
#include "ui/ChangeListDelegate.h"
#include "ui/ErrorReport.h"
#include "ui/Guard.h"
#include "ui/Prompts.h"
#include "ui/Resources.h"
#include "ui/TextDecode.h"

namespace pelto::ui {

// ---- the list --------------------------------------------------------------------------

int TBrowserModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invisible root has children, one per row of the state.
  return parent.isValid() ? 0 : static_cast<int>(state_.Rows().size());
}

QVariant TBrowserModel::data(const QModelIndex& index, int role) const {
  // An index past the rows, or any role besides display and accessible text, yields an empty
  // QVariant.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  const TBrowserRow& row = state_.Rows()[static_cast<std::size_t>(index.row())];
  const QString name = DecodeBytes(row.Name);
  return row.Folder ? QStringLiteral("[") + name + QStringLiteral("]") : name;
}

TBrowserDelegate::TBrowserDelegate(const TBrowserState& state, const TImageList& images,
                                   QObject* parent)
    : QStyledItemDelegate(parent), state_(state), images_(images) {}

QSize TBrowserDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // A row with no width yet gets 100; the height is always the fixed row height.
  return QSize(option.rect.width() > 0 ? option.rect.width() : 100, kRowHeight);
}

void TBrowserDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  // The dotted focus rectangle is drawn only when the list widget itself has the keyboard focus.
  const bool listFocused = option.widget && option.widget->hasFocus();
  PaintRow(*painter, option.rect, option.font, index.row(),
           option.state.testFlag(QStyle::State_Selected),
           listFocused && option.state.testFlag(QStyle::State_HasFocus));
}

void TBrowserDelegate::PaintRow(QPainter& p, const QRect& rect, const QFont& font, int row,
                                bool selected, bool hasFocusRect) const {
  // Rows outside the state's range paint nothing, which covers a repaint racing a folder change.
  if (row < 0 || row >= static_cast<int>(state_.Rows().size())) return;
  const TBrowserRow& r = state_.Rows()[static_cast<std::size_t>(row)];
  p.save();
  p.setClipRect(rect);
  // Selected rows are light blue whether the list has the focus or not.
  p.fillRect(rect, selected       ? colors::kSelectedFocused
                   : row % 2 == 0 ? colors::kEvenRow
                                  : colors::kOddRow);
  // The picture at the resolution of the surface.
  const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // Picture 1 of the explorer list is the folder, 0 the file.
  const QPixmap& icon = images_.Pixmap(r.Folder ? 1 : 0, ratio);
  if (!icon.isNull()) p.drawPixmap(QPointF(rect.left() + kImageLeft, rect.top() + kImageTop), icon);
  QFont f = font;
  f.setBold(r.Folder);
  p.setFont(f);
  p.setPen(Qt::black);
  const QString name = DecodeBytes(r.Name);
  const QString text = r.Folder ? QStringLiteral("[") + name + QStringLiteral("]") : name;
  const QFontMetrics m(f, p.device());
  // Text is placed by its baseline: the row's top plus kTextTop plus the font's ascent.
  p.drawText(QPoint(rect.left() + kTextLeft, rect.top() + kTextTop + m.ascent()), text);
  if (hasFocusRect) DrawFocusRect(p, rect);
  p.restore();
}

void TBrowserList::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The keypad modifier is masked out so keypad Enter counts, but Enter with Ctrl, Shift or Alt
  // goes on to QListView.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (pickMode_) {
      // Ignoring the key lets it travel up to the dialog, whose default OK button takes it.
      event->ignore();  // the dialog's OK
    } else {
      event->accept();
      emit OpenKey();
    }
    return;
  }
  QListView::keyPressEvent(event);
}

// ---- the window ------------------------------------------------------------------------

std::string TfrmFilesBrowser::SystemDate(const DateTime& local, bool withTime) {
  const QLocale locale = QLocale::system();
  const QDate date(local.Year, local.Month, local.Day);
  // The date in the system's short format, the time in its long format, joined by one space.
  QString text = locale.toString(date, QLocale::ShortFormat);
  if (withTime)
    text += QLatin1Char(' ') +
            locale.toString(QTime(local.Hour, local.Minute, local.Second), QLocale::LongFormat);
  return text.toStdString();
}

TfrmFilesBrowser::TfrmFilesBrowser(QWidget* parent, IPrompts& prompts, TBrowserState& state,
                                   bool pickMode, TShowHistory showHistory)
    : QDialog(parent),
      prompts_(prompts),
      guard_(std::make_unique<TGuard>([this](std::exception_ptr error) { ReportError(error); })),
      state_(state),
      pickMode_(pickMode),
      showHistory_(std::move(showHistory)) {
  setObjectName(QStringLiteral("frmFilesBrowser"));
  setWindowTitle(QStringLiteral("Files Browser"));
  resize(517, 412);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The state writes the title, using SystemDate to format any dates in it.
  title_ = new QLabel(DecodeBytes(state_.Title(&TfrmFilesBrowser::SystemDate)), this);
  title_->setObjectName(QStringLiteral("lbTitle"));
  title_->setTextFormat(Qt::PlainText);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  title_->setAutoFillBackground(true);
  QPalette palette = title_->palette();
  palette.setColor(QPalette::Window, colors::kBrowserTitle);
  palette.setColor(QPalette::WindowText, Qt::black);
  title_->setPalette(palette);
  title_->setContentsMargins(6, 0, 6, 0);
  title_->setMinimumWidth(1);
  title_->setFixedHeight(25);
  layout->addWidget(title_);

  model_ = std::make_unique<TBrowserModel>(state_);
  // The delegate has no Qt parent; delegate_ owns it, as model_ owns the model.
  delegate_ = std::make_unique<TBrowserDelegate>(state_, Resources().Explorer(), nullptr);
  auto* list = new TBrowserList(pickMode_, this);
  list_ = list;
  list_->setObjectName(QStringLiteral("lbBrowser"));
  list_->setAccessibleName(QStringLiteral("Files"));
  list_->setModel(model_.get());
  list_->setItemDelegate(delegate_.get());
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // With this policy the actions added to the list below form its context menu.
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  layout->addWidget(list_, 1);

  auto* buttons = new QWidget(this);
  buttons->setObjectName(QStringLiteral("pnlButtons"));
  buttons->setFixedHeight(41);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(8, 8, 8, 8);
  row->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), buttons);
  ok->setObjectName(QStringLiteral("sbtnOK"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), buttons);
  cancel->setObjectName(QStringLiteral("sbtnCancel"));
  row->addWidget(ok);
  row->addWidget(cancel);
  // OK and Cancel exist in both modes but show only in pick mode.
  buttons->setVisible(pickMode_);
  layout->addWidget(buttons);
  layout->addWidget(new QStatusBar(this));

  // The table pairs each action with its menu text; actions_ is indexed by the enum value, so
  // every value before Count needs an entry here.
  const struct {
    TBrowserAction Action;
    const char* Text;
  } actions[] = {
      {TBrowserAction::Open, "Open"},   {TBrowserAction::ShowHistory, "Show History"},
      {TBrowserAction::Ok, "OK"},       {TBrowserAction::Cancel, "Cancel"},
      {TBrowserAction::Close, "Close"},
  };
  for (const auto& a : actions) {
    auto* action = new QAction(QString::fromLatin1(a.Text), this);
    // Slot wraps the handler in the guard, so what Do raises reaches ReportError instead of Qt.
    connect(action, &QAction::triggered, this,
            guard_->Slot([this, which = a.Action](bool) { Do(which); }));
    actions_[static_cast<std::size_t>(a.Action)] = action;
  }
  list_->addAction(actions_[static_cast<std::size_t>(TBrowserAction::Open)]);
  // Show History joins the context menu only when a callback was given.
  if (showHistory_)
    list_->addAction(actions_[static_cast<std::size_t>(TBrowserAction::ShowHistory)]);
  connect(ok, &QPushButton::clicked, this, guard_->Slot([this](bool) { Do(TBrowserAction::Ok); }));
  connect(cancel, &QPushButton::clicked, this,
          guard_->Slot([this](bool) { Do(TBrowserAction::Cancel); }));

  connect(list_, &QListView::doubleClicked, this,
          guard_->Slot([this](const QModelIndex&) { Do(TBrowserAction::Open); }));
  connect(list, &TBrowserList::OpenKey, this, guard_->Slot([this] { Do(TBrowserAction::Open); }));
  // Each change of the current row recomputes which actions are enabled.
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          guard_->Slot([this](const QModelIndex&, const QModelIndex&) { Apply(); }));

  list_->setFocus();
  // The first row starts current, or none when the folder is empty, and Apply then sets the
  // actions for it.
  SetCurrent(state_.Rows().empty() ? -1 : 0);
  Apply();
}

TfrmFilesBrowser::~TfrmFilesBrowser() {
  // The members model_ and delegate_ are destroyed before the QDialog base deletes the list, so
  // the list is detached from them first and never sees them dangling.
  list_->setItemDelegate(nullptr);
  list_->setModel(nullptr);
}

int TfrmFilesBrowser::Current() const {
  const QModelIndex index = list_->currentIndex();
  return index.isValid() ? index.row() : -1;
}

void TfrmFilesBrowser::SetCurrent(int row) {
  // A row outside the model clears the selection, which leaves Current at -1.
  if (row < 0 || row >= model_->rowCount()) {
    list_->selectionModel()->clear();
    return;
  }
  // ClearAndSelect makes the row current and the only selected one.
  list_->selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::ClearAndSelect);
}

std::string TfrmFilesBrowser::SelectedFile() const {
  return state_.SelectedFile(Current());
}

std::string TfrmFilesBrowser::SelectedFolder() const {
  return state_.SelectedFolder(Current());
}

void TfrmFilesBrowser::Apply() {
  const TEnabledBrowserActions on =
      EnabledBrowserActions(state_.Context(Current(), pickMode_, bool(showHistory_)));
  for (std::size_t i = 0; i < actions_.size(); ++i)
    actions_[i]->setEnabled(on[static_cast<TBrowserAction>(i)]);
}

void TfrmFilesBrowser::Do(TBrowserAction action) {
  // Double-clicks, Enter and buttons call Do directly, bypassing the QAction, so a disabled action
  // is refused here too.
  if (!Action(action).isEnabled()) return;
  switch (action) {
    case TBrowserAction::Open: {
      // Going up selects the folder just left, as a file manager does.
      const std::string left =
          state_.KindOf(Current()) == TBrowserRowKind::Up ? state_.CurrentPath() : std::string();
      // A failed open leaves the state, the rows and the actions as they were.
      if (!state_.Open(Current())) return;
      // The rows behind the model have changed, so views must drop everything they cached.
      model_->Reset();
      int row = state_.Rows().empty() ? -1 : 0;
      // The folder whose full path equals the one just left becomes current: if "a\b\" was left
      // for "a\", the row named "b" gives "a\" + "b" + "\" and matches; otherwise the first row
      // stays current.
      for (std::size_t i = 0; i < state_.Rows().size(); ++i)
        if (state_.Rows()[i].Folder && state_.CurrentPath() + state_.Rows()[i].Name + "\\" == left)
          row = static_cast<int>(i);
      SetCurrent(row);
      break;
    }
    case TBrowserAction::ShowHistory:
      // The history is asked for the stored name of the row the user is on.
      if (showHistory_) showHistory_(this, state_.SelectedFile(Current()));
      break;
    case TBrowserAction::Ok:
      // Ending the dialog returns at once, skipping Apply.
      accept();
      return;
    case TBrowserAction::Cancel:
    case TBrowserAction::Close:
      reject();
      return;
    case TBrowserAction::Count:
      return;
  }
  // Only Open and Show History reach this point, both leaving the dialog open with a row that may
  // have changed.
  Apply();
}

void TfrmFilesBrowser::ReportError(std::exception_ptr error) {
  // Every failure caught by the guard is shown through the prompts according to its kind.
  ReportByKind(prompts_, error);
}

}  // namespace pelto::ui
