// The side-by-side comparison window on files of a temporary folder: the
// rows its columns hold for the typical comparisons, its drawing checked
// at the pixels that carry meaning, both columns moved together by keys,
// clicks and the wheel, the steps between changes, and its failures.

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "ScriptedPrompts.h"
#include "UiTest.h"
#include "support/TestSupport.h"
#include "ui/Fonts.h"
#include "ui/SideBySideWindow.h"

namespace pelto::ui::test {

namespace {

// Two files to compare; no left file when `left` is null.
struct Files {
  pelto::test::TempDir dir;
  TComparison comparison;

  Files(const char* left, const std::string& right) {
    comparison.LeftTitle = "left.txt (BEFORE)";
    comparison.LeftFileName = dir / "left.txt";
    comparison.RightTitle = "right.txt (AFTER)";
    comparison.RightFileName = dir / "right.txt";
    if (left) dir.Write("left.txt", left);
    dir.Write("right.txt", right);
  }
};

std::string Numbered(int n, std::initializer_list<int> changed = {}) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    bool edit = false;
    for (int c : changed) edit |= c == i;
    text += (edit ? "changed " : "line ") + std::to_string(i) + "\n";
  }
  return text;
}

// A column's rows as its model holds them: kind letter and line number
// ("_" for a placeholder), e.g. "S1 C2 A_".
std::string Describe(const TfrmFilesComparer& w, TSide side) {
  const QAbstractItemModel& model = *w.List(side).model();
  std::string out;
  for (int i = 0; i < model.rowCount(); ++i) {
    const TDiffRow& r = w.State().Row(side, i);
    out += "SDAC"[r.Kind];
    out += r.IsPlaceholder ? "_" : std::to_string(r.LineNo + 1);
    out += ' ';
  }
  return out;
}

// Text without antialiasing, so that the pixels of a glyph carry its
// colour exactly.
void PlainFonts(TfrmFilesComparer& w) {
  for (const TSide side : {TSide::Left, TSide::Right}) {
    QFont font = w.List(side).font();
    font.setStyleStrategy(QFont::NoAntialias);
    w.List(side).setFont(font);
  }
}

// Whether `image` holds a pixel of exactly `rgb` within columns [x0, x1).
bool HasColour(const QImage& image, int x0, int x1, QRgb rgb) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = std::max(0, x0); x < std::min(x1, image.width()); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF)) return true;
  return false;
}

}  // namespace

class SideBySideWindowTest : public QObject {
  Q_OBJECT

 private:
  ScriptedPrompts prompts_;

