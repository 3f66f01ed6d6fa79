#pragma once
// The inline difference view beside the change lists: the change of the
// row the user clicked, in one column: unchanged lines in black, removed
// lines in red after a "-", added lines in green after a "+", a ruler of
// the newer file's line numbers, and "Prev"/"Next" (F7, Shift+F7) with the
// position among the changes. It shows the rows diff/uDiffRows builds from
// the row's own line comparison. Inside a changed pair (a line replaced by
// one line) the characters that differ are marked, compared when the pair
// is first drawn. Only the rows on screen are drawn, so a file of any
// length shows at once; the text scrolls sideways under a fixed ruler, and
// stepping to a change scrolls to its first changed character.
//
// A binary file, a text too large to show, or a file that changed on disk
// since the scan gets a one-line notice in place of rows (the last with a
// link that rescans). What it shows is the workspace's TShownChange, which
// holds its own bytes: the view never reads a change row after showing it.

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QWidget>
#include <memory>
#include <unordered_map>

#include "diff/CharChanges.h"
#include "diff/uDiffRows.h"
#include "workspace/Rows.h"

class QLabel;
class QMenu;
class QPushButton;

namespace pelto::ui {

class TFileChangesListBox;
class TfrmDiffView;

// The view's rows as a list model (the list's accessibility and selection
// work on it; drawing reads the rows directly).
class TInlineRowsModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit TInlineRowsModel(const TfrmDiffView& view) : view_(view) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  const TfrmDiffView& view_;
};

// The code list: a list of rows of one height, several selectable, as wide
// as the longest line; Left and Right scroll sideways by a column.
class TCodeList : public QListView {
  Q_OBJECT

 public:
  using QListView::QListView;
  void keyboardSearch(const QString&) override {}  // typing does not jump
  // The width of one column of text, the sideways scrolling step.
  void SetColumnWidth(int width) { columnWidth_ = width; }
  // The pop-up menu (not owned): opened by the right button, the menu key
  // and Shift+F10, after PopupRequested.
  void SetPopupMenu(QMenu* menu) { popup_ = menu; }

 signals:
  void PopupRequested();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void updateGeometries() override;

 private:
  int columnWidth_ = 8;
  QMenu* popup_ = nullptr;
};

class TfrmDiffView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTitleHeight = 25;
  static constexpr int kRowHeight = 18;

  explicit TfrmDiffView(QWidget* parent = nullptr);
  ~TfrmDiffView() override;

  // Shows the current row of `list` (the staged flag changes nothing shown).
  // Nothing happens when that list's row is the one already shown.
  void ShowItem(const TFileChangesListBox& list, bool staged);
  // The same for the row `row` at `index` of a list identified by `list`
  // holding `count` rows.
  void ShowRow(const void* list, int index, int count, const TListItemData* row);
  // Forgets which row is shown, so that the next ShowItem fills the view
  // even for the same row.
  void ResetShownRow();
  void ClearLines();
  // Empties the view and hides the navigation.
  void Reset();
  void Clear() { Reset(); }
  void UpdateNavigation();

  // Steps to the next (previous) change and scrolls it to the top, and
  // sideways to its first changed character.
  void NextClick();
  void PrevClick();
  // Puts the selected lines on the clipboard, one per line, in order.
  void CopySelection() const;

  // What the view holds, for its drawing and for tests.
  const std::vector<TDiffRow>& Rows() const { return View().Rows; }
  const TDiffNavigation& Navigation() const { return navigation_; }
  int GutterWidth() const { return gutterWidth_; }
  QString PositionText() const;
  bool NavigationVisible() const;
  // What ShowRow was last given to show: the list and the index (null and
  // -1 after a reset).
  const void* ShownList() const { return lastList_; }
  int ShownIndex() const { return lastIndex_; }
  // The rows shown, with their changes.
  const TInlineView& ShownView() const { return View(); }
  // The selected rows in order, and the row with the cursor (-1: none).
  std::vector<std::int32_t> SelectedRows() const;
  int CursorRow() const;
  // Whether a selected row is a removed or added line.
  bool ChangedLinesSelected() const;
  // Where the rows are scrolled to; setting it puts the cursor on `cursor`
  // (when there is such a row) and scrolls back as far as the rows allow.
  QPoint ScrollPosition() const;
  void RestorePosition(QPoint scroll, int cursor);
  // The one-line notice shown instead of rows; empty when there is none.
  QString Notice() const;
  TCodeList& CodeList() const { return *lbCode_; }
  QPushButton& PrevButton() const { return *sbtnPrevDiff_; }
  QPushButton& NextButton() const { return *sbtnNext_; }
  // The text of row `index` as drawn (decoded, tabs expanded).
  QString RowText(int index) const;
  // The width of the longest line as drawn, ruler included.
  int ContentWidth() const { return contentWidth_; }

  // Draws row `index` into `rect` (the visible part of the row), its text
  // scrolled `scrolled` pixels to the left.
  void PaintRow(QPainter& p, const QRect& rect, int index, bool selected, bool listFocused,
                bool caret, int scrolled = 0) const;

 signals:
  // The notice's "Rescan" was clicked.
  void RescanRequested();
  // The selection or the cursor of the rows moved.
  void SelectionChanged();

 private:
  const TInlineView& View() const { return shown_.View(); }
  void SetNotice(const QString& text, bool offerRescan = false);
  void ScrollToChange();
  bool IsUtf8(const TDiffRow& row) const { return row.Kind == rkAdded ? afterUtf8_ : beforeUtf8_; }
  // The changed runs of row `index` when it is in a changed pair; null
  // otherwise. Compared once per pair.
  const std::vector<TByteRun>* ChangedRuns(int index) const;

  TShownChange shown_;
  TDiffNavigation navigation_;  // the shown change's, stepped through here
  bool beforeUtf8_ = true, afterUtf8_ = true;
  int gutterWidth_ = 0;
  int contentWidth_ = 0;
  mutable std::unordered_map<std::int32_t, TCharChanges> charChanges_;  // by removed row
  const void* lastList_ = nullptr;
  int lastIndex_ = -1;

  QWidget* pnlRightTitle_ = nullptr;
  QPushButton* sbtnPrevDiff_ = nullptr;
  QPushButton* sbtnNext_ = nullptr;
  QLabel* lbDiffPos_ = nullptr;
  QLabel* lbNotice_ = nullptr;
  TCodeList* lbCode_ = nullptr;
  std::unique_ptr<TInlineRowsModel> model_;
  std::unique_ptr<QAbstractItemDelegate> delegate_;
};

namespace colors {
inline const QColor kTitleBar{255, 215, 0};
inline const QColor kCodeSelectedFocused{135, 206, 250};
inline const QColor kCodeSelectedUnfocused{211, 211, 211};
inline const QColor kDeletedText{255, 0, 0};
inline const QColor kAddedText{0, 128, 0};
inline const QColor kGutter{244, 244, 244};
inline const QColor kRuler{153, 153, 204};
inline const QColor kDeletedChars{255, 200, 200};
inline const QColor kAddedChars{175, 235, 175};
}  // namespace colors

}  // namespace pelto::ui
