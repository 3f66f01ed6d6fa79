// The small rules under the windows: screen scaling, how file text is
// decoded and laid out, message line breaks, the window's runner, the
// guard of every way in from Qt, and the about box.

#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "ScriptedPrompts.h"
#include "UiTest.h"
#include "platform/Errors.h"
#include "ui/AboutBox.h"
#include "ui/Application.h"
#include "ui/Guard.h"
#include "ui/Scale.h"
#include "ui/TextDecode.h"
#include "ui/WindowRunner.h"

namespace pelto::ui::test {

// A Qt Test class: each private slot is one test, and a slot ending in _data supplies the rows its
// namesake fetches.
class BasicsTest : public QObject {
  Q_OBJECT

 private slots:
  // The rows expect n * dpi / 96 rounded to the nearest whole number: 120 dpi turns 20 into 25,
  // and 193 dpi gives 40.21, so 40.
  void ScaleValue_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("scaled");
    QTest::newRow("96") << 96 << 20 << 20;
    QTest::newRow("120") << 120 << 20 << 25;
    QTest::newRow("144") << 144 << 18 << 27;
    QTest::newRow("rounded") << 110 << 5 << 6;  // 5.73
    QTest::newRow("192") << 192 << 20 << 40;
    QTest::newRow("193") << 193 << 20 << 40;
    QTest::newRow("negative") << 144 << -3 << -5;  // -4.5 away from zero
  }
  void ScaleValue() {
    QFETCH(int, dpi);
    QFETCH(int, n);
    QFETCH(int, scaled);
    TScreenScale s;
    s.Dpi = dpi;
    QCOMPARE(s.ScaleValue(n), scaled);
    // FromRatio(2.0) is expected to give 192, twice the 96 dpi at which values stay unchanged.
    QCOMPARE(TScreenScale::FromRatio(2.0).Dpi, 192);
  }

