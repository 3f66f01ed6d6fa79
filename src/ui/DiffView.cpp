/*
 * Implements the inline difference view: a title bar with Prev/Next buttons and a position label,
 * a notice label, and a code list whose model and delegate both call back into TfrmDiffView.
 * ShowRow replaces the shown change, measures the gutter and the widest line, resets the model and
 * scrolls to the current change. TCodeDelegate hands each visible row to PaintRow, which decodes
 * only the columns in view, using TColumnWalker to map byte offsets to drawn columns.
 * Character-level differences are computed on first paint or scroll and cached by the pair's
 * removed row until ClearLines drops them with the rows.
 */
#include "ui/DiffView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "diff/Utf8.h"
#include "diff/uMyDiff.h"
#include "ui/ChangeListDelegate.h"
#include "ui/FileChangesListBox.h"
#include "ui/Fonts.h"
#include "ui/TextDecode.h"

namespace pelto::ui {

namespace {

// Delegate that leaves all drawing to the view: it works out the on-screen part of the row and the
// focus and cursor flags, and sizes every row alike.
class TCodeDelegate : public QStyledItemDelegate {
 public:
  TCodeDelegate(const TfrmDiffView& view, QObject* parent)
      : QStyledItemDelegate(parent), view_(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const auto* list = qobject_cast<const QAbstractItemView*>(option.widget);
    // Both flags decide colours in PaintRow: the selection colour depends on list focus, and the
    // focus rectangle is drawn only on the current row of a focused list.
    const bool focused = list && list->hasFocus();
    const bool caret = list && list->currentIndex() == index;
    // The row's rectangle is as wide as the longest line and moves left as
    // the list scrolls; the ruler stays where the list shows it.
    QRect visible = option.rect;
    int scrolled = 0;
    if (list) {
      scrolled = list->horizontalScrollBar()->value();
      // With per-pixel scrolling the row's rectangle starts `scrolled` pixels left of the
      // viewport; adding it back gives the viewport's own span, e.g. scroll 120 puts rect.left at
      // -120 and visible.left at 0.
      visible.setLeft(option.rect.left() + scrolled);
      visible.setWidth(list->viewport()->width());
    }
    view_.PaintRow(*painter, visible, index.row(), option.state.testFlag(QStyle::State_Selected),
                   focused, caret, scrolled);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const auto* list = qobject_cast<const QAbstractItemView*>(option.widget);
    const int shown = list ? list->viewport()->width() : 100;
    // The width sets the horizontal scroll range: a 900-pixel content width in a 600-pixel
    // viewport scrolls by 300; a narrower content still fills the viewport. Without a list widget,
    // 100 stands in for the viewport width.
    return QSize(std::max(view_.ContentWidth(), shown), TfrmDiffView::kRowHeight);
  }

 private:
  // The view owns this delegate through delegate_ and detaches it in its destructor, so the
  // reference does not outlive the view while the list can still call it.
  const TfrmDiffView& view_;
};

// Walks a line's bytes forward, counting the columns they take as drawn:
// one per character (per UTF-8 sequence in UTF-8 text), a tab up to the
// next multiple of 4.
class TColumnWalker {
 public:
  TColumnWalker(std::string_view bytes, bool utf8) : bytes_(bytes), utf8_(utf8) {}

  // The column at which byte `offset` is drawn (at or after the last one
  // asked).
  int ColumnOf(std::size_t offset) {
    while (at_ < offset && at_ < bytes_.size()) Step();
    // Walking only moves forward: an offset below the current position returns the current column
    // unchanged. For "a\tb", offset 1 gives 1, offset 2 gives 4 (the tab jumps to the stop), and
    // Width() gives 5.
    return column_;
  }
  // The first character drawn at column `column` or right of it (at or
  // after the last one asked); the line's length when there is none.
  std::size_t OffsetOf(int column) {
    while (at_ < bytes_.size() && (column_ < column || !CharStart())) Step();
    // Stops only at a character's first byte, so a UTF-8 sequence is never split. A tab covering
    // the target column is stepped past: in "a\tb", column 2 yields offset 2 (the "b") at column
    // 4.
    return at_;
  }
  // The column after the whole line.
  int Width() { return ColumnOf(bytes_.size()); }
  // After OffsetOf this is the column where the returned offset is drawn, which PaintRow needs to
  // place its first decoded character.
  int Column() const { return column_; }

