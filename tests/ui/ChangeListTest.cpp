// The change lists: the model under Qt's model tester, the row's drawing
// checked at the pixels that carry meaning, the status pictures, and the
// right mouse button's selection rule.

#include <QAbstractItemModelTester>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <vector>

#include "Rows.h"
#include "UiTest.h"
#include "ui/ChangeListDelegate.h"
#include "ui/FileChangesListBox.h"
#include "ui/Fonts.h"
#include "ui/Resources.h"

namespace pelto::ui::test {

namespace {

constexpr int kWidth = 420;

// The colours the rows must show, written out here so that a wrong colour
// in the code fails.
const QColor kWhite(255, 255, 255);      // even rows
const QColor kOddGrey(250, 250, 250);    // odd rows
const QColor kSkyBlue(135, 206, 250);    // selected, the list focused
const QColor kLightGrey(239, 239, 239);  // selected, focus elsewhere
const QColor kSilver(192, 192, 192);     // the rename annotation
const QColor kGrey(128, 128, 128);       // the annotation of a selected row

// A font without antialiasing, so that text pixels have the text colour.
QFont CrispFont() {
  QFont f = FixedFont();
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

struct Painted {
  QImage Image;
  QColor At(int x, int y) const { return Image.pixelColor(x, y); }
  // Columns in [x0, x1) of row band [y0, y1) holding a pixel of `color`.
  std::vector<int> ColumnsWith(const QColor& color, int x0, int x1, int y0, int y1) const {
    std::vector<int> xs;
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y)
        if (Image.pixelColor(x, y) == color) {
          xs.push_back(x);
          break;
        }
    return xs;
  }
};

Painted PaintRow(const TListItemData& row, int index, bool selected, bool focused,
                 bool focusRect = false, double ratio = 1.0) {
  const TImageList images(TImageSet::Status);
  const TChangeListDelegate delegate(images, nullptr);
  QImage image(static_cast<int>(kWidth * ratio), static_cast<int>(20 * ratio),
               QImage::Format_ARGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::magenta);
  QPainter p(&image);
  delegate.PaintRow(p, QRect(0, 0, kWidth, 20), CrispFont(), row, index, selected, focused,
                    focusRect);
  p.end();
  return {image};
}

}  // namespace

class ChangeListTest : public QObject {
  Q_OBJECT

 private slots:
  void ModelPassesTheTester() {
    std::vector<std::unique_ptr<TListItemData>> owned;
    std::vector<TListItemData*> rows;
    for (int i = 0; i < 5; ++i) {
      owned.push_back(NameRow("f" + std::to_string(i), lsNew));
      rows.push_back(owned.back().get());
    }
    TChangeListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.Fill(rows);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.data(model.index(2), Qt::DisplayRole).toString(), QStringLiteral("f2"));
    QCOMPARE(model.data(model.index(2), Qt::AccessibleTextRole).toString(),
             QStringLiteral("new: f2"));
    model.Fill({rows[4], rows[0]});
    QCOMPARE(model.Row(0), rows[4]);
    QCOMPARE(model.Row(2), nullptr);
    model.Clear();
    QCOMPARE(model.rowCount(), 0);
  }

