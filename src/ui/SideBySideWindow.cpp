/*
 * Shows a TSideBySideState as two aligned list views, one per side. Each list has a thin model for
 * selection and accessibility, and a shared delegate that calls the window's PaintRow to draw rows
 * straight from the state. Input from either list (keys, wheel, clicks, scroll bar, resize)
 * becomes a state call followed by Apply. Apply pushes the state's current row, top row, enabled
 * actions and summary back into both lists, and the applying_ flag makes the lists ignore the
 * signals it causes. Rows load once, after the first show, through the window runner. Loaded then
 * sizes the gutter and resets the models, or records why there are no rows.
 */
#include "ui/SideBySideWindow.h"

#include <QAction>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

#include "platform/Errors.h"
#include "ui/ChangeListDelegate.h"
#include "ui/DiffView.h"
#include "ui/ErrorReport.h"
#include "ui/Fonts.h"
#include "ui/Guard.h"
#include "ui/Prompts.h"
#include "ui/TextDecode.h"
#include "ui/WindowRunner.h"

namespace pelto::ui {

namespace {

using TMove = TSideBySideState::TMove;

// Background of a placeholder row, the empty row opposite a line that only the other side has.
const QColor kPlaceholder{255, 206, 206};
// Text colour for changed rows and changed runs, shared by KindColor and RunColor.
const QColor kChangedText{0, 0, 255};

// Pen colour for a whole row and its gutter marker, by row kind; any kind other than deleted,
// added or changed draws black.
QColor KindColor(std::uint8_t kind) {
  switch (kind) {
    case rkDeleted:
      return colors::kDeletedText;
    case rkAdded:
      return colors::kAddedText;
    case rkChanged:
      return kChangedText;
    default:
      return Qt::black;
  }
}

// Pen colour for one character run inside a changed row, by diff kind; runs of any other kind draw
// black.
QColor RunColor(TDiffKind kind) {
  switch (kind) {
    case dkDeleted:
      return colors::kDeletedText;
    case dkAdded:
      return colors::kAddedText;
    case dkModified:
      return kChangedText;
    default:
      return Qt::black;
  }
}

// One delegate serves both lists and holds no drawing of its own: it finds the side from the list
// it paints for and forwards to the window.
class TSideDelegate : public QStyledItemDelegate {
 public:
  explicit TSideDelegate(const TfrmFilesComparer& window) : window_(window) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // Paints nothing for a widget that is not a TSideList; the focus flag lets the current row's
    // colour and focus frame follow the focused column.
    if (const auto* list = qobject_cast<const TSideList*>(option.widget))
      window_.PaintRow(list->Side(), *painter, option.rect, index.row(), list->hasFocus());
  }
  // As wide as the widest line, and at least as wide as the list, so that
  // a row's colour spans the list.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // With no TSideList to measure, a fixed width of 100 is returned; the height is always
    // kRowHeight, which the page-row arithmetic relies on.
    const auto* list = qobject_cast<const TSideList*>(option.widget);
    if (!list) return QSize(100, TfrmFilesComparer::kRowHeight);
    return QSize(std::max(window_.ContentWidth(list->Side()), list->viewport()->width()),
                 TfrmFilesComparer::kRowHeight);
  }

 private:
  // The window owns this delegate through delegate_ and detaches it from the lists in its
  // destructor, so this reference outlives every paint call.
  const TfrmFilesComparer& window_;
};

}  // namespace

// ---- the columns -------------------------------------------------------------------------

int TSideRowsModel::rowCount(const QModelIndex& parent) const {
  // A list model has no children, so a valid parent gets zero; otherwise the count is the state's,
  // announced to the list through Reset.
  return parent.isValid() ? 0 : window_.State().RowCount();
}