 private:
  // Precondition at_ < bytes_.size(); in non-UTF-8 text every byte counts as a character.
  bool CharStart() const { return !utf8_ || !IsUtf8Continuation(bytes_[at_]); }
  void Step() {
    // The tab test comes before the character test, so a tab at column 5 moves to 8 and one at 8
    // moves to 12; continuation bytes add no column.
    if (bytes_[at_] == '\t')
      column_ = (column_ / 4 + 1) * 4;
    else if (CharStart())
      ++column_;
    ++at_;
  }

  // A view, so the row's bytes must outlive the walker.
  std::string_view bytes_;
  bool utf8_;
  std::size_t at_ = 0;
  // at_ and column_ only grow; a walker serves one forward pass, and a second pass over the same
  // line needs a new walker.
  int column_ = 0;
};

// "Prev" and "Next": flat buttons on the title bar, which the style draws
// without a focus mark; the one that has the keyboard focus gets the
// dotted rectangle the lists use.
class TNavigationButton : public QPushButton {
 public:
  TNavigationButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setFlat(true);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The focus mark is drawn over the button's own painting, inset one pixel, and only while the
    // button holds the focus.
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter p(this);
    DrawFocusRect(p, rect().adjusted(1, 1, -1, -1));
  }
};

// The width of a column of text in `font` (fixed pitch), unrounded: over a
// long line the rounding would add up.
double ColumnWidth(const QFont& font, QPaintDevice* device = nullptr) {
  // Measured on the painter's device when given, since its resolution can differ from the
  // screen's. The floor of 1.0 keeps every division by the column width in this file away from
  // zero.
  return std::max(1.0, QFontMetricsF(font, device).horizontalAdvance(QLatin1Char('0')));
}

}  // namespace

void TCodeList::keyPressEvent(QKeyEvent* event) {
  // Left and Right scroll the text sideways; the rows have no columns.
  if (event->modifiers() == Qt::NoModifier &&
      (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
    // The single step is the column width set in updateGeometries, so each press moves one
    // character; Left or Right with a modifier goes to QListView.
    horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Left
                                             ? QAbstractSlider::SliderSingleStepSub
                                             : QAbstractSlider::SliderSingleStepAdd);
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

void TCodeList::contextMenuEvent(QContextMenuEvent* event) {
  // PopupRequested is emitted before the menu opens; without a menu nothing opens, but the event
  // is accepted either way so it does not reach the parent.
  emit PopupRequested();
  if (popup_) popup_->exec(event->globalPos());
  event->accept();
}

void TCodeList::updateGeometries() {
  QListView::updateGeometries();
  // Set after the base class has laid out the scroll bars; the max with 1 keeps a zero width from
  // stopping key scrolling.
  horizontalScrollBar()->setSingleStep(std::max(1, columnWidth_));
}

int TInlineRowsModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent has no children. The count follows the view's rows directly, so
  // every change of rows must be followed by Reset.
  return parent.isValid() ? 0 : static_cast<int>(view_.Rows().size());
}

QVariant TInlineRowsModel::data(const QModelIndex& index, int role) const {
  // Indexes past the rows, e.g. left over from before a reset, give an empty value instead of
  // reading out of range.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    const TDiffRow& r = view_.Rows()[static_cast<size_t>(index.row())];
    const QString marker = r.Kind == rkDeleted ? QStringLiteral("- ")
                           : r.Kind == rkAdded ? QStringLiteral("+ ")
                                               : QString();
    // An added line "x = 1" reads "+ x = 1", a removed one "- x = 1", an unchanged one just "x =
    // 1".
    return marker + view_.RowText(index.row());
  }
  return {};
}

void TCodeList::focusInEvent(QFocusEvent* event) {
  QListView::focusInEvent(event);
  // The whole viewport repaints because every selected row's colour and the cursor's focus
  // rectangle depend on whether the list has focus.
  viewport()->update();
}

void TCodeList::focusOutEvent(QFocusEvent* event) {
  QListView::focusOutEvent(event);
  viewport()->update();
}

