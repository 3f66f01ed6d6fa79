// A seeded random walk through the main window, as a restless user takes
// it: clicks, double-clicks and keys on the lists, the pop-up menus, the
// commands, commits and changes of the last commit, with files created,
// changed, deleted and replaced by symbolic links between the steps (so
// also between a scan and the click that follows it), the prompts
// answered at random. After every step the window holds only rows the
// workspace still has, the repository passes verify, and whenever the
// window's last scan still describes the disk, its lists equal what a
// fresh workspace reads.
//
// The default run walks a few fixed seeds for a bounded number of steps
// (it runs under the address sanitizer in the test command). A failure
// names its seed and the steps that led there. To replay one seed, or to
// walk longer or more seeds locally:
//
//   PELTO_EXPLORE_SEED=N      walk only this seed
//   PELTO_EXPLORE_STEPS=N     steps per seed
//   PELTO_EXPLORE_SEEDS=N     walk N seeds (1, 2, ...; ignored with a SEED)
//   PELTO_EXPLORE_VERBOSE=1   print the lists after every step

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ScriptedPrompts.h"
#include "UiTest.h"
#include "engine/uListBoxData.h"
#include "engine/uPeltoVerify.h"
#include "platform/Files.h"
#include "settings/SettingsPaths.h"
#include "support/TestSupport.h"
#include "ui/DiffView.h"
#include "ui/FileChangesListBox.h"
#include "ui/MainWindow.h"
#include "ui/WindowRunner.h"
#include "workspace/Workspace.h"

namespace pelto::ui::test {

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The names the walk plays with: a few in the root, a few in folders, so
// that whole folders come and go too.
const char* const kNames[] = {"a.txt",     "b.txt",          "c.bin",  "sub/d.txt",
                              "sub/e.txt", "sub/deep/f.txt", "g/h.txt"};
const char* const kFolders[] = {"sub", "sub/deep", "g"};
const char* const kComments[] = {"", "  ", "fix", "two\nlines", "\tpadded \n"};

// Contents: empty, text (with and without a last line end, CRLF), binary.
const char* const kTexts[] = {"",           "one\n", "one\ntwo\nthree\n", "one\n2\nthree\n",
                              "x\r\ny\r\n", "no end"};

int EnvNumber(const char* name, int fallback) {
  const QByteArray value = qgetenv(name);
  bool ok = false;
  const long long n = value.toLongLong(&ok);
  return ok && n >= 0 ? static_cast<int>(n) : fallback;
}

// The rows of a list as "name status", in order. A staged new file is
// lsNew right after staging and lsAdded once a scan read it back from the
// index of a repository with versions: both say "new" (`staged`).
Lines Described(const std::vector<TListItemData*>& rows, bool staged = false) {
  Lines lines;
  for (const TListItemData* r : rows)
    lines.push_back(r->FileName + " " +
                    (staged && r->Status == lsAdded ? "lsNew" : StatusName(r->Status)));
  return lines;
}

std::string Joined(const Lines& lines) {
  std::string text;
  for (const std::string& l : lines) text += "\n    " + l;
  return text;
}

// One walk: a window on a scratch working copy and the random choices.
class Walk {
 public:
  Walk(std::uint64_t seed, ScriptedPrompts& prompts)
      : seed_(seed), rng_(seed), prompts_(prompts), window_({}, &prompts) {}