  // The window for `files`, shown and filled (or failed).
  std::unique_ptr<TfrmFilesComparer> Open(const Files& files, bool plain = false) {
    auto w = std::make_unique<TfrmFilesComparer>(nullptr, prompts_, files.comparison);
    if (plain) PlainFonts(*w);
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get())) return nullptr;
    if (!QTest::qWaitFor(
            [&] { return !w->Busy() && (w->State().Loaded() || !w->Summary().isEmpty()); }))
      return nullptr;
    return w;
  }

 private slots:
  void init() { prompts_ = ScriptedPrompts(); }

  void RowsOfTheTypicalComparisons() {
    const int zero = QFontMetrics(FixedFont()).horizontalAdvance(QLatin1Char('0'));
    const struct {
      const char* what;
      const char* left;  // null: no left file
      std::string right;
      const char* leftRows;
      const char* rightRows;
      int gutterDigits;
    } cases[] = {
        {"identical", "a\nb\n", "a\nb\n", "S1 S2 ", "S1 S2 ", 3},
        {"left file absent", nullptr, "a\nb\n", "A_ A_ ", "A1 A2 ", 3},
        {"one line changed in place", "a\nb\nc\n", "a\nX\nc\n", "S1 C2 S3 ", "S1 C2 S3 ", 3},
        {"three lines replaced by two", "a\nb\nc\nd\ne\n", "a\nX\nY\ne\n", "S1 D2 D3 D4 A_ A_ S5 ",
         "S1 D_ D_ D_ A2 A3 S4 ", 3},
        {"a NUL byte ends the text", "a\nb\n", std::string("a\nb\0c\nd\n", 8), "S1 S2 ", "S1 S2 ",
         3},
    };
    for (const auto& c : cases) {
      const Files files(c.left, c.right);
      auto w = Open(files);
      QVERIFY2(w, c.what);
      QCOMPARE(Describe(*w, TSide::Left), std::string(c.leftRows));
      QCOMPARE(Describe(*w, TSide::Right), std::string(c.rightRows));
      QCOMPARE(w->GutterWidth(), zero * c.gutterDigits + 5);
      QCOMPARE(w->Title(TSide::Left).text(), QStringLiteral("left.txt (BEFORE)"));
      QCOMPARE(w->Title(TSide::Right).text(), QStringLiteral("right.txt (AFTER)"));
    }
    QVERIFY(prompts_.Messages.empty());

    // 99 rows against 100: the gutter grows by one digit.
    for (const auto& [right, digits] : {std::pair{Numbered(99), 4}, std::pair{Numbered(100), 5}}) {
      const Files files(Numbered(99).c_str(), right);
      auto w = Open(files);
      QVERIFY(w);
      QCOMPARE(w->GutterWidth(), zero * digits + 5);
    }
  }

  void PaintingAtTheMeaningfulPixels() {
    // Row 0: 'X' became 'b' and 'Z' was added; row 1: 'x' removed; row 3:
    // a deleted line against a placeholder; rows 2 and 4 unchanged.
    const Files files("aXcd\nwxyz\nsame\ngone\nsame too\n", "abcdZ\nwyz\nsame\nsame too\n");
    auto w = Open(files, true);
    QVERIFY(w);
    QCOMPARE(Describe(*w, TSide::Left), std::string("C1 C2 S3 D4 S5 "));
    const int g = w->GutterWidth();
    const int cw = QFontMetrics(w->List(TSide::Left).font()).horizontalAdvance(QLatin1Char('0'));
    const auto column = [&](int k) { return g + 10 + k * cw; };  // where character k starts
    const auto paint = [&](TSide side, int row, bool focused) {
      QImage image(400, TfrmFilesComparer::kRowHeight, QImage::Format_RGB32);
      image.fill(Qt::magenta);
      QPainter p(&image);
      w->PaintRow(side, p, image.rect(), row, focused);
      return image;
    };
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), red = qRgb(255, 0, 0),
               green = qRgb(0, 128, 0), blue = qRgb(0, 0, 255);

    // The current row (row 0) in the focused column, and in the other.
    QCOMPARE(w->State().Current(), 0);
    QCOMPARE(paint(TSide::Left, 0, true).pixel(column(8), 9), qRgb(135, 206, 250));
    QCOMPARE(paint(TSide::Right, 0, false).pixel(column(8), 9), qRgb(211, 211, 211));

    QTest::keyClick(&w->List(TSide::Left), Qt::Key_End);
    QCOMPARE(w->State().Current(), 4);

    // The changed pair: the replaced character blue on both sides, the rest
    // black; the added one green on the right; the removed one red on the
    // left. A "*" marker in blue.
    const QImage left0 = paint(TSide::Left, 0, true), right0 = paint(TSide::Right, 0, true);
    QCOMPARE(left0.pixel(column(8), 9), white);
    QVERIFY(HasColour(left0, column(0), column(1), black));
    QVERIFY(!HasColour(left0, column(0), column(1), blue));
    QVERIFY(HasColour(left0, column(1), column(2), blue));
    QVERIFY(!HasColour(left0, column(1), column(2), black));
    QVERIFY(HasColour(right0, column(1), column(2), blue));
    QVERIFY(HasColour(right0, column(4), column(5), green));
    QVERIFY(!HasColour(right0, column(0), column(4), green));
    QVERIFY(HasColour(left0, g, g + 10, blue));  // the marker
    const QImage left1 = paint(TSide::Left, 1, true), right1 = paint(TSide::Right, 1, true);
    QVERIFY(HasColour(left1, column(1), column(2), red));
    QVERIFY(!HasColour(left1, column(0), column(1), red));
    QVERIFY(!HasColour(right1, 0, 400, red));
    QVERIFY(HasColour(right1, column(1), column(2), black));  // 'y' moved up to 'x's place

    // The deleted line: red with its "-" on the left; opposite, a tinted
    // row without a label or a marker.
    const QImage deleted = paint(TSide::Left, 3, true), placeholder = paint(TSide::Right, 3, true);
    QVERIFY(HasColour(deleted, column(0), column(4), red));
    QVERIFY(HasColour(deleted, g, g + 10, red));
    QCOMPARE(placeholder.pixel(column(2), 9), qRgb(255, 206, 206));
    QCOMPARE(placeholder.pixel(g + 5, 9), qRgb(255, 206, 206));
    QVERIFY(!HasColour(placeholder, 0, g - 3, qRgb(153, 153, 204)));

    // The gutter: its grey, the ruler line and the label in the ruler's
    // colour.
    const QImage unchanged = paint(TSide::Left, 4, false);
    QCOMPARE(unchanged.pixel(1, 1), qRgb(244, 244, 244));
    QCOMPARE(unchanged.pixel(g - 3, 1), qRgb(153, 153, 204));
    QVERIFY(HasColour(unchanged, 0, g - 8, qRgb(153, 153, 204)));
  }

  void UnicodeCharactersStayWhole() {
    // e-acute against e-grave share their first byte: the whole character
    // is drawn, in blue, not two halves.
    const Files files("caf\xc3\xa9\n", "caf\xc3\xa8\n");
    auto w = Open(files, true);
    QVERIFY(w);
    QCOMPARE(w->RowText(TSide::Left, 0), QStringLiteral("caf\u00e9"));
    const int g = w->GutterWidth();
    const int cw = QFontMetrics(w->List(TSide::Left).font()).horizontalAdvance(QLatin1Char('0'));
    QImage image(300, TfrmFilesComparer::kRowHeight, QImage::Format_RGB32);
    QPainter p(&image);
    w->PaintRow(TSide::Right, p, image.rect(), 0, false);
    p.end();
    QVERIFY(HasColour(image, g + 10 + 3 * cw, g + 10 + 4 * cw, qRgb(0, 0, 255)));
    QVERIFY(!HasColour(image, g + 10 + 4 * cw, 300, qRgb(0, 0, 255)));  // no second half
  }

  void KeysClicksAndTheWheelMoveBothColumns() {
    const Files files(Numbered(300).c_str(), Numbered(300, {150, 250}));
    auto w = Open(files);
    QVERIFY(w);
    TSideList& left = w->List(TSide::Left);
    TSideList& right = w->List(TSide::Right);
    const auto same = [&](int current) {
      return left.currentIndex().row() == current && right.currentIndex().row() == current &&
             left.verticalScrollBar()->value() == w->State().Top() &&
             right.verticalScrollBar()->value() == w->State().Top();
    };
    const int page = w->State().PageRows();
    QVERIFY(page > 5);

    QTest::keyClick(&left, Qt::Key_Down);
    QVERIFY(same(1));
    QTest::keyClick(&right, Qt::Key_PageDown);
    QVERIFY(same(1 + page));
    QCOMPARE(w->State().Top(), page);
    QTest::keyClick(&left, Qt::Key_End);
    QVERIFY(same(299));
    QTest::keyClick(&right, Qt::Key_Home);
    QVERIFY(same(0));

    // A click on the right column selects the row in both.
    const QPoint row3 = right.visualRect(right.model()->index(3, 0)).center();
    QTest::mouseClick(right.viewport(), Qt::LeftButton, {}, row3);
    QVERIFY(same(3));

    // One notch towards the user: six rows down.
    const QPoint at = left.viewport()->rect().center();
    QWheelEvent wheel(at, left.viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(left.viewport(), &wheel);
    QVERIFY(same(9));

    // Scrolling one column scrolls the other.
    left.verticalScrollBar()->setValue(40);
    QCOMPARE(right.verticalScrollBar()->value(), 40);

    // F7 and Shift+F7 step between the two changes, wrapping round.
    QTest::keyClick(&left, Qt::Key_F7);
    QVERIFY(same(149));
    QCOMPARE(w->Summary(), QStringLiteral("Change 1 of 2"));
    QTest::keyClick(&left, Qt::Key_F7);
    QVERIFY(same(249));
    QTest::keyClick(&left, Qt::Key_F7);
    QVERIFY(same(149));
    QTest::keyClick(&left, Qt::Key_F7, Qt::ShiftModifier);
    QVERIFY(same(249));

    // Escape closes.
    QTest::keyClick(&right, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    QCOMPARE(w->result(), int(QDialog::Rejected));
  }

  void AnUnreadableRightFileIsReportedAndTheWindowStays() {
    Files files("a\n", "b\n");
    files.dir.Remove("right.txt");
    auto w = Open(files);
    QVERIFY(w);
    QCOMPARE(prompts_.Messages.size(), size_t{1});
    QCOMPARE(prompts_.Messages[0].Kind, TMessageKind::Error);
    QVERIFY(
        QString::fromStdString(prompts_.Messages[0].Text).contains(QStringLiteral("right.txt")));
    QVERIFY(w->isVisible());
    QCOMPARE(w->List(TSide::Left).model()->rowCount(), 0);
    QVERIFY(w->Summary().contains(QStringLiteral("right.txt")));
    QVERIFY(!w->Action(TSideBySideAction::NextChange).isEnabled());
    QVERIFY(w->Action(TSideBySideAction::Close).isEnabled());
    QTest::keyClick(&w->List(TSide::Left), Qt::Key_Down);  // nothing to move over
    QTest::keyClick(&w->List(TSide::Left), Qt::Key_Escape);
    QVERIFY(!w->isVisible());
  }

  void ClosingWhileTheRowsAreBuiltStopsTheWork() {
    // Enough changed pairs that building them takes a while.
    std::string left, right;
    for (int i = 0; i < 50000; ++i) {
      left += "a line of text number " + std::to_string(i) + " with some words\n";
      right += "a line of TEXT number " + std::to_string(i) + " with other words\n";
    }
    const Files files(left.c_str(), right);
    auto w = std::make_unique<TfrmFilesComparer>(nullptr, prompts_, files.comparison);
    w->show();
    QVERIFY(QTest::qWaitFor([&] { return w->Busy(); }));
    w->reject();
    w.reset();  // waits for the work to stop; its result is never taken in
    QVERIFY(prompts_.Messages.empty());
  }
};

PELTO_UI_TEST(SideBySideWindowTest);

}  // namespace pelto::ui::test

#include "SideBySideWindowTest.moc"