  void StatusPictures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("renamedModified");
    QTest::addColumn<int>("image");
    QTest::newRow("new") << int(lsNew) << false << 0;
    QTest::newRow("added") << int(lsAdded) << false << 3;
    QTest::newRow("missing") << int(lsMissing) << false << 2;
    QTest::newRow("deleted") << int(lsDeleted) << false << 5;
    QTest::newRow("modified") << int(lsModified) << false << 1;
    QTest::newRow("modified after staging") << int(lsModifiedAfterStaging) << false << 4;
    QTest::newRow("renamed new") << int(lsRenamedNew) << false << 6;
    QTest::newRow("renamed new, modified") << int(lsRenamedNew) << true << 8;
    QTest::newRow("renamed old") << int(lsRenamedOld) << false << 7;
    QTest::newRow("renamed modified") << int(lsRenamedModified) << false << 8;
    QTest::newRow("unknown") << 42 << false << 0;
  }
  void StatusPictures() {
    QFETCH(int, status);
    QFETCH(bool, renamedModified);
    QFETCH(int, image);
    auto row = NameRow("a.txt", static_cast<std::uint8_t>(status));
    auto other = NameRow("b.txt", lsRenamedModified);
    if (renamedModified) row->RenamedModifiedLink = other.get();
    QCOMPARE(LookOf(*row).Picture, image);
  }

  void BackgroundsBySelectionFocusAndParity() {
    auto row = NameRow("a.txt", lsModified);
    // Far right of the row: nothing but background there.
    QCOMPARE(PaintRow(*row, 0, false, true).At(kWidth - 2, 10), kWhite);
    QCOMPARE(PaintRow(*row, 1, false, true).At(kWidth - 2, 10), kOddGrey);
    QCOMPARE(PaintRow(*row, 1, true, true).At(kWidth - 2, 10), kSkyBlue);
    QCOMPARE(PaintRow(*row, 0, true, false).At(kWidth - 2, 10), kLightGrey);
  }

  // The modified picture: a page outlined in blue, 1 logical pixel wide,
  // with a blue line across it 6 logical pixels below its top. Drawn at
  // the surface's ratio, centred in the 20-pixel row from x = 2: at ratio
  // 2 it is 32 device pixels from y = 4 to 35, its lines 2 device pixels
  // thick with no blur on either side.
  void PictureCentredAndSharpAtTheDeviceRatio_data() {
    QTest::addColumn<double>("ratio");
    QTest::newRow("96 dpi") << 1.0;
    QTest::newRow("192 dpi") << 2.0;
  }
  void PictureCentredAndSharpAtTheDeviceRatio() {
    QFETCH(double, ratio);
    auto row = NameRow("a.txt", lsModified);
    const Painted painted = PaintRow(*row, 0, false, false, false, ratio);
    const QColor white(255, 255, 255), blue(0x20, 0x60, 0xC0), fill(0xD4, 0xE4, 0xFF);
    const int r = static_cast<int>(ratio);
    // Device pixel of picture pixel (x, y); the picture starts at (2, 2).
    auto at = [&](double x, double y) {
      return painted.At(static_cast<int>((2 + x) * r), static_cast<int>((2 + y) * r));
    };
    const double last = (r - 1.0) / r;  // the last device pixel of a picture pixel
    const double before = 1.0 / r;      // one device pixel
    // Above and below: the row's background.
    QCOMPARE(painted.At(8 * r, 2 * r - 1), white);
    QCOMPARE(painted.At(8 * r, 18 * r), white);
    // Top edge, the line at 6, the bottom edge: blue from their first to
    // their last device pixel, the fill right beside them.
    for (double y : {0.0, 6.0, 15.0}) {
      QCOMPARE(at(6, y), blue);
      QCOMPARE(at(6, y + last), blue);
    }
    QCOMPARE(at(6, 1), fill);
    QCOMPARE(at(6, 6 - before), fill);
    QCOMPARE(at(6, 7), fill);
    // Left edge.
    QCOMPARE(at(2 - before, 9), white);
    QCOMPARE(at(2, 9), blue);
    QCOMPARE(at(2 + last, 9), blue);
    QCOMPARE(at(3, 9), fill);
  }

  void FolderPartNormalNamePartBold() {
    const QFont font = CrispFont();
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF normal(font), strong(bold);
    // No folder: the whole name in bold from x = 18.
    auto plain = NameRow("readme.txt", lsNew);
    const auto xs = PaintRow(*plain, 0, false, false).ColumnsWith(Qt::black, 18, kWidth, 2, 19);
    QVERIFY(!xs.empty());
    QVERIFY(xs.back() < 18 + strong.horizontalAdvance("readme.txt") + 1);
    QVERIFY(xs.back() > 18 + normal.horizontalAdvance("readme.tx"));
    // With a folder: the folder part in normal type, the name 1 pixel after
    // it in bold.
    auto nested = NameRow("src\\main.cpp", lsNew);
    const auto ys = PaintRow(*nested, 0, false, false).ColumnsWith(Qt::black, 18, kWidth, 2, 19);
    const double nameEnd =
        18 + normal.horizontalAdvance("src\\") + 1 + strong.horizontalAdvance("main.cpp");
    QVERIFY(ys.back() < nameEnd + 1);
    QVERIFY(ys.back() > nameEnd - strong.horizontalAdvance("p"));
  }

  void RenameAnnotationInItsColours() {
    auto oldRow = NameRow("a.txt", lsRenamedOld);
    auto newRow = NameRow("b.txt", lsRenamedNew);
    newRow->IsRenamePair = oldRow->IsRenamePair = true;
    newRow->RenameLink = oldRow.get();
    oldRow->RenameLink = newRow.get();
    QCOMPARE(RenameAnnotation(*newRow), std::string(" (Renamed from \"a.txt\")"));
    QCOMPARE(RenameAnnotation(*oldRow), std::string(" (Renamed to \"b.txt\")"));
    auto modified = NameRow("c.txt", lsRenamedModified);
    QCOMPARE(RenameAnnotation(*modified), std::string());

    QFont bold = CrispFont();
    bold.setBold(true);
    const double start = 18 + QFontMetricsF(bold).horizontalAdvance("b.txt");
    const auto grey = PaintRow(*newRow, 0, false, false).ColumnsWith(kSilver, 0, kWidth, 2, 19);
    QVERIFY(!grey.empty());
    QVERIFY(grey.front() > start);
    const auto selected = PaintRow(*newRow, 0, true, true).ColumnsWith(kGrey, 0, kWidth, 2, 19);
    QVERIFY(!selected.empty());
    QVERIFY(selected.front() > start);
    QVERIFY(PaintRow(*modified, 0, false, false).ColumnsWith(kSilver, 0, kWidth, 0, 20).empty());
  }

  void FocusRectangleOnTheFocusedRow() {
    auto row = NameRow("a.txt", lsNew);
    const Painted with = PaintRow(*row, 0, true, true, true);
    const Painted without = PaintRow(*row, 0, true, true, false);
    QCOMPARE(without.At(kWidth - 1, 10), kSkyBlue);
    // A dotted line along the right edge: some pixels black.
    int black = 0;
    for (int y = 0; y < 20; ++y) black += with.At(kWidth - 1, y) == QColor(Qt::black);
    QVERIFY(black >= 5);
  }

  void RightButtonChoosesTheRows() {
    std::vector<std::unique_ptr<TListItemData>> owned;
    std::vector<TListItemData*> rows;
    for (int i = 0; i < 6; ++i) {
      owned.push_back(NameRow("f" + std::to_string(i), lsNew));
      rows.push_back(owned.back().get());
    }
    const TImageList images(TImageSet::Status);
    TFileChangesListBox list(images);
    list.resize(300, 400);
    list.Fill(rows);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto rightClick = [&](int row) {
      const QPoint at =
          row < list.Count() ? list.visualRect(list.Model().index(row)).center() : QPoint(10, 390);
      QTest::mousePress(list.viewport(), Qt::RightButton, {}, at);
      QTest::mouseRelease(list.viewport(), Qt::RightButton, {}, at);
    };
    auto selected = [&] { return list.SelectedIndexes(); };
    int clicks = 0;
    connect(&list, &TFileChangesListBox::Clicked, [&] { ++clicks; });

    // Nothing selected: the row becomes current and selected, and is
    // reported as clicked (the window shows it).
    rightClick(2);
    QCOMPARE(selected(), std::vector<int>({2}));
    QCOMPARE(list.ItemIndex(), 2);
    QCOMPARE(clicks, 1);
    // Three others selected, an unselected row clicked: only it remains.
    list.selectionModel()->clearSelection();
    for (int r : {0, 1, 3}) list.Select(r);
    list.SetItemIndex(3);
    rightClick(4);
    QCOMPARE(selected(), std::vector<int>({4}));
    QCOMPARE(list.ItemIndex(), 4);
    // The current row clicked while others are selected: nothing changes.
    list.Select(1);
    rightClick(4);
    QCOMPARE(selected(), std::vector<int>({1, 4}));
    // Below the last row: the selection is cleared, no row is clicked.
    const int before = clicks;
    rightClick(99);
    QVERIFY(selected().empty());
    QCOMPARE(clicks, before);
    QVERIFY(list.hasFocus() || !list.isActiveWindow());
  }

  void ClickAndKeyboardReportAClick() {
    std::vector<std::unique_ptr<TListItemData>> owned;
    std::vector<TListItemData*> rows;
    for (int i = 0; i < 4; ++i) {
      owned.push_back(NameRow("f" + std::to_string(i), lsNew));
      rows.push_back(owned.back().get());
    }
    const TImageList images(TImageSet::Status);
    TFileChangesListBox list(images);
    list.resize(300, 200);
    list.Fill(rows);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    int clicks = 0;
    connect(&list, &TFileChangesListBox::Clicked, [&] { ++clicks; });
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.Model().index(1)).center());
    QCOMPARE(clicks, 1);
    QCOMPARE(list.ItemIndex(), 1);
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(clicks, 2);
    QCOMPARE(list.ItemIndex(), 2);
    list.SetItemIndex(0);  // from code: no click
    QCOMPARE(clicks, 2);
    // Shift+Down extends the selection.
    QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(list.SelectedCount(), 2);
  }
};

PELTO_UI_TEST(ChangeListTest);

}  // namespace pelto::ui::test

#include "ChangeListTest.moc"