  // Runs `steps` steps; returns the first fault found, empty when none.
  std::string Run(int steps) {
    window_.show();
    if (!QTest::qWaitForWindowExposed(&window_)) return "the window was never shown";
    window_.activateWindow();
    (void)QTest::qWaitForWindowActive(&window_);
    // Boxes and dialogs the walk does not answer itself are closed as a
    // user would close them; a modal one would otherwise wait forever.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [this] { CloseStrayWindows(); });
    closer.start();
    // While a box is up, the lists may hold only rows the workspace has.
    prompts_.WhileShown = [this] {
      if (std::string f = RowsHeld(); !f.empty() && fault_.empty())
        fault_ = "while a box was up: " + f;
    };

    // Long work meets files that change while it reads them, and a user
    // who presses Cancel.
    QObject::connect(&window_.Runner(), &TWindowRunner::Starting, [this] {
      if (atWorkStart_ == AtWorkStart::Mutate) {
        // From the event loop, while the worker reads.
        mutatedInStep_ = pendingMutation_ = true;
        QTimer::singleShot(Below(3), &window_, [this] {
          pendingMutation_ = false;
          Trace("  while the work runs:");
          Mutate();
        });
      } else if (atWorkStart_ == AtWorkStart::Cancel) {
        Trace("  Cancel");
        window_.Runner().Cancel();
      }
      atWorkStart_ = AtWorkStart::Nothing;
    });
    for (int i = 0; i < 4; ++i) Mutate();
    Step("open", [this] { window_.OpenProject(wc_.Path()); });
    for (int step = 1; step <= steps && fault_.empty(); ++step) {
      step_ = step;
      TakeStep();
      if (fault_.empty()) fault_ = Check();
    }
    prompts_.WhileShown = nullptr;
    closer.stop();
    platform::fault::Reset();
    if (fault_.empty()) return {};
    std::string text = "seed " + std::to_string(seed_) + ", step " + std::to_string(step_) + ": " +
                       fault_ + "\n  the last steps:";
    for (const std::string& t : trace_) text += "\n    " + t;
    text += "\n  replay: PELTO_EXPLORE_SEED=" + std::to_string(seed_) +
            " PELTO_EXPLORE_STEPS=" + std::to_string(step_) + " pelto_ui_tests ExplorerTest";
    return text;
  }

 private:
  int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }

  void Trace(std::string text) {
    trace_.push_back(std::to_string(step_) + ": " + std::move(text));
    if (verbose_) std::fprintf(stderr, "%s\n", trace_.back().c_str());
    if (trace_.size() > 40) trace_.pop_front();
  }

  // Runs one user action, then lets the window finish what it started.
  template <class F>
  void Step(std::string what, F&& action) {
    Trace(std::move(what));
    menuChoice_.reset();
    // Questions are answered at random: each is a valid answer.
    prompts_.Answers.clear();
    for (int i = 0; i < 4; ++i) prompts_.Answers.push_back(Chance(50));
    const void* loaderBefore = window_.Workspace().Loader();
    mutatedInStep_ = false;
    action();
    if (!QTest::qWaitFor([this] { return !window_.Busy() && !pendingMutation_; }, 30000)) {
      fault_ = "the window stayed busy";
      return;
    }
    QApplication::processEvents();
    for (const ScriptedPrompts::Shown& m : prompts_.Messages) {
      Trace("  box: " + m.Text.substr(0, 160));
      if (m.Text.find("Internal error") != std::string::npos && fault_.empty())
        fault_ = "an internal error was reported: " + m.Text;
    }
    prompts_.Messages.clear();
    // A scan swaps in a new loader: its lists describe the disk as it is
    // now, until the walk changes a file.
    if (verbose_) {
      std::fprintf(stderr, "  mode %s%s\n  unstaged:%s\n  staged:%s\n",
                   window_.Workspace().Mode() == TCommitMode::NewCommit ? "new" : "change",
                   window_.Workspace().IsLoaded() ? "" : ", nothing loaded",
                   Joined(Described(window_.Workspace().UnstagedRows())).c_str(),
                   Joined(Described(window_.Workspace().StagedRows())).c_str());
    }
    const void* loaderAfter = window_.Workspace().Loader();
    if (loaderAfter && loaderAfter != loaderBefore && !mutatedInStep_) scanIsCurrent_ = true;
    atWorkStart_ = AtWorkStart::Nothing;
    if (!loaderAfter) scanIsCurrent_ = false;
  }

  // ---- the files under the window ----------------------------------------------

  fs::path PathOf(const std::string& rel) const { return fs::path(wc_.Path()) / rel; }

  // Makes room for a file at `rel`: folders on the way that are files or
  // links give way (a write never goes through a link), and so does a
  // folder or a link at `rel` itself.
  void MakeRoom(const std::string& rel) {
    fs::path at = fs::path(wc_.Path());
    const fs::path relative(rel);
    for (auto it = relative.begin(); it != relative.end(); ++it) {
      at /= *it;
      const bool last = std::next(it) == relative.end();
      std::error_code ec;
      const fs::file_status s = fs::symlink_status(at, ec);
      if (ec || s.type() == fs::file_type::not_found) continue;
      if (s.type() == fs::file_type::symlink || (!last && s.type() != fs::file_type::directory) ||
          (last && s.type() == fs::file_type::directory))
        fs::remove_all(at);
    }
    fs::create_directories(PathOf(rel).parent_path());
  }

