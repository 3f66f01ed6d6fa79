// Shelves in the main window, end to end on a temporary working copy:
// "Shelve Changes…" asks for a comment and puts the staged and unstaged
// changes aside; the shelves window lists the shelf with its files, refuses
// to apply over a file changed since until the user says to write over it,
// brings both kinds of change back, drops the shelf after a question and
// closes on Escape; the status bar tells each. The rows paint as the
// program's lists do.

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "ScriptedPrompts.h"
#include "UiTest.h"
#include "support/TestSupport.h"
#include "ui/FileChangesListBox.h"
#include "ui/MainWindow.h"
#include "ui/ShelvesWindow.h"

namespace pelto::ui::test {

namespace {

using Lines = std::vector<std::string>;

Lines Names(const TFileChangesListBox& list) {
  Lines names;
  for (const TListItemData* r : list.Model().Rows()) names.push_back(r->FileName);
  return names;
}

Lines Texts(const QListView& list) {
  Lines texts;
  for (int i = 0; i < list.model()->rowCount(); ++i)
    texts.push_back(list.model()->index(i, 0).data().toString().toStdString());
  return texts;
}

// No long work, and none due: the watcher's rescan of what the last step
// wrote has run too.
void Idle(const TfrmMain& window) {
  QTRY_VERIFY_WITH_TIMEOUT(!window.Busy() && !window.SettleTimerActive(), 30000);
}

// Runs `act` on the shelves window once it is shown modally.
void WhenShown(std::function<void(TfrmShelves&)> act) {
  auto* timer = new QTimer(qApp);
  auto ticks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act, ticks] {
    auto* w = qobject_cast<TfrmShelves*>(QApplication::activeModalWidget());
    if (!w && ++*ticks < 1000) return;
    timer->stop();
    timer->deleteLater();
    if (!w) return;
    act(*w);
    // A check that failed returned early: the window still closes.
    if (w->isVisible()) w->done(QDialog::Rejected);
  });
  timer->start(10);
}

std::string Label(const QLabel& label) {
  return label.text().toStdString();
}

}  // namespace

class ShelvesWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { prompts_ = ScriptedPrompts(); }

  void ShelveListApplyOverAChangedFileAndDrop() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "a\n");
    wc.Write("b.txt", "b\n");
    TfrmMain window({}, &prompts_);
    Show(window);
    QVERIFY(!window.Action(TAction::ShelveChanges).isEnabled());
    window.OpenProject(wc.Path());
    Idle(window);
    // No version yet: nothing to go back to.
    QVERIFY(!window.Action(TAction::ShelveChanges).isEnabled());
    QVERIFY(!window.Action(TAction::Shelves).isEnabled());
    window.State().Stage(window.Workspace().UnstagedRows());
    window.CommentMemo().setPlainText(QStringLiteral("first"));
    window.Action(TAction::Commit).trigger();
    Idle(window);

    // A staged and an unstaged change go aside with the comment.
    wc.Write("a.txt", "a staged\n");
    window.Action(TAction::Rescan).trigger();
    Idle(window);
    window.State().Stage(window.Workspace().UnstagedRows());
    wc.Write("b.txt", "b unstaged\n");
    window.Action(TAction::Rescan).trigger();
    Idle(window);
    QVERIFY(window.Action(TAction::ShelveChanges).isEnabled());
    // Cancelled: nothing happens.
    window.Action(TAction::ShelveChanges).trigger();
    QCOMPARE(window.Workspace().Shelves().size(), size_t{0});
    prompts_.Texts.push_back(TTextAnswer{"put aside", false});
    window.Action(TAction::ShelveChanges).trigger();
    Idle(window);
    QCOMPARE(prompts_.TextCaptions.back(), std::string("Shelve Changes"));
    QCOMPARE(Label(window.LastDoneLabel()), std::string("Shelved 2 files as shelf 1"));
    QVERIFY(Names(window.SourceFiles()).empty());
    QVERIFY(Names(window.CommitFiles()).empty());
    QCOMPARE(wc.Read("a.txt"), std::string("a\n"));
    QCOMPARE(wc.Read("b.txt"), std::string("b\n"));
    QVERIFY(prompts_.Messages.empty());

    // Changed since: applying is refused until the user says Yes.
    wc.Write("b.txt", "b mine\n");
    window.Action(TAction::Rescan).trigger();
    Idle(window);
    bool checked = false;
    WhenShown([&](TfrmShelves& shelves) {
      QCOMPARE(shelves.List().model()->rowCount(), 1);
      const Lines rows = Texts(shelves.List());
      QVERIFY(rows[0].starts_with("1  "));
      QVERIFY(rows[0].ends_with("  2 files  put aside"));
      QCOMPARE(Texts(shelves.FilesList()), (Lines{"M  a.txt  (staged)", "M  b.txt"}));

      // The first answer is No: nothing changes.
      prompts_.Answers = {false};
      QTest::keyClick(&shelves.List(), Qt::Key_Return);
      QTRY_COMPARE(prompts_.Questions.size(), size_t{1});
      QVERIFY(prompts_.Questions.back().find("b.txt") != std::string::npos);
      QCOMPARE(prompts_.QuestionLooks.back().Default, QMessageBox::No);
      QTRY_VERIFY(!shelves.Busy());
      QCOMPARE(wc.Read("b.txt"), std::string("b mine\n"));

      // Yes writes over it: the staged and the unstaged change come back.
      prompts_.Answers = {true};
      shelves.Button(TShelvesAction::Apply).click();
      QTRY_COMPARE(prompts_.Questions.size(), size_t{2});
      QTRY_VERIFY_WITH_TIMEOUT(!shelves.Busy() && Label(shelves.LastDoneLabel()) != "", 30000);
      QCOMPARE(Label(shelves.LastDoneLabel()), std::string("Applied shelf 1: 2 files"));
      QCOMPARE(wc.Read("a.txt"), std::string("a staged\n"));
      QCOMPARE(wc.Read("b.txt"), std::string("b unstaged\n"));
      // The main window's lists followed the rescan.
      QCOMPARE(Names(window.CommitFiles()), Lines{"a.txt"});
      QCOMPARE(Names(window.SourceFiles()), Lines{"b.txt"});

      // Drop asks, No by default; Yes drops it.
      prompts_.Answers = {true};
      QTest::keyClick(&shelves.List(), Qt::Key_Delete);
      QCOMPARE(prompts_.Questions.size(), size_t{3});
      QCOMPARE(prompts_.QuestionLooks.back().Default, QMessageBox::No);
      QCOMPARE(shelves.List().model()->rowCount(), 0);
      QVERIFY(!shelves.Button(TShelvesAction::Apply).isEnabled());
      QVERIFY(!shelves.Button(TShelvesAction::Drop).isEnabled());
      checked = true;
      QTest::keyClick(&shelves.List(), Qt::Key_Escape);
    });
    window.Action(TAction::Shelves).trigger();
    QVERIFY(checked);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    Idle(window);
    QCOMPARE(Label(window.LastDoneLabel()), std::string("Dropped shelf 1"));
    QVERIFY(window.Workspace().Shelves().empty());
    QVERIFY(prompts_.Messages.empty());
  }

  void RowsPaintInColumnsAndSelectedRowsLightBlue() {
    pelto::test::TempDir wc;
    wc.Write("a.txt", "a\n");
    TfrmMain window({}, &prompts_);
    window.OpenProject(wc.Path());
    Idle(window);
    window.State().Stage(window.Workspace().UnstagedRows());
    window.CommentMemo().setPlainText(QStringLiteral("first"));
    window.Action(TAction::Commit).trigger();
    Idle(window);
    for (const char* comment : {"one", "two"}) {
      wc.Write("a.txt", comment);
      window.Action(TAction::Rescan).trigger();
      Idle(window);
      prompts_.Texts.push_back(TTextAnswer{comment, false});
      window.Action(TAction::ShelveChanges).trigger();
      Idle(window);
    }
    TShelvesState state(window.Workspace());
    QCOMPARE(state.Shelves().size(), size_t{2});
    QCOMPARE(state.Shelves()[0].Id, 2);  // newest first
    TfrmShelves shelves(nullptr, prompts_, state);
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
      QPainter p(&image);
      shelves.Delegate().PaintRow(p, QRect(0, 0, 400, 20), shelves.font(), 0, true, false);
      shelves.Delegate().PaintRow(p, QRect(0, 20, 400, 20), shelves.font(), 1, false, false);
    }
    // Light blue behind the selected row, the odd rows' grey behind the second.
    QCOMPARE(image.pixel(2, 2), qRgb(0x87, 0xCE, 0xFA));
    QCOMPARE(image.pixel(398, 18), qRgb(0x87, 0xCE, 0xFA));
    QCOMPARE(image.pixel(2, 22), qRgb(0xFA, 0xFA, 0xFA));
    // The number is drawn in its column: dark pixels there, none left of it.
    auto darkIn = [&](int x0, int x1, int y0, int y1) {
      for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
          if (qGray(image.pixel(x, y)) < 100) return true;
      return false;
    };
    QVERIFY(darkIn(6, 20, 0, 20));
    QVERIFY(!darkIn(0, 5, 0, 20));
    QVERIFY(darkIn(262, 300, 20, 40));  // the comment "one"
  }

 private:
  void Show(TfrmMain& window) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
  }

  ScriptedPrompts prompts_;
};

PELTO_UI_TEST(ShelvesWindowTest);

}  // namespace pelto::ui::test

#include "ShelvesWindowTest.moc"