QVariant TSideRowsModel::data(const QModelIndex& index, int role) const {
  // Rows outside the state's count yield an empty value instead of reading the state.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  // The display role gives the row as shown through RowText; drawing itself goes through PaintRow,
  // not this text.
  if (role == Qt::DisplayRole) return window_.RowText(side_, index.row());
  if (role == Qt::AccessibleTextRole) {
    const TDiffRow& r = window_.State().Row(side_, index.row());
    // Screen readers hear "no line" for a placeholder instead of its empty text.
    if (r.IsPlaceholder) return QStringLiteral("no line");
    const QString marker = r.Kind == rkDeleted   ? QStringLiteral("deleted ")
                           : r.Kind == rkAdded   ? QStringLiteral("added ")
                           : r.Kind == rkChanged ? QStringLiteral("changed ")
                                                 : QString();
    // LineNo is zero-based, so it is shown plus one: a deleted row with LineNo 9 and text "x"
    // reads "deleted 10: x".
    return marker + QString::number(r.LineNo + 1) + QStringLiteral(": ") +
           window_.RowText(side_, index.row());
  }
  return {};
}

TSideList::TSideList(TSide side, QWidget* parent) : QListView(parent), side_(side) {}

void TSideList::keyPressEvent(QKeyEvent* event) {
  // Only keys without modifiers are taken over, the keypad modifier aside so keypad arrows count
  // too; Shift+Up and the like keep QListView's handling.
  if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    std::optional<TMove> move;
    switch (event->key()) {
      case Qt::Key_Up:
        move = TMove::Up;
        break;
      case Qt::Key_Down:
        move = TMove::Down;
        break;
      case Qt::Key_PageUp:
        move = TMove::PageUp;
        break;
      case Qt::Key_PageDown:
        move = TMove::PageDown;
        break;
      case Qt::Key_Home:
        move = TMove::Home;
        break;
      case Qt::Key_End:
        move = TMove::End;
        break;
      default:
        break;
    }
    if (move) {
      event->accept();
      // Accepted and returned before QListView sees the key, so the list never moves its own
      // current index; the window moves both columns through the state.
      emit MoveKey(static_cast<int>(*move));
      return;
    }
  }
  QListView::keyPressEvent(event);
}

void TSideList::wheelEvent(QWheelEvent* event) {
  // Only the vertical wheel is taken over; the raw angle delta goes to the state, which converts
  // it to rows with kRowHeight.
  const int delta = event->angleDelta().y();
  if (delta == 0) {  // a sideways wheel scrolls this column's lines
    QListView::wheelEvent(event);
    return;
  }
  event->accept();
  emit Wheel(delta);
}

void TSideList::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // Emitted after the base class has laid out, so the window reads the new viewport height as the
  // page size.
  emit PageChanged();
}

void TSideList::focusInEvent(QFocusEvent* event) {
  QListView::focusInEvent(event);
  // Repaints so the current row switches between focused and unfocused selection colours and the
  // focus frame appears or goes.
  viewport()->update();
}

void TSideList::focusOutEvent(QFocusEvent* event) {
  QListView::focusOutEvent(event);
  viewport()->update();
}

// ---- the window ----------------------------------------------------------------------------