  std::string Content() {
    if (Chance(10)) return std::string("\0\1\2bin\0", 7);
    if (Chance(20)) {
      std::string text;
      for (int i = Below(30); i > 0; --i) text += "line " + std::to_string(Below(8)) + "\n";
      return text;
    }
    return Pick(kTexts);
  }

  // Changes the working copy behind the window's back.
  void Mutate() {
    scanIsCurrent_ = false;
    const std::string name = Pick(kNames);
    std::error_code ec;
    switch (Below(8)) {
      case 0:
      case 1:
      case 2: {  // create or change
        MakeRoom(name);
        wc_.Write(name, Content());
        Trace("write " + name);
        break;
      }
      case 3:
      case 4:
        fs::remove(PathOf(name), ec);
        Trace("delete " + name);
        break;
      case 5: {  // a file becomes a symbolic link (to a file, a folder, nowhere, outside)
        const char* const targets[] = {"a.txt", "sub", "../outside", "missing", "."};
        const std::string target = Pick(targets);
        MakeRoom(name);
        fs::remove(PathOf(name), ec);
        fs::create_symlink(target, PathOf(name), ec);
        Trace("link " + name + " -> " + target);
        break;
      }
      case 6: {  // a folder goes, or becomes a link
        const std::string folder = Pick(kFolders);
        fs::remove_all(PathOf(folder), ec);
        if (Chance(50)) {
          fs::create_symlink(".", PathOf(folder), ec);
          Trace("folder " + folder + " becomes a link");
        } else {
          Trace("remove folder " + folder);
        }
        break;
      }
      case 7: {  // a rename, as a move of the same bytes
        const std::string to = Pick(kNames);
        if (fs::is_regular_file(fs::symlink_status(PathOf(name), ec)) && to != name) {
          const std::string bytes = wc_.Read(name);
          fs::remove(PathOf(name), ec);
          MakeRoom(to);
          wc_.Write(to, bytes);
          Trace("move " + name + " to " + to);
        }
        break;
      }
    }
  }

  // ---- the user ------------------------------------------------------------------

  TFileChangesListBox& AList() {
    return Chance(50) ? window_.SourceFiles() : window_.CommitFiles();
  }

  void ClickRow(bool twice) {
    TFileChangesListBox& list = AList();
    const int count = list.Count();
    if (count == 0) return;
    const int row = Below(count + 1);  // sometimes below the last row
    const QRect r = list.visualRect(list.Model().index(std::min(row, count - 1)));
    const QPoint at = row < count ? r.center() : QPoint(r.center().x(), r.bottom() + 4);
    const Qt::KeyboardModifiers mods =
        Chance(20) ? Qt::ShiftModifier : (Chance(15) ? Qt::ControlModifier : Qt::NoModifier);
    const std::string where = std::string(&list == &window_.SourceFiles() ? "unstaged" : "staged") +
                              " row " + std::to_string(row) + (mods ? " with a modifier" : "");
    Step((twice ? "double-click " : "click ") + where, [&] {
      QTest::mouseClick(list.viewport(), Qt::LeftButton, mods, at);
      if (twice) QTest::mouseDClick(list.viewport(), Qt::LeftButton, mods, at);
    });
  }