TfrmDiffView::TfrmDiffView(QWidget* parent)
    : QWidget(parent), model_(std::make_unique<TInlineRowsModel>(*this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  pnlRightTitle_ = new QWidget(this);
  pnlRightTitle_->setObjectName("pnlRightTitle");
  pnlRightTitle_->setFixedHeight(kTitleHeight);
  pnlRightTitle_->setAutoFillBackground(true);
  QPalette title = pnlRightTitle_->palette();
  title.setColor(QPalette::Window, colors::kTitleBar);
  pnlRightTitle_->setPalette(title);
  sbtnPrevDiff_ = new TNavigationButton(QStringLiteral("Prev"), pnlRightTitle_);
  sbtnPrevDiff_->setObjectName("sbtnPrevDiff");
  // The title bar has no layout; the buttons sit at fixed pixel positions 57 wide, and the label
  // starts at x 120.
  sbtnPrevDiff_->setGeometry(2, 2, 57, 21);
  sbtnPrevDiff_->setAccessibleName(QStringLiteral("Previous change"));
  sbtnNext_ = new TNavigationButton(QStringLiteral("Next"), pnlRightTitle_);
  sbtnNext_->setObjectName("sbtnNext");
  sbtnNext_->setGeometry(60, 2, 57, 21);
  sbtnNext_->setAccessibleName(QStringLiteral("Next change"));
  lbDiffPos_ = new QLabel(pnlRightTitle_);
  lbDiffPos_->setObjectName("lbDiffPos");
  lbDiffPos_->move(120, 5);
  lbDiffPos_->setAccessibleName(QStringLiteral("Change position"));
  layout->addWidget(pnlRightTitle_);

  lbNotice_ = new QLabel(this);
  lbNotice_->setObjectName("lbNotice");
  lbNotice_->setContentsMargins(6, 4, 6, 4);
  lbNotice_->setAccessibleName(QStringLiteral("Notice"));
  lbNotice_->setTextFormat(Qt::RichText);
  lbNotice_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // Signal to signal: any link in the notice emits RescanRequested, whatever its target.
  connect(lbNotice_, &QLabel::linkActivated, this, &TfrmDiffView::RescanRequested);
  // Hidden until SetNotice gets non-empty text.
  lbNotice_->hide();
  layout->addWidget(lbNotice_);

  lbCode_ = new TCodeList(this);
  lbCode_->setObjectName("lbCode");
  lbCode_->setAccessibleName(QStringLiteral("Changes of the file"));
  lbCode_->setModel(model_.get());
  // No Qt parent; ownership stays with delegate_ and the destructor detaches it.
  delegate_ = std::make_unique<TCodeDelegate>(*this, nullptr);
  lbCode_->setItemDelegate(delegate_.get());
  lbCode_->setFont(FixedFont());
  // Every row has kRowHeight, so the list can size rows without asking the delegate for each one.
  lbCode_->setUniformItemSizes(true);
  lbCode_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lbCode_->setFrameShape(QFrame::NoFrame);
  lbCode_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Pixels sideways so the text can stop on any column; whole rows vertically, so the vertical
  // scroll value is a row number.
  lbCode_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  lbCode_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // Rows as wide as the longest line or the list, whichever is wider.
  lbCode_->setResizeMode(QListView::Adjust);
  lbCode_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QPalette code = lbCode_->palette();
  code.setColor(QPalette::Base, Qt::white);
  lbCode_->setPalette(code);
  layout->addWidget(lbCode_, 1);

  connect(lbCode_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TfrmDiffView::SelectionChanged);
  // Both a change of selection and a move of the cursor alone emit the same SelectionChanged.
  connect(lbCode_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TfrmDiffView::SelectionChanged);
  connect(sbtnNext_, &QPushButton::clicked, this, &TfrmDiffView::NextClick);
  connect(sbtnPrevDiff_, &QPushButton::clicked, this, &TfrmDiffView::PrevClick);

  // F7 and Shift+F7 step through the changes wherever the focus is in the
  // window; Ctrl+C copies the lines selected in the view.
  auto addKey = [this](QWidget* owner, const char* name, const QKeySequence& key,
                       Qt::ShortcutContext context, auto&& handler) {
    auto* action = new QAction(owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    action->setShortcutContext(context);
    owner->addAction(action);
    // The action is a child of `owner`, which also holds it.
    connect(action, &QAction::triggered, this, handler);
  };
  addKey(this, "acNextChange", QKeySequence(Qt::Key_F7), Qt::WindowShortcut,
         [this] { NextClick(); });
  addKey(this, "acPrevChange", QKeySequence(Qt::SHIFT | Qt::Key_F7), Qt::WindowShortcut,
         [this] { PrevClick(); });
  // Widget context: Ctrl+C copies lines only while the code list has the focus, unlike F7 which
  // works anywhere in the window.
  addKey(lbCode_, "acCopyLines", QKeySequence::Copy, Qt::WidgetShortcut,
         [this] { CopySelection(); });
  // The view starts empty with its navigation hidden.
  Reset();
}

TfrmDiffView::~TfrmDiffView() {
  lbCode_->setItemDelegate(nullptr);
  // Members are destroyed after this body, but lbCode_ is a child destroyed later by QWidget;
  // detaching first keeps it from touching the freed model and delegate.
  lbCode_->setModel(nullptr);
}

void TfrmDiffView::ShowItem(const TFileChangesListBox& list, bool /*staged*/) {
  ShowRow(&list, list.ItemIndex(), list.Count(), list.CurrentRow());
}

void TfrmDiffView::ShowRow(const void* list, int index, int count, const TListItemData* row) {
  // A repeat for the same list and index does nothing even if the row's contents changed;
  // ResetShownRow forces a refill.
  if (list == lastList_ && index == lastIndex_) return;
  lbCode_->setUpdatesEnabled(false);
  struct Resume {
    QWidget* w;
    ~Resume() { w->setUpdatesEnabled(true); }
  } resume{lbCode_};
  // Reset clears lastList_ and lastIndex_, so they are recorded only after it.
  Reset();
  lastList_ = list;
  lastIndex_ = index;
  if (count == 0) {
    // An empty list is remembered with index -1, so a later row at that list's index 0 is not
    // taken for the one shown.
    lastIndex_ = -1;
    return;
  }
  // A missing row is recorded as shown, and the view stays empty.
  if (!row) return;

  shown_ = ShowChange(*row);
  if (!shown_.Notice().empty()) {
    // A notice replaces the rows: nothing is measured and the navigation stays hidden from the
    // Reset above.
    SetNotice(DecodeBytes(shown_.Notice()), shown_.OffersRescan());
    return;
  }
  navigation_ = shown_.View().Navigation;
  beforeUtf8_ = IsValidUtf8(shown_.Before());
  // Validity is checked once per side; IsUtf8 then picks the newer side for added rows and the
  // older side for the rest.
  afterUtf8_ = IsValidUtf8(shown_.After());

  const QFontMetrics metrics(lbCode_->font());
  gutterWidth_ =
      metrics.horizontalAdvance(QLatin1Char('0')) * (DecimalDigits(Rows().size()) + 2) + 5;
  const double column = ColumnWidth(lbCode_->font());
  int widest = 0;
  for (const TDiffRow& r : Rows())
    widest = std::max(widest, TColumnWalker(r.Text, IsUtf8(r)).Width());
  // The 10 matches the text's offset from the gutter in PaintRow, and the +1 leaves one column
  // after the longest line: widest 80, column 7.8 gives 45 + 10 + ceil(631.8) = 687.
  contentWidth_ = gutterWidth_ + 10 + static_cast<int>(std::ceil((widest + 1) * column));
  lbCode_->SetColumnWidth(static_cast<int>(std::lround(column)));
  // Comes after the widths are set, because the rows the reset brings are sized from ContentWidth.
  model_->Reset();
  // A new file opens at its top left, or at its first change.
  lbCode_->scrollToTop();
  lbCode_->horizontalScrollBar()->setValue(0);
  ScrollToChange();
  UpdateNavigation();
}

void TfrmDiffView::ScrollToChange() {
  const int row = navigation_.Position();
  if (row < 0) return;
  // Puts the current change's row at the top of the list.
  lbCode_->scrollTo(model_->index(std::max(0, row)), QAbstractItemView::PositionAtTop);
  // Sideways: the change's first changed character in view, with some of
  // the line before it.
  int scroll = 0;
  // Only a changed pair has runs; other rows leave the scroll at 0.
  if (const std::vector<TByteRun>* runs = ChangedRuns(row); runs && !runs->empty()) {
    const TDiffRow& r = Rows()[static_cast<size_t>(row)];
    const double column = ColumnWidth(lbCode_->font());
    const double x = TColumnWalker(r.Text, IsUtf8(r)).ColumnOf(runs->front().Start) * column;
    // The pixels of text visible right of the gutter and margin.
    const int room = lbCode_->viewport()->width() - gutterWidth_ - 10;
    // On a column's edge, so that no letter is cut at the left.
    if (x + 2 * column > room)
      scroll = static_cast<int>(std::lround(std::floor((x - room / 3) / column) * column));
  }
  // Applied every time, so stepping to a change that fits returns the text to its left edge.
  lbCode_->horizontalScrollBar()->setValue(scroll);
}

const std::vector<TByteRun>* TfrmDiffView::ChangedRuns(int index) const {
  const std::int32_t partner = InlinePartner(View(), index);
  if (partner < 0) return nullptr;
  // A removed line comes before its added partner, so the smaller index keys the pair and both
  // rows share one comparison.
  const std::int32_t removed = std::min(index, partner);
  auto it = charChanges_.find(removed);
  if (it == charChanges_.end()) {
    const TDiffRow& before = Rows()[static_cast<size_t>(removed)];
    const TDiffRow& after = Rows()[static_cast<size_t>(std::max(index, partner))];
    it = charChanges_
             .emplace(removed, CompareChars(before.Text, after.Text, beforeUtf8_ && afterUtf8_))
             .first;
  }
  // Elements of an unordered_map keep their address through later inserts, so the pointer stays
  // valid until ClearLines clears the cache.
  return index == removed ? &it->second.Before : &it->second.After;
}

void TfrmDiffView::CopySelection() const {
  QModelIndexList selected = lbCode_->selectionModel()->selectedRows();
  if (selected.isEmpty()) return;
  // The selection lists rows in the order they were picked, so they are sorted to copy top to
  // bottom.
  std::sort(selected.begin(), selected.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList lines;
  for (const QModelIndex& index : selected) {
    if (index.row() >= static_cast<int>(Rows().size())) continue;
    const TDiffRow& r = Rows()[static_cast<size_t>(index.row())];
    // Raw decoded text: no "+" or "-" marker and tabs left as tabs, unlike RowText and the model's
    // text.
    lines << DecodeBytes(r.Text, IsUtf8(r));
  }
  // Lines are joined with "\n", with no newline after the last.
  QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

std::vector<std::int32_t> TfrmDiffView::SelectedRows() const {
  std::vector<std::int32_t> rows;
  for (const QItemSelectionRange& range : lbCode_->selectionModel()->selection())
    for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
  std::sort(rows.begin(), rows.end());
  // Selection ranges may overlap and come in any order, so rows are sorted and duplicates removed.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

int TfrmDiffView::CursorRow() const {
  const QModelIndex current = lbCode_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

bool TfrmDiffView::ChangedLinesSelected() const {
  for (const QItemSelectionRange& range : lbCode_->selectionModel()->selection())
    for (int r = range.top(); r <= range.bottom(); ++r)
      if (r < static_cast<int>(Rows().size()) && Rows()[static_cast<size_t>(r)].Kind != rkSame)
        return true;
  return false;
}

QPoint TfrmDiffView::ScrollPosition() const {
  // The vertical value counts rows, since the list scrolls vertically by item.
  return {lbCode_->horizontalScrollBar()->value(), lbCode_->verticalScrollBar()->value()};
}

void TfrmDiffView::RestorePosition(QPoint scroll, int cursor) {
  if (cursor >= 0 && cursor < static_cast<int>(Rows().size()))
    lbCode_->selectionModel()->setCurrentIndex(model_->index(cursor),
                                               QItemSelectionModel::NoUpdate);
  lbCode_->verticalScrollBar()->setValue(scroll.y());
  // The scroll bars clamp values outside their current ranges, so a position from a longer file
  // ends at the last row.
  lbCode_->horizontalScrollBar()->setValue(scroll.x());
}

void TfrmDiffView::ResetShownRow() {
  lastList_ = nullptr;
  lastIndex_ = -1;
}

void TfrmDiffView::ClearLines() {
  // Leaves the navigation and the remembered row alone; Reset clears those too.
  gutterWidth_ = 0;
  contentWidth_ = 0;
  // Cached runs belong to the old rows' pairs, so they go with them.
  charChanges_.clear();
  shown_ = TShownChange();
  beforeUtf8_ = afterUtf8_ = true;
  // Runs after shown_ is replaced, so the list sees zero rows.
  model_->Reset();
  SetNotice(QString());
}

void TfrmDiffView::Reset() {
  ClearLines();
  ResetShownRow();
  navigation_.Reset();
  UpdateNavigation();
}

void TfrmDiffView::UpdateNavigation() {
  const TDiffNavigation& nav = navigation_;
  const bool any = nav.Count() > 0;
  sbtnPrevDiff_->setVisible(any);
  sbtnNext_->setVisible(any);
  lbDiffPos_->setVisible(any);
  // Current is zero-based: Current 2 of Count 7 reads "(3 from 7)".
  lbDiffPos_->setText(any ? QString::asprintf("(%d from %d)", nav.Current() + 1, nav.Count())
                          : QString());
  // The label sits outside any layout, so it must size itself to its new text.
  lbDiffPos_->adjustSize();
}

void TfrmDiffView::NextClick() {
  if (navigation_.Count() == 0) return;
  const int before = navigation_.Current();
  navigation_.Next();
  // Scrolls back to the change even when Current did not move; only the label waits for a real
  // move.
  ScrollToChange();
  if (navigation_.Current() != before) UpdateNavigation();
}

void TfrmDiffView::PrevClick() {
  if (navigation_.Count() == 0) return;
  const int before = navigation_.Current();
  navigation_.Prev();
  ScrollToChange();
  if (navigation_.Current() != before) UpdateNavigation();
}

QString TfrmDiffView::PositionText() const {
  return lbDiffPos_->text();
}

bool TfrmDiffView::NavigationVisible() const {
  // isHidden ignores ancestors, so this holds even while the view's window is not shown.
  return !sbtnNext_->isHidden();
}

QString TfrmDiffView::Notice() const {
  // The notice's own text rather than the label's HTML with its link.
  return lbNotice_->isHidden() ? QString() : DecodeBytes(shown_.Notice());
}

void TfrmDiffView::SetNotice(const QString& text, bool offerRescan) {
  QString shown = text.toHtmlEscaped();
  // "...: Rescan" ends in a link that rescans.
  const QString rescan = QStringLiteral("Rescan");
  // "Changed on disk: Rescan" becomes "Changed on disk: " followed by a "Rescan" link; other
  // notices stay plain escaped text.
  if (offerRescan && text.endsWith(rescan))
    shown = text.left(text.size() - rescan.size()).toHtmlEscaped() +
            QStringLiteral("<a href=\"rescan\">Rescan</a>");
  lbNotice_->setText(shown);
  // Empty text hides the label.
  lbNotice_->setVisible(!text.isEmpty());
}

QString TfrmDiffView::RowText(int index) const {
  if (index < 0 || index >= static_cast<int>(Rows().size())) return {};
  const TDiffRow& r = Rows()[static_cast<size_t>(index)];
  // Removed and unchanged lines are the older side's, added ones the newer's.
  return ExpandTabs(DecodeBytes(r.Text, IsUtf8(r)));
}

void TfrmDiffView::PaintRow(QPainter& p, const QRect& rect, int index, bool selected,
                            bool listFocused, bool caret, int scrolled) const {
  // A row index outside the rows draws nothing, leaving the painter untouched.
  if (index < 0 || index >= static_cast<int>(Rows().size())) return;
  const TDiffRow& r = Rows()[static_cast<size_t>(index)];
  p.save();
  // The first clip keeps the row's drawing inside the part in view.
  p.setClipRect(rect);
  p.fillRect(
      rect, selected ? (listFocused ? colors::kCodeSelectedFocused : colors::kCodeSelectedUnfocused)
                     : QColor(Qt::white));
  const QColor text = r.Kind == rkDeleted ? colors::kDeletedText
                      : r.Kind == rkAdded ? colors::kAddedText
                                          : QColor(Qt::black);
  const QFontMetrics m(lbCode_->font(), p.device());
  p.setFont(lbCode_->font());
  p.setPen(text);
  const int left = rect.left();
  const int top = rect.top();
  // The two markers sit between the gutter and the text, "-" three pixels further right than "+",
  // on a baseline one pixel above the text's.
  if (r.Kind == rkDeleted)
    p.drawText(QPoint(left + gutterWidth_ + 3, top + 1 + m.ascent()), QStringLiteral("-"));
  else if (r.Kind == rkAdded)
    p.drawText(QPoint(left + gutterWidth_, top + 1 + m.ascent()), QStringLiteral("+"));

  // The text, scrolled under the fixed ruler and markers: only the columns
  // in view are decoded and drawn, so a line of any length draws at once.
  const int textLeft = left + gutterWidth_ + 10;
  // Text is clipped to the right of the margin, so scrolled text never covers the markers.
  p.setClipRect(QRect(textLeft, top, std::max(0, rect.right() - textLeft + 1), rect.height()));
  const double column = ColumnWidth(lbCode_->font(), p.device());
  const int x0 = textLeft - scrolled;  // where column 0 is drawn
  // One column of margin on each side covers characters cut by the edges: scroll 160, column 8
  // gives first column 19; right edge 699 with x0 -105 gives last column 102.
  const int firstColumn = std::max(0, static_cast<int>(scrolled / column) - 1);
  const int lastColumn = static_cast<int>((rect.right() - x0) / column) + 2;
  const bool utf8 = IsUtf8(r);
  TColumnWalker walker(r.Text, utf8);
  const std::size_t from = walker.OffsetOf(firstColumn);
  const int fromColumn = walker.Column();
  // Same walker, continuing from `from`, so the line is walked only to the last column in view.
  const std::size_t to = walker.OffsetOf(lastColumn);
  // The changed characters of a changed pair, on a lighter ground.
  if (const std::vector<TByteRun>* runs = ChangedRuns(index)) {
    // A fresh walker, since the first one has already passed `to`.
    TColumnWalker at(r.Text, utf8);
    const QColor mark = r.Kind == rkDeleted ? colors::kDeletedChars : colors::kAddedChars;
    for (const TByteRun& run : *runs) {
      // The loop stops at the first run starting at or past `to`, and ColumnOf only walks forward,
      // so runs are taken in byte order.
      if (run.Start >= to) break;
      if (run.Start + run.Length <= from) continue;
      const int start = at.ColumnOf(run.Start);
      const int end = at.ColumnOf(run.Start + run.Length);
      p.fillRect(QRectF(x0 + start * column, top, (end - start) * column, rect.height()), mark);
    }
  }
  // ExpandTabs is given the starting column so tab stops match the whole line's.
  const QString line = ExpandTabs(DecodeBytes(r.Text.substr(from, to - from), utf8), fromColumn);
  p.drawText(QPointF(x0 + fromColumn * column, top + 2 + m.ascent()), line);
  // Back to the whole row, for the gutter.
  p.setClipRect(rect);

  // Drawn after the text, over the row's unscrolled left; a reset view has no gutter.
  if (gutterWidth_ > 0) {
    p.fillRect(QRect(left, top, gutterWidth_, rect.height()), colors::kGutter);
    p.setPen(colors::kRuler);
    p.drawLine(left + gutterWidth_ - 3, top, left + gutterWidth_ - 3, rect.bottom());
    // Removed lines get no number, the ruler numbering only the newer file's lines.
    if (r.Kind != rkDeleted) {
      const QString label = QString::fromUtf8(LineLabel(r.LineNo, caret));
      p.drawText(QRect(left, top, gutterWidth_ - 8, rect.height()),
                 Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, label);
    }
  }
  // The focus rectangle only on the cursor's row, and only while the list has the focus.
  if (caret && listFocused) DrawFocusRect(p, rect);
  p.restore();
}

}  // namespace pelto::ui