TfrmFilesComparer::TfrmFilesComparer(QWidget* parent, IPrompts& prompts,
                                     const TComparison& comparison)
    : QDialog(parent),
      prompts_(prompts),
      guard_(std::make_unique<TGuard>([this](std::exception_ptr error) { ReportError(error); })),
      state_(comparison) {
  setObjectName(QStringLiteral("frmFilesComparer"));
  setWindowTitle(QStringLiteral("frmFilesComparer"));
  resize(929, 412);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(1);  // the window's colour between the columns
  layout->setVerticalSpacing(0);
  // The delegate only calls back into this window when painting, so it can be made before lists_
  // is filled.
  delegate_ = std::make_unique<TSideDelegate>(*this);
  for (const TSide side : {TSide::Left, TSide::Right}) {
    // Index maps Left to 0 and Right to 1: the slot in titles_, models_ and lists_ and also the
    // grid column.
    const std::size_t i = Index(side);
    const bool left = side == TSide::Left;

    // Titles are raw bytes decoded like file text, as UTF-8 when valid and as Latin-1 otherwise.
    const QString text = DecodeBytes(left ? comparison.LeftTitle : comparison.RightTitle);
    auto* title = new QLabel(text, this);
    title->setObjectName(left ? QStringLiteral("pnlLeft") : QStringLiteral("pnlRight"));
    // Plain text so a title holding markup characters shows them literally.
    title->setTextFormat(Qt::PlainText);
    title->setToolTip(text);
    title->setAutoFillBackground(true);
    QPalette palette = title->palette();
    palette.setColor(QPalette::Window, colors::kTitleBar);
    title->setPalette(palette);
    title->setContentsMargins(4, 0, 4, 0);
    title->setMinimumWidth(1);  // a long title is cut, the window may shrink
    // The height is kTitleHeight or the font height plus 2, whichever is larger: a 20-pixel font
    // gives 22.
    title->setFixedHeight(std::max(kTitleHeight, title->fontMetrics().height() + 2));
    layout->addWidget(title, 0, static_cast<int>(i));
    titles_[i] = title;

    // Each model refers back to the window for its rows; the models are owned here, not by the
    // lists.
    models_[i] = std::make_unique<TSideRowsModel>(*this, side);
    auto* list = new TSideList(side, this);
    list->setObjectName(left ? QStringLiteral("lbLeft") : QStringLiteral("lbRight"));
    list->setAccessibleName(left ? QStringLiteral("Older file") : QStringLiteral("Newer file"));
    list->setModel(models_[i].get());
    list->setItemDelegate(delegate_.get());
    list->setFont(FixedFont());
    // Uniform sizes let the list take one sizeHint for every row, which the delegate keeps at
    // kRowHeight.
    list->setUniformItemSizes(true);
    // Adjust lays the items out again on resize, so the delegate's width, which is at least the
    // viewport's, keeps row colours across the list.
    list->setResizeMode(QListView::Adjust);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFrameShape(QFrame::NoFrame);
    // Both columns keep a horizontal scroll bar, so that they show as many
    // rows and scroll alike.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Per-item vertical scrolling makes the scroll bar value a row number, the unit of the state's
    // Top and ScrollTo; horizontal scrolling stays per pixel.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAutoScroll(false);  // the state decides what is scrolled into view
    // The window's actions, added to each list below, form its context menu.
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    QPalette code = list->palette();
    code.setColor(QPalette::Base, Qt::white);
    list->setPalette(code);
    layout->addWidget(list, 1, static_cast<int>(i));
    layout->setColumnStretch(static_cast<int>(i), 1);
    lists_[i] = list;
  }
  // Only the lists' row stretches; the title and status rows keep their height.
  layout->setRowStretch(1, 1);

  status_ = new QStatusBar(this);
  summary_ = new QLabel(status_);
  summary_->setObjectName(QStringLiteral("lbSummary"));
  status_->addWidget(summary_, 1);
  layout->addWidget(status_, 2, 0, 1, 2);
  // The runner shows progress in the status bar and sends its errors through the guard.
  runner_ = std::make_unique<TWindowRunner>(*status_, *guard_);
  // Re-applies whenever the runner becomes busy or idle, so the enabled actions and the summary
  // follow it.
  connect(runner_.get(), &TWindowRunner::BusyChanged, this,
          guard_->Slot([this](bool) { Apply(); }));

  // Each action gets a shortcut, is added to the window and to both lists, and is stored in
  // actions_ at its enum value for Apply to enable.
  const struct {
    TSideBySideAction Action;
    const char* Text;
    QKeySequence Key;
  } actions[] = {
      {TSideBySideAction::NextChange, "Next Change", QKeySequence(Qt::Key_F7)},
      {TSideBySideAction::PrevChange, "Previous Change", QKeySequence(Qt::SHIFT | Qt::Key_F7)},
      {TSideBySideAction::Close, "Close", QKeySequence(Qt::Key_Escape)},
  };
  for (const auto& a : actions) {
    auto* action = new QAction(QString::fromLatin1(a.Text), this);
    action->setShortcut(a.Key);
    // WindowShortcut lets F7 and Escape work whichever column has focus.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    for (TSideList* list : lists_) list->addAction(action);
    // Every slot goes through the guard, so an exception in a handler reaches ReportError.
    connect(action, &QAction::triggered, this,
            guard_->Slot([this, which = a.Action](bool) { Do(which); }));
    actions_[static_cast<std::size_t>(a.Action)] = action;
  }

  // Each list's signals drive the one shared state, and every handler ends in Apply, which brings
  // both lists to the result.
  for (TSideList* list : lists_) {
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            guard_->Slot([this](const QModelIndex& current, const QModelIndex&) {
              // A change made by Apply itself is ignored so the state is not driven by its own
              // echo; a click otherwise selects that row in the state.
              if (applying_ || !current.isValid()) return;
              state_.Select(current.row());
              Apply();
            }));
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            guard_->Slot([this](int top) {
              // Dragging either scroll bar scrolls the state, and Apply then sets the other bar to
              // the same top row.
              if (applying_) return;
              state_.ScrollTo(top);
              Apply();
            }));
    connect(list, &TSideList::MoveKey, this, guard_->Slot([this](int move) {
      state_.Move(static_cast<TMove>(move));
      Apply();
    }));
    connect(list, &TSideList::Wheel, this, guard_->Slot([this](int delta) {
      state_.Wheel(delta, kRowHeight);
      Apply();
    }));
    connect(list, &TSideList::PageChanged, this, guard_->Slot([this, list] {
      // Page rows are whole rows in the viewport: a 400-pixel viewport holds 400 / 18 = 22.
      state_.SetPageRows(list->viewport()->height() / kRowHeight);
      Apply();
    }));
  }
  lists_[0]->setFocus();
  // Shows the state as it stands before loading, with no rows yet, and sets the actions' first
  // enabled states.
  Apply();
}