  void PressKey() {
    struct Key {
      Qt::Key Code;
      Qt::KeyboardModifiers Mods;
      const char* Name;
    };
    static const Key keys[] = {
        {Qt::Key_Down, Qt::NoModifier, "Down"},
        {Qt::Key_Up, Qt::NoModifier, "Up"},
        {Qt::Key_Down, Qt::ShiftModifier, "Shift+Down"},
        {Qt::Key_Home, Qt::NoModifier, "Home"},
        {Qt::Key_End, Qt::NoModifier, "End"},
        {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
        {Qt::Key_Space, Qt::ControlModifier, "Ctrl+Space"},
        {Qt::Key_PageDown, Qt::NoModifier, "PageDown"},
        {Qt::Key_Tab, Qt::NoModifier, "Tab"},
        {Qt::Key_F9, Qt::NoModifier, "F9"},
        {Qt::Key_F12, Qt::NoModifier, "F12"},
        {Qt::Key_E, Qt::ControlModifier, "Ctrl+E"},
        {Qt::Key_H, Qt::ControlModifier, "Ctrl+H"},
        {Qt::Key_B, Qt::ControlModifier, "Ctrl+B"},
    };
    const Key& key = keys[Below(static_cast<int>(std::size(keys)))];
    TFileChangesListBox& list = AList();
    Step(std::string("key ") + key.Name, [&] {
      list.setFocus(Qt::OtherFocusReason);
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &list;
      QTest::keyClick(target, key.Code, key.Mods);
    });
  }

  // Part of the file the inline view shows, by the view's keys: a few rows
  // selected, the cursor on the first (staging, unstaging or reverting
  // lines or the change under the cursor; the question answered at random).
  void LineCommand() {
    struct Key {
      Qt::Key Code;
      Qt::KeyboardModifiers Mods;
      const char* Name;
    };
    static const Key keys[] = {
        {Qt::Key_S, Qt::NoModifier, "S"}, {Qt::Key_S, Qt::ShiftModifier, "Shift+S"},
        {Qt::Key_U, Qt::NoModifier, "U"}, {Qt::Key_U, Qt::ShiftModifier, "Shift+U"},
        {Qt::Key_R, Qt::NoModifier, "R"}, {Qt::Key_R, Qt::ShiftModifier, "Shift+R"},
    };
    const Key& key = keys[Below(static_cast<int>(std::size(keys)))];
    TCodeList& code = window_.DiffView().CodeList();
    // An empty view shows a row of a list first, as a click does.
    TFileChangesListBox& list = AList();
    const bool show = code.model()->rowCount() == 0 && list.Count() > 0;
    const int index = show ? Below(list.Count()) : -1;
    const int at = Below(1000), span = Below(4);
    const QString done = window_.LastDoneLabel().text();
    std::string what = std::string("key ") + key.Name + " in the view, rows at " +
                       std::to_string(at / 10) + "% + " + std::to_string(span);
    if (show)
      what += ", showing " + std::string(&list == &window_.SourceFiles() ? "unstaged" : "staged") +
              " row " + std::to_string(index);
    Step(what, [&] {
      if (show) {
        list.setFocus(Qt::OtherFocusReason);
        list.selectionModel()->clearSelection();
        list.SetItemIndex(index);
        list.Select(index);
        emit list.Clicked();
      }
      code.setFocus(Qt::OtherFocusReason);
      const int rows = code.model()->rowCount();
      if (rows > 0) {
        const int first = at * rows / 1000;
        const int last = std::min(rows - 1, first + span);
        QItemSelectionModel& selection = *code.selectionModel();
        selection.setCurrentIndex(code.model()->index(first, 0),
                                  QItemSelectionModel::ClearAndSelect);
        selection.select(
            QItemSelection(code.model()->index(first, 0), code.model()->index(last, 0)),
            QItemSelectionModel::Select);
      }
      QTest::keyClick(&code, key.Code, key.Mods);
      if (window_.LastDoneLabel().text() != done)
        Trace("  " + window_.LastDoneLabel().text().toStdString());
    });
  }

  // The pop-up menu of a list, by the right button or Shift+F10, an item
  // chosen by keyboard (or none).
  void PopupMenu() {
    TFileChangesListBox& list = AList();
    const int downs = Below(6);
    const bool escape = Chance(15);
    const int count = list.Count();
    Step("pop-up menu of the " +
             std::string(&list == &window_.SourceFiles() ? "unstaged" : "staged") + " list, item " +
             std::to_string(downs) + (escape ? ", cancelled" : ""),
         [&] {
           menuChoice_ = MenuChoice{downs, escape};
           if (count > 0 && Chance(70)) {
             const QPoint at = list.visualRect(list.Model().index(Below(count))).center();
             QTest::mouseClick(list.viewport(), Qt::RightButton, {}, at);
             QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                     list.viewport()->mapToGlobal(at));
             QApplication::sendEvent(list.viewport(), &event);
           } else {
             list.setFocus(Qt::OtherFocusReason);
             QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
           }
         });
  }

