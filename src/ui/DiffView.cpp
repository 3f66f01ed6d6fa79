#include "ui/DiffView.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "diff/uMyDiff.h"
#include "ui/ChangeListDelegate.h"
#include "ui/FileChangesListBox.h"
#include "ui/Fonts.h"
#include "ui/TextDecode.h"

namespace pelto::ui {

namespace {

class TCodeDelegate : public QStyledItemDelegate {
 public:
  TCodeDelegate(const TfrmDiffView& view, QObject* parent)
      : QStyledItemDelegate(parent), view_(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const auto* list = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool focused = list && list->hasFocus();
    const bool caret = list && list->currentIndex() == index;
    view_.PaintRow(*painter, option.rect, index.row(),
                   option.state.testFlag(QStyle::State_Selected), focused, caret);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(100, TfrmDiffView::kRowHeight);
  }

 private:
  const TfrmDiffView& view_;
};

}  // namespace

int TInlineRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(view_.Rows().size());
}

QVariant TInlineRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    const TDiffRow& r = view_.Rows()[static_cast<size_t>(index.row())];
    const QString marker = r.Kind == rkDeleted ? QStringLiteral("- ")
                           : r.Kind == rkAdded ? QStringLiteral("+ ")
                                               : QString();
    return marker + view_.RowText(index.row());
  }
  return {};
}

void TCodeList::focusInEvent(QFocusEvent* event) {
  QListView::focusInEvent(event);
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
  sbtnPrevDiff_ = new QPushButton(QStringLiteral("Prev"), pnlRightTitle_);
  sbtnPrevDiff_->setObjectName("sbtnPrevDiff");
  sbtnPrevDiff_->setGeometry(2, 2, 57, 21);
  sbtnPrevDiff_->setFlat(true);
  sbtnPrevDiff_->setAccessibleName(QStringLiteral("Previous change"));
  sbtnNext_ = new QPushButton(QStringLiteral("Next"), pnlRightTitle_);
  sbtnNext_->setObjectName("sbtnNext");
  sbtnNext_->setGeometry(60, 2, 57, 21);
  sbtnNext_->setFlat(true);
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
  connect(lbNotice_, &QLabel::linkActivated, this, &TfrmDiffView::RescanRequested);
  lbNotice_->hide();
  layout->addWidget(lbNotice_);

  lbCode_ = new TCodeList(this);
  lbCode_->setObjectName("lbCode");
  lbCode_->setAccessibleName(QStringLiteral("Changes of the file"));
  lbCode_->setModel(model_.get());
  delegate_ = std::make_unique<TCodeDelegate>(*this, nullptr);
  lbCode_->setItemDelegate(delegate_.get());
  lbCode_->setFont(FixedFont());
  lbCode_->setUniformItemSizes(true);
  lbCode_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lbCode_->setFrameShape(QFrame::NoFrame);
  lbCode_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lbCode_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  lbCode_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QPalette code = lbCode_->palette();
  code.setColor(QPalette::Base, Qt::white);
  lbCode_->setPalette(code);
  layout->addWidget(lbCode_, 1);

  connect(sbtnNext_, &QPushButton::clicked, this, &TfrmDiffView::NextClick);
  connect(sbtnPrevDiff_, &QPushButton::clicked, this, &TfrmDiffView::PrevClick);
  Reset();
}

TfrmDiffView::~TfrmDiffView() {
  lbCode_->setItemDelegate(nullptr);
  lbCode_->setModel(nullptr);
}

void TfrmDiffView::ShowItem(const TFileChangesListBox& list, bool /*staged*/) {
  ShowRow(&list, list.ItemIndex(), list.Count(), list.CurrentRow());
}

void TfrmDiffView::ShowRow(const void* list, int index, int count, const TListItemData* row) {
  if (list == lastList_ && index == lastIndex_) return;
  lbCode_->setUpdatesEnabled(false);
  struct Resume {
    QWidget* w;
    ~Resume() { w->setUpdatesEnabled(true); }
  } resume{lbCode_};
  Reset();
  lastList_ = list;
  lastIndex_ = index;
  if (count == 0) {
    lastIndex_ = -1;
    return;
  }
  if (!row) return;

  shown_ = ShowChange(*row);
  if (!shown_.Notice().empty()) {
    SetNotice(DecodeBytes(shown_.Notice()), shown_.OffersRescan());
    return;
  }
  navigation_ = shown_.View().Navigation;
  beforeUtf8_ = IsValidUtf8(shown_.Before());
  afterUtf8_ = IsValidUtf8(shown_.After());
  model_->Reset();

  const QFontMetrics metrics(lbCode_->font());
  gutterWidth_ =
      metrics.horizontalAdvance(QLatin1Char('0')) * (DecimalDigits(Rows().size()) + 2) + 5;
  ScrollToChange();
  UpdateNavigation();
}