  // Where utf8 is false, each byte is expected as the code point of the same value, as Latin-1
  // does, so 0xE9 shows as U+00E9; cut, overlong, surrogate and too-high sequences all take that
  // path.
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
    // The view spans exactly bytes.size() bytes, so the check does not stop at a zero byte.
    const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
    QCOMPARE(IsValidUtf8(view), utf8);
    QCOMPARE(DecodeBytes(view), shown);
  }

  // After "abcd", a tab pads a full four spaces to column 8; after the e at column 8, it pads
  // three spaces to column 12.
  void TabsStopEveryFourColumns() {
    QCOMPARE(ExpandTabs(QStringLiteral("\tx")), QStringLiteral("    x"));
    QCOMPARE(ExpandTabs(QStringLiteral("ab\tc")), QStringLiteral("ab  c"));
    QCOMPARE(ExpandTabs(QStringLiteral("abcd\te\t")), QStringLiteral("abcd    e   "));
  }

  // Each of \r\n, \n\r and a lone \r is expected to become one \n, so \r\n\r\n stays two line
  // breaks.
  void MessageLineBreaks() {
    QCOMPARE(MessageText("Project directory not exists.\n\r(/x/)"),
             QStringLiteral("Project directory not exists.\n(/x/)"));
    QCOMPARE(MessageText("a\r\n\r\nb\rc"), QStringLiteral("a\n\nb\nc"));
  }

  void TheRunnerFinishesFromTheEventLoop() {
    QStatusBar bar;
    std::vector<std::string> reported;
    // The guard records messages as text so that the test can compare what reached it.
    const TGuard guard([&](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& error) {
        reported.push_back(error.what());
      }
    });
    TWindowRunner runner(bar, guard);
    std::vector<std::string> finished;
    // record turns a finish's exception_ptr into text: "done" when RaiseFailure does not throw,
    // and otherwise the message.
    auto record = [&](std::exception_ptr e) {
      try {
        RaiseFailure(e);
        finished.push_back("done");
      } catch (const std::exception& error) {
        finished.push_back(error.what());
      }
    };
    bool worked = false;
    runner.Run(
        "Adding",
        [&](TProgress& p) {
          p.Begin("Adding", 2, 0);
          worked = true;
        },
        record);
    // Run returns at once; while the work runs, more work is refused.
    QVERIFY(runner.Busy());
    QVERIFY(finished.empty());
    // A second Run while the first is busy is refused through its own finish, and at once, since
    // the check right after sees kRunnerBusy.
    runner.Run(
        "More", [](TProgress&) {}, record);
    QCOMPARE(finished, std::vector<std::string>{kRunnerBusy});
    // QTRY_ macros spin the event loop while they poll, and that is where the runner finishes.
    QTRY_VERIFY(!runner.Busy());
    QVERIFY(worked);
    QCOMPARE(finished, (std::vector<std::string>{kRunnerBusy, "done"}));

    // What the work raises reaches the finish; what the finish raises, the guard.
    finished.clear();
    runner.Run(
        "Failing", [](TProgress&) { throw ERefused("No files for commit."); }, record);
    QTRY_COMPARE(finished, std::vector<std::string>{"No files for commit."});
    // A finish that throws is expected in reported, through the guard given to the runner, and
    // never in finished.
    runner.Run(
        "Finish failing", [](TProgress&) {},
        [](std::exception_ptr) { throw EFileError("Cannot write"); });
    QTRY_COMPARE(reported, std::vector<std::string>{"Cannot write"});

    // Cancelled before it starts: the work's first check stops it.
    finished.clear();
    connect(&runner, &TWindowRunner::Starting, &runner, &TWindowRunner::Cancel);
    runner.Run(
        "Stopped", [](TProgress& p) { p.CheckCancelled(); }, record);
    QTRY_COMPARE(finished, std::vector<std::string>{"Cancelled."});

    // ProgressText is expected to show the stage, files done of total, and bytes in megabytes to
    // one decimal; 3 * 1024 * 1024 bytes shows as 3.0 MB.
    TProgressCounts c;
    c.Stage = "Scanning";
    c.FilesDone = 12;
    c.FilesTotal = 40;
    c.BytesDone = 3 * 1024 * 1024;
    QCOMPARE(TWindowRunner::ProgressText(QStringLiteral("Work"), c),
             QStringLiteral("Scanning: 12 of 40 files, 3.0 MB"));
  }

  // A slot wired through the guard reports what it raises and the signal's
  // sender goes on; an event handler that raises past every guard is
  // stopped by the application and reported after the event.
  void FailuresStopAtTheGuardAndNeverEndTheProgram() {
    std::vector<std::string> reported;
    const TGuard guard([&](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& error) {
        reported.push_back(error.what());
      }
    });
    QTimer timer;
    // The lambda's throw is expected to arrive in reported through the guard, not to escape the
    // timer's signal.
    QObject::connect(&timer, &QTimer::timeout, &timer,
                     guard.Slot([] { throw EStaleError("changed since it was read"); }));
    timer.setSingleShot(true);
    // A single shot with a zero timeout fires on the event loop's next pass, which QTRY_COMPARE
    // runs.
    timer.start(0);
    QTRY_COMPARE(reported, std::vector<std::string>{"changed since it was read"});

    // An event of its own: unwinding out of Qt's delivery of a mouse or key
    // event leaves Qt's copy of the event behind, which the leak checker
    // would rightly report.
    class Raising : public QWidget {
     protected:
      bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw EFileError("No such file");
        return QWidget::event(e);
      }
    } widget;
    widget.resize(50, 50);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // The last resort passes an escaped exception to the same guard, so it lands as the second
    // report; it is cleared after the check so that it does not outlive reported and guard, which
    // it captures by reference.
    TApplication::SetLastResort([&](std::exception_ptr e) { guard.Report(e); });
    QEvent raising(QEvent::User);
    // sendEvent delivers at once, but the report is awaited with QTRY because it only arrives
    // after the event.
    QCoreApplication::sendEvent(&widget, &raising);
    QTRY_COMPARE(reported.size(), size_t{2});
    TApplication::SetLastResort(nullptr);
    QCOMPARE(reported[1], std::string("No such file"));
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
    // The two clicks are expected to ask prompts to open the web address and then mailto: with the
    // mail address, in that order.
    QCOMPARE(prompts.Opened,
             (std::vector<std::string>{TfrmAbout::kWebAddress,
                                       std::string("mailto:") + TfrmAbout::kMailAddress}));
    // Escape is expected to close the about box, leaving it hidden.
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
  }
};

PELTO_UI_TEST(BasicsTest);

}  // namespace pelto::ui::test

#include "BasicsTest.moc"