  // An item of the menu bar (its menu opened first, as a user does).
  void MenuCommand() {
    static const TAction actions[] = {
        TAction::ShowChanges,
        TAction::AddToIgnore,
        TAction::AddToCommit,
        TAction::RevertChanges,
        TAction::RemoveFromCommit,
        TAction::RenameWizard,
        TAction::UpdateCache,
        TAction::BrowseFiles,
        TAction::History,
        TAction::Options,
        TAction::About,
        TAction::ExplorerWorkingCopy,
        TAction::OpenExisting,
    };
    const TAction action = Pick(actions);
    QAction& a = window_.Action(action);
    Step("menu " + a.text().toStdString(), [&] {
      for (QMenu* menu : window_.findChildren<QMenu*>())
        if (menu->actions().contains(&a)) {
          emit menu->aboutToShow();
          break;
        }
      // Open Existing: the same folder again, or cancelled.
      prompts_.Folders.clear();
      if (Chance(50)) prompts_.Folders.push_back(wc_.Path());
      a.trigger();
    });
  }

  void Commit() {
    const std::string comment = Pick(kComments);
    Step("commit \"" + comment + "\"", [&] {
      window_.CommentMemo().setPlainText(QString::fromStdString(comment));
      QTest::mouseClick(&window_.CommitButton(), Qt::LeftButton);
    });
  }

  void TakeStep() {
    const int roll = Below(100);
    // Now and then a write of the repository or the working copy fails:
    // an operation that fails part way leaves everything sound.
    if (roll >= 25 && Chance(8)) {
      const int nth = 1 + Below(4);
      platform::fault::FailNth(
          Below(3) == 0 ? platform::fault::Op::Rename : platform::fault::Op::Write, nth);
      Trace("write " + std::to_string(nth) + " from here fails");
    }
    if (roll >= 78) {
      const int r = Below(100);
      atWorkStart_ = r < 15   ? AtWorkStart::Mutate
                     : r < 25 ? AtWorkStart::Cancel
                              : AtWorkStart::Nothing;
    }
    if (roll < 25) {
      Mutate();
    } else if (roll < 40) {
      ClickRow(false);
    } else if (roll < 55) {
      ClickRow(true);
    } else if (roll < 59) {
      PressKey();
    } else if (roll < 63) {
      LineCommand();
    } else if (roll < 73) {
      PopupMenu();
    } else if (roll < 78) {
      MenuCommand();
    } else if (roll < 86) {
      Step("rescan", [this] { QTest::mouseClick(&window_.RescanButton(), Qt::LeftButton); });
    } else if (roll < 94) {
      Commit();
    } else {
      const bool change = Chance(60);
      Step(change ? "Change Last Commit" : "New Commit", [&] {
        QTest::mouseClick(change ? &window_.ChangeLastCommitButton() : &window_.NewCommitButton(),
                          Qt::LeftButton);
      });
    }
    platform::fault::Reset();
  }

  // ---- what must hold --------------------------------------------------------------

  // Every row a list or the view holds is one the workspace lists.
  std::string RowsHeld() {
    std::set<const TListItemData*> held;
    for (const auto& rows : {window_.Workspace().UnstagedRows(), window_.Workspace().StagedRows()})
      held.insert(rows.begin(), rows.end());
    for (const TFileChangesListBox* list : {&window_.SourceFiles(), &window_.CommitFiles()})
      for (const TListItemData* row : list->Model().Rows())
        if (!held.count(row)) return "a list holds a row the workspace does not have";
    return {};
  }

  std::string Check() {
    if (std::string f = RowsHeld(); !f.empty()) return f;
    if (window_.Workspace().IsLoaded()) {
      // The lists show the workspace's rows, in its order.
      if (window_.SourceFiles().Model().Rows() != window_.Workspace().UnstagedRows())
        return "the unstaged list differs from the workspace's rows";
      if (window_.CommitFiles().Model().Rows() != window_.Workspace().StagedRows())
        return "the staged list differs from the workspace's rows";
    }
    // Paint everything, as the screen would.
    (void)window_.grab();

    // A write that failed or was cancelled leaves no temporary file behind,
    // in the working copy or in the repository.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(wc_.Path(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->path().filename().string().find(".pelto-tmp-") != std::string::npos)
        return "a temporary file was left behind: " + it->path().string();

    const TVerifyReport report = VerifyRepository(wc_.Path() + "/");
    if (!report.Healthy()) return "verify:" + Joined(report.Problems);

    // What the window shows after its last scan is what a fresh workspace
    // reads, as long as nothing changed on disk since (in New Commit mode:
    // a changed last commit keeps what was staged in the window alone).
    if (scanIsCurrent_ && window_.Workspace().IsLoaded() &&
        window_.Workspace().Mode() == TCommitMode::NewCommit) {
      TWorkspace fresh;
      fresh.OpenProject(wc_.Path() + "/", NoProgress(), TCommitMode::NewCommit);
      const Lines shownUnstaged = Described(window_.Workspace().UnstagedRows());
      const Lines shownStaged = Described(window_.Workspace().StagedRows(), true);
      const Lines readUnstaged = Described(fresh.UnstagedRows());
      const Lines readStaged = Described(fresh.StagedRows(), true);
      if (shownUnstaged != readUnstaged || shownStaged != readStaged)
        return "the window shows\n  unstaged:" + Joined(shownUnstaged) +
               "\n  staged:" + Joined(shownStaged) +
               "\n  a fresh workspace reads\n  unstaged:" + Joined(readUnstaged) +
               "\n  staged:" + Joined(readStaged);
    }
    return {};
  }