TfrmFilesComparer::~TfrmFilesComparer() {
  // Work still under way stops before what it would fill goes.
  runner_->Abandon();
  // The lists are detached from the delegate and the models before those members are destroyed,
  // since the lists, children of the dialog, are destroyed after them.
  for (TSideList* list : lists_) {
    list->setItemDelegate(nullptr);
    list->setModel(nullptr);
  }
}

bool TfrmFilesComparer::Busy() const {
  return runner_->Busy();
}

void TfrmFilesComparer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Loading starts only on the first show; started_ keeps a later show from loading again.
  if (started_) return;
  started_ = true;
  // On screen first; the rows follow.
  QTimer::singleShot(0, this, guard_->Slot([this] { Load(); }));
}

void TfrmFilesComparer::Load() {
  // The state builds the rows on the runner and calls Loaded when done or failed; the Apply right
  // after shows the window while they are built.
  state_.Load(*runner_, [this](std::exception_ptr error) { Loaded(error); });
  Apply();
}

void TfrmFilesComparer::Loaded(std::exception_ptr error) {
  if (state_.Loaded()) {
    // The models held no rows before, so none of theirs goes.
    const QFontMetrics metrics(lists_[0]->font());
    // The gutter fits the widest line number: the width of '0' times the digit count plus 5, so
    // 8-pixel digits and 4 digits give 37 pixels.
    gutterWidth_ = metrics.horizontalAdvance(QLatin1Char('0')) * state_.GutterDigits() + 5;
    // Resetting the models makes both lists pick up the new row count.
    for (auto& model : models_) model->Reset();
    // The page size is given to the state from the first list's viewport once there are rows.
    state_.SetPageRows(lists_[0]->viewport()->height() / kRowHeight);
  } else if (error) {
    try {
      // The error is rethrown only to read its message for the summary; a cancellation gets a
      // fixed sentence instead.
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      failure_ = ErrorKind(e) == TErrorKind::Cancelled
                     ? QStringLiteral("The comparison was stopped.")
                     : DecodeBytes(e.what());
    }
  }
  Apply();
  // The error goes to RaiseFailure only after Apply, so the window already shows the outcome.
  RaiseFailure(error);
}

