// The options window driven as a user drives it: what each comparer type
// enables, every field through OK and Cancel, the "..." file dialog, the
// file managers' folder command in a scratch home, and the main window
// saving only what changed.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ScriptedPrompts.h"
#include "UiTest.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "settings/SettingsPaths.h"
#include "support/TestSupport.h"
#include "ui/MainWindow.h"
#include "ui/OptionsWindow.h"
#include "workspace/OptionsState.h"

namespace pelto::ui::test {

namespace {

// A fully filled record with a comparer type other than the default. A later call rebuilds the
// same values, so a test can compare what the form holds after Cancel against a fresh copy.
TOptions Stored() {
  TOptions o;
  o.UserName = "Ann";
  o.EMail = "ann@example.org";
  o.ComparerType = ctBeyondCompare4;
  o.ComparerFileName = "/usr/bin/bcompare";
  o.ComparerParams = "-fv";
  return o;
}

// Converts to std::string so QCOMPARE can check the text against std::string literals.
std::string Text(const QLineEdit& edit) {
  return edit.text().toStdString();
}

// Runs `act` on the modal options window once it is up.
void WhenOptionsOpen(const std::function<void(TfrmOptions&)>& act) {
  // A zero-delay timer fires only when an event loop runs. Here that is the loop of the modal
  // window opened by the trigger() that follows each call, so every call must come before its
  // trigger.
  QTimer::singleShot(0, [act] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* options = qobject_cast<TfrmOptions*>(w); options && options->isVisible())
        return act(*options);
    // Reached only when no visible options window exists. QFAIL records the failure and returns
    // from the lambda.
    QFAIL("no options window");
  });
}

}  // namespace

class OptionsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Each slot builds its own form and window, but the prompts object is shared. Resetting it
  // before every slot keeps queued file answers, recorded filters and messages from leaking
  // between tests.
  void init() { prompts_ = ScriptedPrompts(); }

  // Only Internal (0) disables the file name and its "..." button, and only User Defined (1)
  // enables the parameters.
  void TheTypeDecidesWhatIsEnabled_data() {
    QTest::addColumn<int>("stored");  // the type the window opens with
    QTest::addColumn<int>("chosen");  // -1: none chosen after opening
    QTest::addColumn<bool>("fileName");
    QTest::addColumn<bool>("parameters");
    QTest::newRow("opened as Internal") << 0 << -1 << false << false;
    QTest::newRow("opened as User Defined") << 1 << -1 << true << true;
    QTest::newRow("Internal chosen") << 1 << 0 << false << false;
    QTest::newRow("User Defined chosen") << 0 << 1 << true << true;
    QTest::newRow("Araxis Merge") << 0 << 2 << true << false;
    QTest::newRow("Beyond Compare 3") << 0 << 3 << true << false;
    QTest::newRow("Beyond Compare 4") << 1 << 4 << true << false;
    QTest::newRow("Beyond Compare Light") << 0 << 5 << true << false;
  }
  // In every row where a type is chosen, it differs from the stored one. The change therefore goes
  // through the combo's change handling rather than only through the window's opening state.
  void TheTypeDecidesWhatIsEnabled() {
    QFETCH(int, stored);
    QFETCH(int, chosen);
    QFETCH(bool, fileName);
    QFETCH(bool, parameters);
    TOptions options;
    options.ComparerType = static_cast<std::uint8_t>(stored);
    // The folder-command target (program, data folder) points into the scratch folder, so nothing
    // the window writes reaches the real home.
    TOptionsState form(options, {"/opt/pelto", scratch_.Path() + "/"});
    TfrmOptions window(nullptr, prompts_, form);
    window.show();
    if (chosen >= 0) window.ComparerType().setCurrentIndex(chosen);
    // With no choice made, the combo must show the stored type, so the expected index falls back
    // to `stored`.
    QCOMPARE(window.ComparerType().currentIndex(), chosen >= 0 ? chosen : stored);
    QCOMPARE(window.ComparerFileName().isEnabled(), fileName);
    QCOMPARE(window.ChooseComparerFile().isEnabled(), fileName);
    QCOMPARE(window.CommandLineParameters().isEnabled(), parameters);
  }

  // Elsewhere a ComparerType value is passed straight to setCurrentIndex, as with ctUserDefined,
  // so the item order must match the values 0 to 5.
  void TheTypesAreListedInTheOrderOfTheirValues() {
    TOptionsState form(TOptions{}, {"/opt/pelto", scratch_.Path() + "/"});
    TfrmOptions window(nullptr, prompts_, form);
    QStringList names;
    for (int i = 0; i < window.ComparerType().count(); ++i)
      names << window.ComparerType().itemText(i);
    QCOMPARE(names, (QStringList{"Internal", "User Defined", "Araxis Merge", "Beyond Compare 3",
                                 "Beyond Compare 4", "Beyond Compare Light"}));
  }

  // A cancelled window must leave the form as stored even after edits. A second window on the same
  // form then checks that OK trims every field.
  void EveryFieldThroughCancelAndOk() {
    TOptionsState form(Stored(), {"/opt/pelto", scratch_.Path() + "/"});
    {
      TfrmOptions window(nullptr, prompts_, form);
      window.show();
      QCOMPARE(Text(window.UserName()), std::string("Ann"));
      QCOMPARE(Text(window.EMail()), std::string("ann@example.org"));
      QCOMPARE(window.ComparerType().currentText(), QStringLiteral("Beyond Compare 4"));
      QCOMPARE(Text(window.ComparerFileName()), std::string("/usr/bin/bcompare"));
      QCOMPARE(Text(window.CommandLineParameters()), std::string("-fv"));
      window.UserName().setText("Bob");
      window.ComparerType().setCurrentIndex(ctUserDefined);
      QTest::mouseClick(&window.Cancel(), Qt::LeftButton);
      QCOMPARE(window.result(), int(QDialog::Rejected));
    }
    // Neither the new name nor the new type may reach the form after Cancel.
    QVERIFY(form.Edited().Equals(Stored()));

    TfrmOptions window(nullptr, prompts_, form);
    window.show();
    // Surrounding spaces, tabs and a newline are trimmed on OK. For example, "  Bob Smith \t" is
    // stored as "Bob Smith".
    window.UserName().setText("  Bob Smith \t");
    window.EMail().setText("\tbob@example.org ");
    window.ComparerType().setCurrentIndex(ctUserDefined);
    window.ComparerFileName().setText(" /opt/meld/bin/meld\n");
    window.CommandLineParameters().setText("  --diff  ");
    QTest::mouseClick(&window.Ok(), Qt::LeftButton);
    QCOMPARE(window.result(), int(QDialog::Accepted));
    const TOptions& edited = form.Edited();
    QCOMPARE(edited.UserName, std::string("Bob Smith"));
    QCOMPARE(edited.EMail, std::string("bob@example.org"));
    QCOMPARE(int(edited.ComparerType), int(ctUserDefined));
    QCOMPARE(edited.ComparerFileName, std::string("/opt/meld/bin/meld"));
    QCOMPARE(edited.ComparerParams, std::string("--diff"));
    // Nothing was reported through a prompt for these values.
    QVERIFY(prompts_.Messages.empty());
  }

  // The stored name is Latin-1 bytes, not valid UTF-8. The field shows "Jörg", and OK without
  // touching it must keep the original bytes rather than the shown text re-encoded.
  void ANameThatIsNotUtf8StaysAsItWasWhenUntouched() {
    TOptions options = Stored();
    options.UserName = "J\xf6rg";  // Latin-1
    TOptionsState form(options, {"/opt/pelto", scratch_.Path() + "/"});
    TfrmOptions window(nullptr, prompts_, form);
    window.show();
    QCOMPARE(window.UserName().text(), QStringLiteral("J\u00f6rg"));
    QTest::mouseClick(&window.Ok(), Qt::LeftButton);
    QVERIFY(form.Edited().Equals(options));
  }

  // Two answers are queued: a path, then nullopt for a cancelled dialog. The filter list is
  // recorded per dialog: Beyond Compare 4 offers its program first, while User Defined offers only
  // all files.
  void TheFileDialogOffersTheProgramsOfTheType() {
    TOptionsState form(Stored(), {"/opt/pelto", scratch_.Path() + "/"});
    TfrmOptions window(nullptr, prompts_, form);
    window.show();
    prompts_.Files = {std::string("/opt/bc/bin/bcompare"), std::nullopt};
    QTest::mouseClick(&window.ChooseComparerFile(), Qt::LeftButton);
    QCOMPARE(Text(window.ComparerFileName()), std::string("/opt/bc/bin/bcompare"));
    window.ComparerType().setCurrentIndex(ctUserDefined);
    QTest::mouseClick(&window.ChooseComparerFile(), Qt::LeftButton);  // cancelled
    QCOMPARE(Text(window.ComparerFileName()), std::string("/opt/bc/bin/bcompare"));
    QCOMPARE(prompts_.FileFilters,
             (std::vector<std::string>{"bcompare (bcompare);;All files (*)", "All files (*)"}));
  }

  // Adding, adding again, removing and removing again each give their own status line. The last
  // step turns the add into a failure that the line reports.
  void TheFolderCommandIsAddedUpdatedAndRemoved() {
    // The window's own target: this program and the scratch home's data
    // folder (the tests' HOME, without XDG_DATA_HOME).
    const std::string data = platform::GetEnv("HOME").value() + "/.local/share/";
    const TFolderCommandFiles files = FolderCommandFiles(data);
    // No target is passed here, so the window uses its own, as the comment above describes.
    TOptionsState form{TOptions{}};
    TfrmOptions window(nullptr, prompts_, form);
    window.show();
    const auto line = [&] { return window.FolderCommandLine().text().toStdString(); };

    QTest::mouseClick(&window.AddUpdateFolderCommand(), Qt::LeftButton);
    QCOMPARE(line(), std::string("\"Run Pelto\" added to the folder menu of Nautilus, Dolphin and "
                                 "Nemo."));
    for (const std::string& f :
         {files.Wrapper, files.NautilusScript, files.DolphinMenu, files.NemoAction})
      QVERIFY2(platform::FileExists(f), f.c_str());
    // The wrapper must call the running executable, since that is the window's own program.
    QVERIFY(platform::ReadFile(files.Wrapper).find(platform::ExecutablePath()) !=
            std::string::npos);
    QTest::mouseClick(&window.AddUpdateFolderCommand(), Qt::LeftButton);
    QCOMPARE(line(), std::string("\"Run Pelto\" updated in the folder menu of Nautilus, Dolphin "
                                 "and Nemo."));

    QTest::mouseClick(&window.RemoveFolderCommand(), Qt::LeftButton);
    QCOMPARE(line(), std::string("\"Run Pelto\" removed from the folder menu of Nautilus, "
                                 "Dolphin and Nemo."));
    for (const std::string& f :
         {files.Wrapper, files.NautilusScript, files.DolphinMenu, files.NemoAction})
      QVERIFY2(!platform::FileExists(f), f.c_str());
    QTest::mouseClick(&window.RemoveFolderCommand(), Qt::LeftButton);
    QCOMPARE(line(), std::string("\"Run Pelto\" is not in the folder menu of Nautilus, Dolphin "
                                 "and Nemo."));

    // A file where Nemo's folder would have to be: the line says so.
    platform::RemoveTree(data + "nemo");
    // A plain file where Nemo's folder has to go makes the add fail. The line must start with the
    // failure text and name nemo.
    platform::WriteFileAtomic(data + "nemo", "in the way");
    QTest::mouseClick(&window.AddUpdateFolderCommand(), Qt::LeftButton);
    QVERIFY2(line().rfind("\"Run Pelto\" could not be added: ", 0) == 0, line().c_str());
    QVERIFY(line().find("nemo") != std::string::npos);
    // Remove clears whatever the failed add wrote. The blocking file is then deleted so the data
    // folder is left without it.
    QTest::mouseClick(&window.RemoveFolderCommand(), Qt::LeftButton);
    platform::RemoveFile(data + "nemo");
    // Failures go to the status line only, never to a message prompt.
    QVERIFY(prompts_.Messages.empty());
  }

  void TheMainWindowSavesOnlyWhatChanged() {
    // The options file is deleted first, so finding it afterwards proves that a save happened.
    const std::string path = OptionsFilePath();
    platform::RemoveFile(path);
    TfrmMain window({}, &prompts_);
    window.show();

    // OK without a change writes nothing.
    WhenOptionsOpen([](TfrmOptions& options) { options.Ok().click(); });
    // OK with nothing changed must leave the file unwritten, as must Cancel after an edit below.
    window.Action(TAction::Options).trigger();
    QVERIFY(!platform::FileExists(path));

    WhenOptionsOpen([](TfrmOptions& options) {
      options.UserName().setText(" Ann ");
      options.Cancel().click();
    });
    window.Action(TAction::Options).trigger();
    QVERIFY(!platform::FileExists(path));

    // " Ann " is trimmed to "Ann", and Araxis Merge is saved as 2. The file is compact JSON ending
    // in CRLF, and the window's in-memory options follow it.
    WhenOptionsOpen([](TfrmOptions& options) {
      options.UserName().setText(" Ann ");
      options.ComparerType().setCurrentIndex(ctAraxisMerge);
      options.Ok().click();
    });
    window.Action(TAction::Options).trigger();
    QCOMPARE(platform::ReadFile(path),
             std::string("{\"UserName\":\"Ann\",\"EMail\":\"\",\"ComparerType\":2,"
                         "\"ComparerFileName\":\"\",\"ComparerParams\":\"\"}\r\n"));
    QCOMPARE(window.Options().UserName, std::string("Ann"));
    QVERIFY(prompts_.Messages.empty());
    // Deleted so later tests start without stored options.
    platform::RemoveFile(path);
  }

 private:
  // Records the messages and file-dialog filters shown, and hands out the queued file answers.
  ScriptedPrompts prompts_;
  // A temporary folder that serves as the folder-command data folder for the form-based tests.
  pelto::test::TempDir scratch_;
};

PELTO_UI_TEST(OptionsWindowTest);

}  // namespace pelto::ui::test

#include "OptionsWindowTest.moc"
