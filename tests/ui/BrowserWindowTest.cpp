// The files browser and the rename wizard on temporary working copies: the
// rows and title of a version, folder by folder with double-clicks and
// Enter, the drawing of the rows at the pixels that carry meaning, what a
// pick yields, and the wizard driven from the main window end to end.

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ScriptedPrompts.h"
#include "UiTest.h"
#include "engine/uListBoxData.h"
#include "support/TestSupport.h"
#include "ui/BrowserWindow.h"
#include "ui/MainWindow.h"
#include "ui/RenameDialog.h"
#include "workspace/Actions.h"
#include "workspace/Workspace.h"

namespace pelto::ui::test {

namespace {

using Lines = std::vector<std::string>;

// Commits the files of `wc` as version 1.
void CommitAll(const pelto::test::TempDir& wc) {
  TWorkspace w;
  w.OpenProject(wc.Path());
  w.Stage(w.UnstagedRows());
  w.CommitStaged({"first", "", "", 0});
}

Lines Shown(const TfrmFilesBrowser& w) {
  Lines out;
  const QAbstractItemModel& model = *w.List().model();
  for (int i = 0; i < model.rowCount(); ++i)
    out.push_back(model.index(i, 0).data().toString().toStdString());
  return out;
}

int RowOf(const TfrmFilesBrowser& w, const std::string& shown) {
  const Lines rows = Shown(w);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == shown) return static_cast<int>(i);
  return -1;
}

void DoubleClick(TfrmFilesBrowser& w, const std::string& shown) {
  const int row = RowOf(w, shown);
  QVERIFY2(row >= 0, shown.c_str());
  const QPoint at = w.List().visualRect(w.List().model()->index(row, 0)).center();
  QTest::mouseClick(w.List().viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(w.List().viewport(), Qt::LeftButton, {}, at);
}

// Runs `act` on the modal dialog of type T once it is up.
template <class T>
void WhenShown(std::function<void(T&)> act) {
  auto* timer = new QTimer(qApp);
  auto ticks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act, ticks] {
    auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!w && ++*ticks < 1000) return;
    timer->stop();
    timer->deleteLater();
    if (w) act(*w);
  });
  timer->start(10);
}

void Press(QWidget* widget, const char* name) {
  auto* button = widget->findChild<QPushButton*>(QString::fromLatin1(name));
  QVERIFY2(button, name);
  button->click();
}

Lines StatusOf(const std::string& dir) {
  TWorkspace w;
  w.OpenProject(dir + "/");
  Lines lines;
  for (const TListItemData* r : w.UnstagedRows())
    lines.push_back(std::string(StatusName(r->Status)) + " " + r->FileName);
  return lines;
}

}  // namespace

class BrowserWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { prompts_ = ScriptedPrompts(); }

  void BrowsesAVersionFolderByFolder() {
    pelto::test::TempDir wc;
    wc.Write("src/util/parse.txt", "p\n");
    wc.Write("src/main.c", "m\n");
    wc.Write("README", "r\n");
    wc.Write("zed/x", "x\n");
    CommitAll(wc);
    TWorkspace ws;
    ws.OpenProject(wc.Path());
    TBrowserState state = TBrowserState::OfBase(ws);
    TfrmFilesBrowser w(nullptr, prompts_, state, false);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QVERIFY(w.Title().text().startsWith(QStringLiteral("master, revision 1 (date ")));
    QVERIFY(!w.findChild<QWidget*>(QStringLiteral("pnlButtons"))->isVisible());
    QCOMPARE(Shown(w), (Lines{"[src]", "[zed]", "README"}));
    QCOMPARE(w.Current(), 0);

    DoubleClick(w, "[src]");
    QCOMPARE(Shown(w), (Lines{"[..]", "[util]", "main.c"}));
    // A file does nothing, Enter on ".." goes up and lands on the folder left.
    DoubleClick(w, "main.c");
    QCOMPARE(Shown(w), (Lines{"[..]", "[util]", "main.c"}));
    QVERIFY(!w.Action(TBrowserAction::Open).isEnabled());
    w.SetCurrent(0);
    QTest::keyClick(&w.List(), Qt::Key_Return);
    QCOMPARE(Shown(w), (Lines{"[src]", "[zed]", "README"}));
    QCOMPARE(w.Current(), 0);

    // Drawing: the selected row light blue even without the focus, the
    // others white and off-white by turns, a picture left of every name.
    w.SetCurrent(2);
    w.Title().setFocus();
    QImage image(w.List().viewport()->size(), QImage::Format_RGB32);
    w.List().viewport()->render(&image);
    const auto at = [&](int row, int x) {
      const QRect r = w.List().visualRect(w.List().model()->index(row, 0));
      return image.pixel(r.left() + x, r.top() + r.height() / 2) & 0xFFFFFF;
    };
    const int right = w.List().viewport()->width() - 4;
    QCOMPARE(at(0, right), QRgb(0xFFFFFF));
    QCOMPARE(at(1, right), QRgb(0xFAFAFA));
    QCOMPARE(at(2, right), QRgb(0x87CEFA));
    for (int row = 0; row < 3; ++row) {
      bool picture = false;
      for (int x = 2; x < 18; ++x) picture |= at(row, x) != at(row, right);
      QVERIFY2(picture, std::to_string(row).c_str());
    }
  }

  void PickModeYieldsTheRowTheUserIsOn() {
    pelto::test::TempDir wc;
    wc.Write("src/util/parse.txt", "p\n");
    CommitAll(wc);
    TWorkspace ws;
    ws.OpenProject(wc.Path());
    TBrowserState state = TBrowserState::OfBase(ws);
    TfrmFilesBrowser w(nullptr, prompts_, state, true);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.findChild<QWidget*>(QStringLiteral("pnlButtons"))->isVisible());
    DoubleClick(w, "[src]");
    // ".." yields nothing; the folder row util inside src yields src\util.
    QCOMPARE(w.SelectedFile(), std::string());
    QCOMPARE(w.SelectedFolder(), std::string());
    w.SetCurrent(RowOf(w, "[util]"));
    QCOMPARE(w.SelectedFolder(), std::string("src\\util"));
    DoubleClick(w, "[util]");
    w.SetCurrent(RowOf(w, "parse.txt"));
    QCOMPARE(w.SelectedFile(), std::string("src\\util\\parse.txt"));
    QCOMPARE(w.SelectedFolder(), std::string());
    // Enter is OK in pick mode.
    QTest::keyClick(&w.List(), Qt::Key_Return);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(!w.isVisible());
  }

  void TheRenameWizardFromTheMainWindow() {
    pelto::test::TempDir wc;
    wc.Write("src/a.txt", "a\n");
    wc.Write("src/util/parse.txt", "p\n");
    wc.Write("src2/c.txt", "c\n");
    CommitAll(wc);
    TfrmMain window({"open=" + wc.Path()}, &prompts_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(window.Workspace().IsLoaded() && !window.Busy(), 30000);

    // Browse Files shows the version the working copy is compared with.
    std::string title;
    bool picking = true;
    WhenShown<TfrmFilesBrowser>([&](TfrmFilesBrowser& b) {
      title = b.Title().text().toStdString();
      picking = b.PickMode();
      b.reject();
    });
    window.Action(TAction::BrowseFiles).trigger();
    QVERIFY(title.starts_with("master, revision 1 (date "));
    QVERIFY(!picking);

    // A file: the browser picks it, the dialog selects its bare name.
    const auto pickFile = [&](const std::string& folder, const std::string& file) {
      WhenShown<TfrmFilesBrowser>([=](TfrmFilesBrowser& b) {
        DoubleClick(b, "[" + folder + "]");
        b.SetCurrent(RowOf(b, file));
        Press(&b, "sbtnOK");
      });
    };
    const auto rename = [&](const std::string& to, QString* selected = nullptr) {
      WhenShown<TfrmRename>([=](TfrmRename& d) {
        if (selected) *selected = d.Edit().selectedText();
        d.Edit().setText(QString::fromStdString(to));
        Press(&d, "sbtnOK");
      });
    };
    QString selected;
    pickFile("src", "a.txt");
    rename("src/b.txt", &selected);
    window.Action(TAction::RenameWizard).trigger();
    QTRY_VERIFY_WITH_TIMEOUT(window.Workspace().IsLoaded() && !window.Busy(), 30000);
    QCOMPARE(selected, QStringLiteral("a"));
    QVERIFY(prompts_.Messages.empty());
    QCOMPARE(StatusOf(wc.Path()), (Lines{"lsRenamedOld src\\a.txt", "lsRenamedNew src\\b.txt"}));

    // A folder onto one that exists: an error box, nothing moved.
    WhenShown<TfrmFilesBrowser>([](TfrmFilesBrowser& b) {
      b.SetCurrent(RowOf(b, "[src]"));
      Press(&b, "sbtnOK");
    });
    rename("src2", &selected);
    window.Action(TAction::RenameWizard).trigger();
    QCOMPARE(selected, QStringLiteral("src"));
    QCOMPARE(prompts_.Messages.size(), std::size_t{1});
    QCOMPARE(prompts_.Messages[0].Text, std::string("Folder already exists"));
    QCOMPARE(prompts_.Messages[0].Caption, std::string("Error"));
    QVERIFY(wc.Exists("src/b.txt"));
  }

 private:
  ScriptedPrompts prompts_;
};

PELTO_UI_TEST(BrowserWindowTest);

}  // namespace pelto::ui::test

#include "BrowserWindowTest.moc"