void TfrmFilesComparer::ReportError(std::exception_ptr error) {
  ReportByKind(prompts_, error);
}

void TfrmFilesComparer::Apply() {
  // Sets applying_ for the rest of this body and clears it on every exit, a throw included, so the
  // lists' signals here count as Apply's own.
  struct Applying {
    bool& flag;
    explicit Applying(bool& f) : flag(f) { flag = true; }
    ~Applying() { flag = false; }
  } applying(applying_);
  const int current = state_.Current();
  for (std::size_t i = 0; i < lists_.size(); ++i) {
    TSideList* list = lists_[i];
    // The current row is set only when it lies within the model; with no rows yet or a negative
    // current row the selection is left as it is.
    if (current >= 0 && current < models_[i]->rowCount())
      list->selectionModel()->setCurrentIndex(models_[i]->index(current),
                                              QItemSelectionModel::ClearAndSelect);
    // Both scroll bars get the same top row, which keeps the columns aligned.
    list->verticalScrollBar()->setValue(state_.Top());
    list->viewport()->update();
  }
  // Each action is enabled as the state's context allows, looked up by its enum value.
  const TEnabledSideBySideActions on = EnabledSideBySideActions(state_.Context());
  for (std::size_t i = 0; i < actions_.size(); ++i)
    actions_[i]->setEnabled(on[static_cast<TSideBySideAction>(i)]);
  summary_->setText(Summary());
}

void TfrmFilesComparer::Do(TSideBySideAction action) {
  // Navigation changes the state and then re-applies; Close rejects the dialog and returns at
  // once; Count is no action and does nothing.
  switch (action) {
    case TSideBySideAction::NextChange:
      state_.NextChange();
      break;
    case TSideBySideAction::PrevChange:
      state_.PrevChange();
      break;
    case TSideBySideAction::Close:
      reject();
      return;
    case TSideBySideAction::Count:
      return;
  }
  Apply();
}

QString TfrmFilesComparer::Summary() const {
  // A load failure replaces the state's own summary.
  return failure_.isEmpty() ? QString::fromStdString(state_.Summary()) : failure_;
}

QString TfrmFilesComparer::RowText(TSide side, int row) const {
  // A row out of range gives an empty string.
  if (row < 0 || row >= state_.RowCount()) return {};
  const TDiffRow& r = state_.Row(side, row);
  // Decodes by the side's whole-text UTF-8 flag rather than line by line, so every line of one
  // file decodes alike.
  return ExpandTabs(DecodeBytes(r.Text, state_.Text(side).Utf8));
}

int TfrmFilesComparer::ContentWidth(TSide side) const {
  const QFontMetrics metrics(lists_[Index(side)]->font());
  // Gutter plus the widest line's columns times the width of '0', plus 16: a 37-pixel gutter and
  // 80 columns of 8 pixels give 37 + 640 + 16 = 693.
  return gutterWidth_ +
         static_cast<int>(state_.Text(side).Columns) * metrics.horizontalAdvance(QLatin1Char('0')) +
         16;
}