  // Dialogs the walk opened (options, about, other windows) close again;
  // a pop-up menu the walk opened gets its chosen item.
  void CloseStrayWindows() {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      if (choosing_) return;
      choosing_ = true;
      const std::optional<MenuChoice> choice = menuChoice_;
      menuChoice_.reset();
      // Chosen from a timer of its own: the item may open a modal window,
      // which this timer must stay free to close.
      QTimer::singleShot(0, menu, [this, menu, choice] {
        choosing_ = false;
        if (!choice || choice->Escape) {
          QTest::keyClick(menu, Qt::Key_Escape);
          return;
        }
        for (int i = 0; i <= choice->Downs; ++i) QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
      });
      return;
    }
    if (QWidget* modal = QApplication::activeModalWidget())
      if (!qobject_cast<QMessageBox*>(modal))
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != &window_ && w->isVisible() && !qobject_cast<QMessageBox*>(w) &&
          !qobject_cast<QMenu*>(w) && !w->isModal())
        w->close();
  }

  enum class AtWorkStart { Nothing, Mutate, Cancel };
  AtWorkStart atWorkStart_ = AtWorkStart::Nothing;  // when the next long work starts
  bool mutatedInStep_ = false;
  bool pendingMutation_ = false;  // a change of the files is due from the event loop
  struct MenuChoice {
    int Downs;
    bool Escape;
  };
  std::optional<MenuChoice> menuChoice_;
  bool choosing_ =
      false;  // an item of the open pop-up menu is about to be chosen  // for the next pop-up menu
  const std::uint64_t seed_;
  std::mt19937_64 rng_;
  ScriptedPrompts& prompts_;
  pelto::test::TempDir wc_;
  TfrmMain window_;
  int step_ = 0;
  bool scanIsCurrent_ = false;
  const bool verbose_ = EnvNumber("PELTO_EXPLORE_VERBOSE", 0) > 0;
  std::deque<std::string> trace_;
  std::string fault_;
};

}  // namespace

class ExplorerTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { platform::RemoveTree(CurrentSettingsLocation().StateDir); }

  void RandomWalks() {
    const int steps = EnvNumber("PELTO_EXPLORE_STEPS", 100);
    std::vector<std::uint64_t> seeds;
    if (const int one = EnvNumber("PELTO_EXPLORE_SEED", -1); one >= 0)
      seeds.push_back(static_cast<std::uint64_t>(one));
    else
      for (int i = 1; i <= EnvNumber("PELTO_EXPLORE_SEEDS", 3); ++i) seeds.push_back(i);
    // Every seed walks, so that one fault does not hide the next.
    std::string faults;
    for (const std::uint64_t seed : seeds) {
      ScriptedPrompts prompts;
      Walk walk(seed, prompts);
      const std::string fault = walk.Run(steps);
      // QTest cuts long messages short: the whole story goes to stderr.
      if (!fault.empty()) std::fprintf(stderr, "explorer: %s\n", fault.c_str());
      if (!fault.empty())
        faults += (faults.empty() ? "" : "\n") + fault.substr(0, fault.find('\n'));
    }
    QVERIFY2(faults.empty(), faults.c_str());
  }
};

PELTO_UI_TEST(ExplorerTest);

}  // namespace pelto::ui::test

#include "ExplorerTest.moc"
