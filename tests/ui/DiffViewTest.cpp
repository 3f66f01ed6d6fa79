// The inline difference view: the rows, labels and navigation it shows for
// a change row, when it refills, its notices, and its drawing checked at
// the pixels that carry meaning.

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "Rows.h"
#include "UiTest.h"
#include "diff/uDiffRows.h"
#include "ui/DiffView.h"

namespace pelto::ui::test {

namespace {

int TopRow(const TfrmDiffView& view) {
  return view.CodeList().indexAt(QPoint(5, 2)).row();
}

const int kList = 0;  // stands for the list a row comes from

}  // namespace

class DiffViewTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    view_ = std::make_unique<TfrmDiffView>();
    view_->resize(500, 300);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
  }
  void cleanup() { view_.reset(); }

  void UnchangedFileIsAllSameRowsWithoutNavigation() {
    auto row = TextRow("a.txt", lsNew, NumberedLines(12), "");
    view_->ShowRow(&kList, 0, 1, row.get());
    QCOMPARE(view_->Rows().size(), size_t{12});
    for (const TDiffRow& r : view_->Rows()) QCOMPARE(r.Kind, std::uint8_t{rkSame});
    QVERIFY(!view_->NavigationVisible());
    QCOMPARE(view_->PositionText(), QString());
    // Labels: 1, dots, a dash at 5, the number at 10.
    QCOMPARE(QString::fromUtf8(LineLabel(0, false)), QStringLiteral("1"));
    QCOMPARE(QString::fromUtf8(LineLabel(1, false)), QStringLiteral("\u00b7"));
    QCOMPARE(QString::fromUtf8(LineLabel(4, false)), QStringLiteral("\u2013"));
    QCOMPARE(QString::fromUtf8(LineLabel(9, false)), QStringLiteral("10"));
    QCOMPARE(QString::fromUtf8(LineLabel(3, true)), QStringLiteral("4"));
  }

  void OneChangedLine() {
    auto row = TextRow("a.txt", lsModified, NumberedLines(60), NumberedLines(60, {20}));
    view_->ShowRow(&kList, 0, 1, row.get());
    const auto& rows = view_->Rows();
    QCOMPARE(rows.size(), size_t{61});
    QCOMPARE(rows[19].Kind, std::uint8_t{rkDeleted});
    QCOMPARE(rows[19].LineNo, -1);
    QCOMPARE(rows[20].Kind, std::uint8_t{rkAdded});
    QCOMPARE(rows[20].LineNo, 19);
    QCOMPARE(rows[21].LineNo, 20);
    QVERIFY(view_->NavigationVisible());
    QCOMPARE(view_->PositionText(), QStringLiteral("(1 from 1)"));
    QCOMPARE(TopRow(*view_), 19);
    view_->NextClick();
    QCOMPARE(view_->PositionText(), QStringLiteral("(1 from 1)"));
    view_->PrevClick();
    QCOMPARE(view_->Navigation().Current(), 0);
    // The gutter: the width of "0" times (digits of 61 + 2), plus 5.
    const int zero = QFontMetrics(view_->CodeList().font()).horizontalAdvance(QLatin1Char('0'));
    QCOMPARE(view_->GutterWidth(), zero * 4 + 5);
  }

  void ThreeChangesAndTheButtons() {
    auto row = TextRow("a.txt", lsModified, NumberedLines(200), NumberedLines(200, {30, 100, 170}));
    view_->ShowRow(&kList, 0, 1, row.get());
    QCOMPARE(view_->PositionText(), QStringLiteral("(1 from 3)"));
    QCOMPARE(TopRow(*view_), 29);
    QTest::mouseClick(&view_->NextButton(), Qt::LeftButton);
    QCOMPARE(view_->PositionText(), QStringLiteral("(2 from 3)"));
    QCOMPARE(TopRow(*view_), 100);
    view_->NextClick();
    QCOMPARE(view_->PositionText(), QStringLiteral("(3 from 3)"));
    view_->NextClick();
    QCOMPARE(view_->PositionText(), QStringLiteral("(1 from 3)"));
    QTest::mouseClick(&view_->PrevButton(), Qt::LeftButton);
    QCOMPARE(view_->PositionText(), QStringLiteral("(3 from 3)"));
  }

  void KeysStepThroughChangesAndCopyLines() {
    view_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view_.get()));
    auto row = TextRow("a.txt", lsModified, "one\n\ttwo\nthree\nfour\nfive\n",
                       "one\n\t2\nthree\nfour\n5\n");
    view_->ShowRow(&kList, 0, 1, row.get());
    QCOMPARE(view_->PositionText(), QStringLiteral("(1 from 2)"));
    // F7 and Shift+F7 work from anywhere in the window.
    QTest::keyClick(view_.get(), Qt::Key_F7);
    QCOMPARE(view_->PositionText(), QStringLiteral("(2 from 2)"));
    QTest::keyClick(&view_->CodeList(), Qt::Key_F7, Qt::ShiftModifier);
    QCOMPARE(view_->PositionText(), QStringLiteral("(1 from 2)"));
    // Ctrl+C: the selected lines in order, as the files hold them.
    view_->CodeList().setFocus();
    QItemSelectionModel& selection = *view_->CodeList().selectionModel();
    selection.select(view_->CodeList().model()->index(2, 0), QItemSelectionModel::Select);
    selection.select(view_->CodeList().model()->index(1, 0), QItemSelectionModel::Select);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&view_->CodeList(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\ttwo\n\t2"));
  }

  // A change at the end of a 2,000-character line: the list scrolls
  // sideways to it, and the changed characters are drawn on light red
  // (removed) and light green (added), under their letters, with the
  // unchanged ones on white.
  void LongLineScrollsToItsChangedCharacters() {
    const std::string start(2000, 'a');
    auto row = TextRow("a.txt", lsModified, "x\n" + start + "old\n", "x\n" + start + "newer\n");
    view_->ShowRow(&kList, 0, 1, row.get());
    QCOMPARE(view_->Rows().size(), size_t{3});
    TCodeList& list = view_->CodeList();
    QVERIFY(list.horizontalScrollBar()->value() > 0);
    const double column = QFontMetricsF(list.font()).horizontalAdvance(QLatin1Char('0'));
    // Drawn by the list itself.
    const QImage shown = list.viewport()->grab().toImage();
    const qreal ratio = shown.devicePixelRatio();
    const QColor white(255, 255, 255), pink(255, 200, 200), green(175, 235, 175);
    struct Band {
      int first = -1, last = -1;  // the marked columns of pixels
      int ink = -1;               // the rightmost letter pixel
      bool inkBefore = false;     // letters left of the marked part
    };
    auto scan = [&](int line, const QColor& mark) {
      const QRect r = list.visualRect(list.model()->index(line, 0));
      const int top = static_cast<int>(r.top() * ratio);
      const int x0 = static_cast<int>((view_->GutterWidth() + 10) * ratio);
      Band band;
      for (int x = x0; x < shown.width(); ++x) {
        if (shown.pixelColor(x, top) == mark) {
          if (band.first < 0) band.first = x;
          band.last = x;
        }
        for (int y = top; y < static_cast<int>((r.top() + r.height()) * ratio); ++y) {
          const QColor c = shown.pixelColor(x, y);
          if (c != white && c != mark) {
            band.ink = x;
            if (band.first < 0) band.inkBefore = true;
          }
        }
      }
      return band;
    };
    const Band removed = scan(1, pink), added = scan(2, green);
    for (const auto& [band, columns] : {std::pair{removed, 3}, std::pair{added, 5}}) {
      QVERIFY(band.first >= 0);
      QVERIFY(band.inkBefore);  // the unchanged "aaa" in view, left of the mark
      QCOMPARE(qRound((band.last + 1 - band.first) / ratio / column), columns);
      // The letters end inside the mark's last column.
      QVERIFY2(
          band.ink <= band.last && band.ink > band.last - column * ratio,
          qPrintable(
              QStringLiteral("ink %1, mark %2..%3").arg(band.ink).arg(band.first).arg(band.last)));
    }
    // The ruler stays in place: the gutter's grey at the left.
    QCOMPARE(shown.pixelColor(1, static_cast<int>(20 * ratio)), QColor(244, 244, 244));
  }

  // Rows are as wide as the list when their lines are shorter: a selected
  // row is coloured to the right edge, also after the list grows.
  void ShortLinesFillTheWidth() {
    auto row = TextRow("a.txt", lsNew, "short\nlines\n", "");
    view_->ShowRow(&kList, 0, 1, row.get());
    TCodeList& list = view_->CodeList();
    list.selectionModel()->select(list.model()->index(1, 0), QItemSelectionModel::Select);
    view_->activateWindow();
    list.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(view_.get()));
    for (const int width : {500, 900}) {
      view_->resize(width, 300);
      QApplication::processEvents();
      QCOMPARE(list.horizontalScrollBar()->maximum(), 0);
      const QImage shown = list.viewport()->grab().toImage();
      const qreal ratio = shown.devicePixelRatio();
      const int y =
          static_cast<int>((list.visualRect(list.model()->index(1, 0)).top() + 5) * ratio);
      QCOMPARE(shown.pixelColor(shown.width() - 2, y), QColor(135, 206, 250));
    }
  }

  // Tab reaches Prev and Next, and the one with the focus shows it.
  void PrevAndNextShowTheFocus() {
    view_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view_.get()));
    auto row = TextRow("a.txt", lsModified, NumberedLines(20), NumberedLines(20, {5, 15}));
    view_->ShowRow(&kList, 0, 1, row.get());
    for (QPushButton* button : {&view_->PrevButton(), &view_->NextButton()}) {
      view_->CodeList().setFocus();
      const QImage without = button->grab().toImage();
      button->setFocus(Qt::TabFocusReason);
      QVERIFY(button->hasFocus());
      const QImage with = button->grab().toImage();
      // A dotted black line along the top, one pixel in.
      auto blackOnTop = [](const QImage& image) {
        const int y = static_cast<int>(image.devicePixelRatio());
        int black = 0;
        for (int x = 0; x < image.width(); ++x) black += image.pixelColor(x, y) == QColor(0, 0, 0);
        return black;
      };
      QCOMPARE(blackOnTop(without), 0);
      QVERIFY(blackOnTop(with) > 10);
    }
  }

  void FileWithoutChangesOpensAtItsTop() {
    const std::string start(2000, 'a');
    auto changed = TextRow("a.txt", lsModified, NumberedLines(200) + start + "b\n",
                           NumberedLines(200) + start + "c\n");
    view_->ShowRow(&kList, 0, 2, changed.get());
    QVERIFY(TopRow(*view_) > 100);
    QVERIFY(view_->CodeList().horizontalScrollBar()->value() > 0);
    auto plain = TextRow("b.txt", lsNew, NumberedLines(200) + start + "\n", "");
    view_->ShowRow(&kList, 1, 2, plain.get());
    QCOMPARE(TopRow(*view_), 0);
    QCOMPARE(view_->CodeList().horizontalScrollBar()->value(), 0);
  }

  void SameRowAgainDoesNothingUntilReset() {
    auto first = TextRow("a.txt", lsModified, "a\n", "b\n");
    auto second = TextRow("b.txt", lsModified, "x\ny\n", "x\nz\n");
    view_->ShowRow(&kList, 0, 2, first.get());
    QCOMPARE(view_->Rows().size(), size_t{2});
    view_->ShowRow(&kList, 0, 2, second.get());  // same list, same index
    QCOMPARE(view_->Rows().size(), size_t{2});
    QCOMPARE(view_->RowText(0), QStringLiteral("a"));
    view_->ResetShownRow();
    view_->ShowRow(&kList, 0, 2, second.get());
    QCOMPARE(view_->Rows().size(), size_t{3});
    // An empty list forgets the index; a list without a current row shows
    // nothing.
    view_->ShowRow(&kList, -1, 2, nullptr);
    QVERIFY(view_->Rows().empty());
  }

  void RowsWithoutLines_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("pair");
    QTest::addColumn<int>("rows");
    QTest::newRow("missing") << int(lsMissing) << false << 0;
    QTest::newRow("deleted") << int(lsDeleted) << false << 0;
    QTest::newRow("deleted, rename pair") << int(lsDeleted) << true << 1;
    QTest::newRow("renamed old without its pair") << int(lsRenamedOld) << false << 0;
  }
  void RowsWithoutLines() {
    QFETCH(int, status);
    QFETCH(bool, pair);
    QFETCH(int, rows);
    auto row = TextRow("a.txt", static_cast<std::uint8_t>(status), "gone\n", "");
    row->IsRenamePair = pair;
    view_->ShowRow(&kList, 0, 1, row.get());
    QCOMPARE(static_cast<int>(view_->Rows().size()), rows);
    if (rows == 0) QVERIFY(!view_->NavigationVisible());
  }

  void RenamedOldShowsItsPair() {
    auto oldRow = TextRow("a.txt", lsRenamedOld, "", "");
    auto newRow = TextRow("b.txt", lsRenamedNew, "one\ntwo\n", "one\n2\n");
    oldRow->RenameLink = newRow.get();
    oldRow->IsRenamePair = newRow->IsRenamePair = true;
    view_->ShowRow(&kList, 3, 5, oldRow.get());
    QCOMPARE(view_->Rows().size(), size_t{3});
    QCOMPARE(view_->RowText(2), QStringLiteral("2"));
  }

  void NoticesInsteadOfRows() {
    auto binary = TextRow("a.bin", lsModified, "a\n", "b\n");
    binary->IsText = false;
    view_->ShowRow(&kList, 0, 1, binary.get());
    QVERIFY(view_->Rows().empty());
    QCOMPARE(view_->Notice(), QStringLiteral("Binary file: no lines to show."));
    auto huge = TextRow("big.txt", lsNew, std::string(kMaxShownTextBytes + 1, 'x'), "");
    view_->ShowRow(&kList, 1, 2, huge.get());
    QCOMPARE(view_->Notice(), QStringLiteral("Text file over 50 MB: no lines to show."));
    view_->Reset();
    QCOMPARE(view_->Notice(), QString());
  }

  void TextAsUtf8OrLatin1WithTabStops() {
    auto row = TextRow("a.txt", lsModified, "caf\xc3\xa9\n\tx\n", "caf\xe9\n\tx\n");
    view_->ShowRow(&kList, 0, 1, row.get());
    // Row 0: the old line (valid UTF-8), row 1: the new one (Latin-1).
    QCOMPARE(view_->RowText(0), QStringLiteral("caf\u00e9"));
    QCOMPARE(view_->RowText(1), QStringLiteral("caf\u00e9"));
    QCOMPARE(view_->RowText(2), QStringLiteral("    x"));
  }

  void HundredThousandLinesAtOnce() {
    std::string before = NumberedLines(100000), after;
    {
      after.reserve(before.size());
      for (int k = 1; k <= 100000; ++k)
        after += (k % 100 == 50 ? "edited " : "line ") + std::to_string(k) + "\n";
    }
    auto row = TextRow("big.txt", lsModified, before, after);
    QElapsedTimer timer;
    timer.start();
    view_->ShowRow(&kList, 0, 1, row.get());
    view_->CodeList().viewport()->repaint();
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(view_->Rows().size(), size_t{101000});
    QCOMPARE(view_->PositionText(), QStringLiteral("(1 from 1000)"));
    QCOMPARE(TopRow(*view_), 49);
  }

  void Drawing() {
    auto row = TextRow("a.txt", lsModified, "keep\nold\nkeep\n", "keep\nnew\nkeep\n");
    view_->ShowRow(&kList, 0, 1, row.get());
    const int g = view_->GutterWidth();
    QImage image(400, 18 * 4, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    QPainter p(&image);
    for (int i = 0; i < 4; ++i)
      view_->PaintRow(p, QRect(0, 18 * i, 400, 18), i, i == 3, i == 3, false);
    p.end();
    // The gutter, its ruler line at GutterWidth - 3, the row backgrounds.
    QCOMPARE(image.pixelColor(1, 1), QColor(244, 244, 244));
    QCOMPARE(image.pixelColor(g - 3, 5), QColor(153, 153, 204));
    QCOMPARE(image.pixelColor(g - 3, 18 * 2 + 5), QColor(153, 153, 204));
    QCOMPARE(image.pixelColor(399, 1), QColor(Qt::white));
    QCOMPARE(image.pixelColor(399, 18 * 3 + 5), QColor(135, 206, 250));
    // The removed row's text in red, the added row's in green, the label
    // of the unchanged first row in the ruler's colour; the removed row
    // has no label.
    auto has = [&](const QColor& c, int x0, int x1, int band) {
      for (int x = x0; x < x1; ++x)
        for (int y = 18 * band; y < 18 * band + 18; ++y) {
          const QColor px = image.pixelColor(x, y);
          if (qAbs(px.red() - c.red()) < 40 && qAbs(px.green() - c.green()) < 40 &&
              qAbs(px.blue() - c.blue()) < 40 && px != QColor(244, 244, 244) && px != Qt::white)
            return true;
        }
      return false;
    };
    QVERIFY(has(QColor(255, 0, 0), g, 400, 1));
    QVERIFY(has(QColor(0, 128, 0), g, 400, 2));
    QVERIFY(!has(QColor(255, 0, 0), g, 400, 0));
    QVERIFY(has(QColor(153, 153, 204), 0, g - 4, 0));
    QVERIFY(!has(QColor(153, 153, 204), 0, g - 4, 1));
    // The selected row without focus.
    QImage unfocused(400, 18, QImage::Format_ARGB32);
    QPainter q(&unfocused);
    view_->PaintRow(q, QRect(0, 0, 400, 18), 0, true, false, false);
    q.end();
    QCOMPARE(unfocused.pixelColor(399, 5), QColor(211, 211, 211));
  }

 private:
  std::unique_ptr<TfrmDiffView> view_;
};

PELTO_UI_TEST(DiffViewTest);

}  // namespace pelto::ui::test

#include "DiffViewTest.moc"