void TfrmFilesComparer::PaintRow(TSide side, QPainter& p, const QRect& rect, int row,
                                 bool listFocused) const {
  if (row < 0 || row >= state_.RowCount()) return;
  const TDiffRow& r = state_.Row(side, row);
  // The current row is the same in both columns, so both highlight it.
  const bool current = row == state_.Current();
  const QFont& font = lists_[Index(side)]->font();
  p.save();
  p.setClipRect(rect);
  // The current row's selection colour (by focus) comes first, then the placeholder tint, then
  // white.
  p.fillRect(rect,
             current ? (listFocused ? colors::kCodeSelectedFocused : colors::kCodeSelectedUnfocused)
             : r.IsPlaceholder ? kPlaceholder
                               : QColor(Qt::white));
  p.setFont(font);
  // Metrics for the paint device, so measured widths match what is drawn.
  const QFontMetrics m(font, p.device());
  const int g = gutterWidth_;
  const int top = rect.top();
  // The gutter and the marker stay where they are; the text scrolls
  // sideways under them (rect starts left of the list when scrolled).
  const int fixed = g + 10;
  if (!r.IsPlaceholder) {
    const bool utf8 = state_.Text(side).Utf8;
    // The right edge used is the row's or the viewport's, whichever is further right.
    const int listRight = std::max(rect.right(), lists_[Index(side)]->viewport()->width());
    // Text starts past the gutter and the marker, moved left with rect.left() when scrolled
    // sideways.
    int x = rect.left() + fixed;
    // Only what can show is decoded: at most four bytes a column.
    const int columns = std::max(1, (listRight - x) / std::max(1, m.averageCharWidth()) + 2);
    // With 500 pixels of room at 8 pixels a character there are 500 / 8 + 2 = 64 columns and a
    // budget of 256 bytes.
    const std::size_t budget = static_cast<std::size_t>(columns) * 4;
    const int baseline = top + 2 + m.ascent();
    p.save();
    // The text clip starts at the fixed x of the viewport, so text scrolled sideways passes under
    // the gutter and the marker, not over them.
    p.setClipRect(QRect(fixed, top, std::max(0, rect.right() - fixed + 1), rect.height()) & rect);
    // A changed row is drawn run by run, each in its kind's colour; the column count carries over
    // so tabs in later runs keep the line's tab stops.
    if (r.Kind == rkChanged) {
      int column = 0;
      for (const TCharRun& run : state_.Runs(side, row)) {
        // Stops at the first run that starts beyond the byte budget or past the right edge; a run
        // that crosses the budget is cut at it.
        if (run.Start >= budget || x > listRight) break;
        const std::string_view bytes =
            r.Text.substr(run.Start, std::min(run.Length, budget - run.Start));
        const QString piece = ExpandTabs(DecodeBytes(bytes, utf8), column);
        column += static_cast<int>(piece.size());
        p.setPen(RunColor(run.Kind));
        p.drawText(QPoint(x, baseline), piece);
        x += m.horizontalAdvance(piece);
      }
    } else {
      // Other rows are drawn whole in the row's colour, cut at the byte budget.
      p.setPen(KindColor(r.Kind));
      p.drawText(QPoint(x, baseline),
                 ExpandTabs(DecodeBytes(r.Text.substr(0, std::min(r.Text.size(), budget)), utf8)));
    }
    // Back to the whole-row clip, so the marker and the gutter draw at their fixed places.
    p.restore();
    p.setPen(KindColor(r.Kind));
    const int markerBaseline = top + 1 + m.ascent();
    // One marker per kind and none for other rows; '-' sits 3 pixels further right than '+' and
    // '*'.
    if (r.Kind == rkDeleted)
      p.drawText(QPoint(g + 3, markerBaseline), QStringLiteral("-"));
    else if (r.Kind == rkAdded)
      p.drawText(QPoint(g, markerBaseline), QStringLiteral("+"));
    else if (r.Kind == rkChanged)
      p.drawText(QPoint(g, markerBaseline), QStringLiteral("*"));
  }
  // The gutter shows only once Loaded has set gutterWidth_; it is filled at viewport x 0, so it
  // stays put while the text scrolls.
  if (g > 0) {
    p.fillRect(QRect(0, top, g, rect.height()), colors::kGutter);
    p.setPen(colors::kRuler);
    // A ruler 3 pixels inside the gutter's right edge; the line number is right-aligned 8 pixels
    // short of that edge.
    p.drawLine(g - 3, top, g - 3, rect.bottom());
    // A placeholder has no line number; LineLabel is told whether the row is current.
    if (!r.IsPlaceholder)
      p.drawText(QRect(0, top, g - 8, rect.height()),
                 Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                 QString::fromUtf8(LineLabel(r.LineNo, current)));
  }
  // The focus frame marks the current row only in the focused column.
  if (current && listFocused) DrawFocusRect(p, rect);
  p.restore();
}

}  // namespace pelto::ui