void TfrmDiffView::ScrollToChange() {
  const int row = navigation_.Position();
  if (row < 0) return;
  lbCode_->scrollTo(model_->index(std::max(0, row)), QAbstractItemView::PositionAtTop);
}

void TfrmDiffView::ResetShownRow() {
  lastList_ = nullptr;
  lastIndex_ = -1;
}

void TfrmDiffView::ClearLines() {
  gutterWidth_ = 0;
  shown_ = TShownChange();
  beforeUtf8_ = afterUtf8_ = true;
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
  lbDiffPos_->setText(any ? QString::asprintf("(%d from %d)", nav.Current() + 1, nav.Count())
                          : QString());
  lbDiffPos_->adjustSize();
}

void TfrmDiffView::NextClick() {
  if (navigation_.Count() == 0) return;
  const int before = navigation_.Current();
  navigation_.Next();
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
  return !sbtnNext_->isHidden();
}

QString TfrmDiffView::Notice() const {
  return lbNotice_->isHidden() ? QString() : DecodeBytes(shown_.Notice());
}

void TfrmDiffView::SetNotice(const QString& text, bool offerRescan) {
  QString shown = text.toHtmlEscaped();
  // "...: Rescan" ends in a link that rescans.
  const QString rescan = QStringLiteral("Rescan");
  if (offerRescan && text.endsWith(rescan))
    shown = text.left(text.size() - rescan.size()).toHtmlEscaped() +
            QStringLiteral("<a href=\"rescan\">Rescan</a>");
  lbNotice_->setText(shown);
  lbNotice_->setVisible(!text.isEmpty());
}

QString TfrmDiffView::RowText(int index) const {
  if (index < 0 || index >= static_cast<int>(Rows().size())) return {};
  const TDiffRow& r = Rows()[static_cast<size_t>(index)];
  // Removed and unchanged lines are the older side's, added ones the newer's.
  return ExpandTabs(DecodeBytes(r.Text, r.Kind == rkAdded ? afterUtf8_ : beforeUtf8_));
}

void TfrmDiffView::PaintRow(QPainter& p, const QRect& rect, int index, bool selected,
                            bool listFocused, bool caret) const {
  if (index < 0 || index >= static_cast<int>(Rows().size())) return;
  const TDiffRow& r = Rows()[static_cast<size_t>(index)];
  p.save();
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
  if (r.Kind == rkDeleted)
    p.drawText(QPoint(left + gutterWidth_ + 3, top + 1 + m.ascent()), QStringLiteral("-"));
  else if (r.Kind == rkAdded)
    p.drawText(QPoint(left + gutterWidth_, top + 1 + m.ascent()), QStringLiteral("+"));

  // Only what fits is decoded: a line is cut at the right edge anyway.
  const int textLeft = left + gutterWidth_ + 10;
  const int columns =
      std::max(1, (rect.right() - textLeft) / std::max(1, m.averageCharWidth()) + 2);
  std::string_view bytes = r.Text;
  if (bytes.size() > static_cast<size_t>(columns) * 4)
    bytes = bytes.substr(0, static_cast<size_t>(columns) * 4);
  const QString line = ExpandTabs(DecodeBytes(bytes, r.Kind == rkAdded ? afterUtf8_ : beforeUtf8_));
  p.drawText(QPoint(textLeft, top + 2 + m.ascent()), line);

  if (gutterWidth_ > 0) {
    p.fillRect(QRect(left, top, gutterWidth_, rect.height()), colors::kGutter);
    p.setPen(colors::kRuler);
    p.drawLine(left + gutterWidth_ - 3, top, left + gutterWidth_ - 3, rect.bottom());
    if (r.Kind != rkDeleted) {
      const QString label = QString::fromUtf8(LineLabel(r.LineNo, caret));
      p.drawText(QRect(left, top, gutterWidth_ - 8, rect.height()),
                 Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, label);
    }
  }
  if (caret && listFocused) DrawFocusRect(p, rect);
  p.restore();
}

}  // namespace pelto::ui
