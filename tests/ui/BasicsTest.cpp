// The small rules under the windows: screen scaling, how file text is
// decoded and laid out, message line breaks, the long-work runner, and the
// about box.

#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <stdexcept>

#include "ScriptedPrompts.h"
#include "UiTest.h"
#include "platform/Errors.h"
#include "ui/AboutBox.h"
#include "ui/LongWork.h"
#include "ui/Scale.h"
#include "ui/TextDecode.h"

namespace pelto::ui::test {

class BasicsTest : public QObject {
  Q_OBJECT

 private slots:
  void ScaleValueAndLargeImages_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("scaled");
    QTest::addColumn<bool>("large");
    QTest::newRow("96") << 96 << 20 << 20 << false;
    QTest::newRow("120") << 120 << 20 << 25 << false;
    QTest::newRow("144") << 144 << 18 << 27 << false;
    QTest::newRow("rounded") << 110 << 5 << 6 << false;  // 5.73
    QTest::newRow("192 keeps the small pictures") << 192 << 20 << 40 << false;
    QTest::newRow("193 takes the large ones") << 193 << 20 << 40 << true;
    QTest::newRow("negative") << 144 << -3 << -5 << false;  // -4.5 away from zero
  }
  void ScaleValueAndLargeImages() {
    QFETCH(int, dpi);
    QFETCH(int, n);
    QFETCH(int, scaled);
    QFETCH(bool, large);
    TScreenScale s;
    s.Dpi = dpi;
    QCOMPARE(s.ScaleValue(n), scaled);
    QCOMPARE(s.LargeImages(), large);
    QCOMPARE(s.ImageSize(), large ? 32 : 16);
    QCOMPARE(TScreenScale::FromRatio(2.0).Dpi, 192);
  }

  void Utf8OrLatin1_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ascii") << QByteArray("plain") << true << QStringLiteral("plain");
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << true
                           << QStringLiteral("caf\u00e9 \u20ac");
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80") << true
                                << QString::fromUtf8("\xf0\x9f\x98\x80");
    QTest::newRow("latin-1") << QByteArray("caf\xe9") << false << QStringLiteral("caf\u00e9");
    QTest::newRow("cut sequence") << QByteArray("ab\xe2\x82") << false
                                  << QStringLiteral("ab\u00e2\u0082");
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << false << QStringLiteral("\u00c0\u00af");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false
                               << QStringLiteral("\u00ed\u00a0\u0080");
    QTest::newRow("above U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << false << QStringLiteral("\u00f4\u0090\u0080\u0080");
  }
  void Utf8OrLatin1() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(QString, shown);
    const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
    QCOMPARE(IsValidUtf8(view), utf8);
    QCOMPARE(DecodeBytes(view), shown);
  }

  void TabsStopEveryFourColumns() {
    QCOMPARE(ExpandTabs(QStringLiteral("\tx")), QStringLiteral("    x"));
    QCOMPARE(ExpandTabs(QStringLiteral("ab\tc")), QStringLiteral("ab  c"));
    QCOMPARE(ExpandTabs(QStringLiteral("abcd\te\t")), QStringLiteral("abcd    e   "));
  }

  void MessageLineBreaks() {
    QCOMPARE(MessageText("Project directory not exists.\n\r(/x/)"),
             QStringLiteral("Project directory not exists.\n(/x/)"));
    QCOMPARE(MessageText("a\r\n\r\nb\rc"), QStringLiteral("a\n\nb\nc"));
  }

  void LongWorkReturnsItsResultOrRaises() {
    QStatusBar bar;
    TLongWork work(bar);
    bool busyInside = false;
    const int result = work.Run<int>(QStringLiteral("Adding"), [&](TProgress& p) {
      p.Begin("Adding", 2, 0);
      p.Advance(2, 0);
      busyInside = true;
      return 42;
    });
    QCOMPARE(result, 42);
    QVERIFY(busyInside);
    QVERIFY(!work.Busy());
    QVERIFY_THROWS_EXCEPTION(ERefused, work.Run(QStringLiteral("Failing"), [](TProgress&) {
      throw ERefused("No files for commit.");
    }));
    QVERIFY(!work.Busy());
    // Cancelled before it starts: the work's first check stops it.
    connect(&work, &TLongWork::Starting, &work, &TLongWork::Cancel);
    QVERIFY_THROWS_EXCEPTION(
        ECancelled, work.Run(QStringLiteral("Stopped"), [](TProgress& p) { p.CheckCancelled(); }));
    TProgressCounts c;
    c.Stage = "Scanning";
    c.FilesDone = 12;
    c.FilesTotal = 40;
    c.BytesDone = 3 * 1024 * 1024;
    QCOMPARE(TLongWork::ProgressText(QStringLiteral("Work"), c),
             QStringLiteral("Scanning: 12 of 40 files, 3.0 MB"));
  }

  void AboutBox() {
    ScriptedPrompts prompts;
    TfrmAbout about(nullptr, prompts);
    QCOMPARE(about.windowTitle(), QStringLiteral("About..."));
    auto* version = about.findChild<QLabel*>("lbVersion");
    QVERIFY(version);
    QCOMPARE(version->text(), VersionLine());
    QVERIFY(VersionLine().startsWith(QStringLiteral("Version ")));
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(about.findChild<QLabel*>("lbWeb"), Qt::LeftButton);
    QTest::mouseClick(about.findChild<QLabel*>("lbMail"), Qt::LeftButton);
    QCOMPARE(prompts.Opened,
             (std::vector<std::string>{TfrmAbout::kWebAddress,
                                       std::string("mailto:") + TfrmAbout::kMailAddress}));
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
  }
};

PELTO_UI_TEST(BasicsTest);

}  // namespace pelto::ui::test

#include "BasicsTest.moc"
