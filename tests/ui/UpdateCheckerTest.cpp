// The update check against a loopback HTTP server of the test's own, with
// a key pair of its own: the version file's rule, a good package installed
// into a scratch program folder and its restart script run against a
// stand-in for the old process, bad packages refused with nothing written,
// an installed program, one check at a time, and the main window's click.

#include <sys/stat.h>

#include <QStatusBar>
#include <QTest>
#include <csignal>
#include <map>

#include "ScriptedPrompts.h"
#include "TestHttpServer.h"
#include "UiTest.h"
#include "platform/Access.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "support/TestSupport.h"
#include "support/UpdatePackages.h"
#include "ui/MainWindow.h"
#include "ui/UpdateChecker.h"
#include "workspace/UpdatePackage.h"

namespace pelto::ui::test {

namespace {

using Files = std::map<std::string, std::string>;

// Every file of a folder with its bytes.
Files FolderContents(const std::string& dir) {
  // The map keeps the entries sorted by name, so comparing it with an expected Files value does
  // not depend on the order in which the folder lists them.
  Files files;
  for (const platform::DirEntry& e : platform::ListDirectory(dir))
    files[e.Name] = platform::ReadFile(dir + "/" + e.Name);
  return files;
}

// The new program: it writes the arguments it was started with.
std::string NewProgram(const std::string& dir) {
  // A shell script that prints each of its arguments on a line of its own into the file "started"
  // of dir; the path is shell-quoted, so a scratch folder with spaces still works. Reading
  // "started" later shows which arguments the restart script passed to the new program.
  return "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + platform::ShellQuote(dir + "/started") + "\n";
}

}  // namespace

// One QTest case per private slot; QTest runs init before each case and cleanup after it. The
// members record what the checker reports: its prompts, its last status line, the restart scripts
// it wanted started and how often it asked the program to quit.
class UpdateCheckerTest : public QObject {
  Q_OBJECT

 private slots:
  // Each case gets a new server on its own port and a new key pair, so nothing served or signed in
  // one case can answer another.
  void init() {
    prompts_ = ScriptedPrompts();
    status_.clear();
    scripts_.clear();
    quits_ = 0;
    server_ = std::make_unique<TestHttpServer>();
    key_ = pelto::test::NewKeyPair();
    // The address and the hex form of the public key are exported before any checker of the case
    // is built.
    qputenv("PELTO_TEST_UPDATE_URL", server_->BaseUrl().c_str());
    qputenv("PELTO_TEST_UPDATE_KEY", pelto::test::ToHex(key_.PublicKey).c_str());
    program_ = std::make_unique<pelto::test::TempDir>();
    // Every case that writes nothing compares the folder against exactly these two files.
    program_->Write("pelto", "old program");
    program_->Write("FileTypes.list", "old types");
  }
  // Unsetting the variables keeps this case's address and key from reaching any later suite run in
  // the same process.
  void cleanup() {
    qunsetenv("PELTO_TEST_UPDATE_URL");
    qunsetenv("PELTO_TEST_UPDATE_KEY");
  }

  // Rows are judged against the own version that Setup gives, {1, 55, 0, 2555}, shown as
  // 1.55.2555. For example, 1.54.9999 is not newer: minor 54 is below 55, so the higher build
  // never counts. Surrounding spaces and line breaks are ignored, and a file without three numbers
  // is a failure. An empty question, message or line means none is expected.
  void TheVersionFileDecides_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("question");  // asked, answered No
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");  // the status line it ends with
    QTest::newRow("a newer build")
        << QByteArray("1.55.2556") << 200 << "Available new version 1.55.2556, download?"
        << ""
        << "";
    QTest::newRow("trailing line breaks")
        << QByteArray("1.55.2556\r\n\r\n") << 200 << "Available new version 1.55.2556, download?"
        << ""
        << "";
    QTest::newRow("a newer major")
        << QByteArray(" 2.0.0 ") << 200 << "Available new version 2.0.0, download?"
        << ""
        << "";
    QTest::newRow("the same build") << QByteArray("1.55.2555") << 200 << ""
                                    << "You have the actual program version."
                                    << "";
    QTest::newRow("an older minor, a higher build") << QByteArray("1.54.9999\n") << 200 << ""
                                                    << "You have the actual program version."
                                                    << "";
    QTest::newRow("one dot") << QByteArray("1.55") << 200 << ""
                             << ""
                             << "The update check failed: the server's version file holds no "
                                "version";
    QTest::newRow("no number") << QByteArray("1.55.beta") << 200 << ""
                               << ""
                               << "The update check failed: the server's version file holds no "
                                  "version";
    QTest::newRow("no version file") << QByteArray("gone") << 404 << ""
                                     << ""
                                     << "The update check failed: the server answered 404 "
                                        "Not Found for ";
  }
  // The question is answered No, so the check ends after reading the version file.
  void TheVersionFileDecides() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, question);
    QFETCH(QString, message);
    QFETCH(QString, line);
    server_->Serve("/downloads/pelto.version", body.toStdString(), status);
    auto checker = Checker();
    QVERIFY(RunToEnd(*checker));
    QCOMPARE(prompts_.Questions.size(), size_t(question.isEmpty() ? 0 : 1));
    if (!question.isEmpty()) {
      QCOMPARE(QString::fromStdString(prompts_.Questions[0]), question);
      QCOMPARE(prompts_.QuestionCaptions[0], std::string("Pelto - [Check Update]"));
    }
    QCOMPARE(prompts_.Messages.size(), size_t(message.isEmpty() ? 0 : 1));
    if (!message.isEmpty()) {
      QCOMPARE(QString::fromStdString(prompts_.Messages[0].Text), message);
      QCOMPARE(prompts_.Messages[0].Kind, TMessageKind::Information);
    }
    // startsWith is used because the 404 line goes on with the address, which holds the server's
    // random port.
    QVERIFY2(QString::fromStdString(status_).startsWith(line), status_.c_str());
    // Needed because every string starts with an empty line, so without it a row expecting no
    // status line would pass with any.
    QCOMPARE(status_.empty(), line.isEmpty());
    // Only the version file was fetched, and nothing was written.
    QCOMPARE(server_->Requests(), std::vector<std::string>{"/downloads/pelto.version"});
    QCOMPARE(FolderContents(program_->Path()),
             (Files{{"pelto", "old program"}, {"FileTypes.list", "old types"}}));
  }

  // The package holds a folder entry and an unused file beside the known ones. In the expected
  // folder the new program waits as PeltoNew next to the running one, FileTypes.list and
  // ReadMe.txt are written in place, and Other.txt is not copied.
  void AGoodPackageIsInstalledAndTheScriptRestartsTheProgram() {
    const std::string dir = program_->Path();
    const std::string package = pelto::test::MakeZip({{"Pelto/", ""},
                                                      {"Pelto/pelto", NewProgram(dir)},
                                                      {"Pelto/FileTypes.list", "new types"},
                                                      {"Pelto/ReadMe.txt", "read me"},
                                                      {"Pelto/Other.txt", "not used"}});
    // ServeUpdate offers version 1.56.0, which is newer than 1.55.2555, so the question is asked
    // and the Yes below starts the download.
    ServeUpdate(package, pelto::test::Sign(package, key_));
    prompts_.Answers = {true};
    auto checker = Checker();
    checker->Start();
    // The program quits; its check stays on meanwhile.
    QVERIFY(QTest::qWaitFor([&] { return quits_ > 0; }, 20000));
    // Quit has been asked for, yet the checker still counts as running.
    QVERIFY(checker->Running());

    QCOMPARE(prompts_.Messages.size(), size_t{1});
    QCOMPARE(prompts_.Messages[0].Caption, std::string("Warnning"));
    QCOMPARE(prompts_.Messages[0].Kind, TMessageKind::Warning);
    QCOMPARE(prompts_.Messages[0].Text,
             std::string("The program will be restarted to apply a new version!"));
    QCOMPARE(status_, std::string());
    QCOMPARE(FolderContents(dir),
             (Files{{"pelto", "old program"},
                    {"PeltoNew", NewProgram(dir)},
                    {"FileTypes.list", "new types"},
                    {"ReadMe.txt", "read me"},
                    {"pelto-update.sh", RestartScript(dir + "/pelto", {1, 55, 0, 2555})}}));
    QVERIFY(platform::IsExecutable(dir + "/PeltoNew"));
    QCOMPARE(scripts_, std::vector<std::string>{dir + "/pelto-update.sh"});
    QCOMPARE(quits_, 1);

    // The script against a stand-in for the old program: nothing is
    // replaced while it runs; once it ends, the new program is in place,
    // started, and what is left is gone.
    const int old = platform::SpawnDetached({"sleep", "60"});
    platform::SpawnDetached({"/bin/sh", scripts_[0], std::to_string(old)});
    QCOMPARE(program_->Read("pelto"), std::string("old program"));
    ::kill(old, SIGTERM);
    QVERIFY(QTest::qWaitFor([&] { return program_->Exists("started"); }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return !program_->Exists("pelto-update.sh"); }, 20000));
    // The new program is started with /UpdatedFrom and the version it replaced.
    QCOMPARE(program_->Read("started"), std::string("/UpdatedFrom\n1.55.2555\n"));
    QCOMPARE(program_->Read("pelto"), NewProgram(dir));
    QVERIFY(platform::IsExecutable(dir + "/pelto"));
    // PeltoNew was moved onto pelto, not copied.
    QVERIFY(!program_->Exists("PeltoNew"));
  }

  // Each line is checked after the prefix "The update check failed: ", so a row such as
  // "truncated" only has to match the start of the reason.
  void BadPackagesAreRefusedWithNothingWritten_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("line");
    QTest::newRow("unsigned") << "unsigned"
                              << "the package has no signature (Pelto.zip.sig)";
    QTest::newRow("wrongly signed") << "wrongly signed"
                                    << "the package's signature does not verify";
    QTest::newRow("signature of another package") << "other package"
                                                  << "the package's signature does not verify";
    QTest::newRow("oversized") << "oversized"
                               << "the package is not a sound archive: Pelto/pelto "
                                  "is larger than 200 MB";
    QTest::newRow("path-escaping") << "escaping"
                                   << "the package is not a sound archive: it holds "
                                      "the entry \"Pelto/../../evil\"";
    QTest::newRow("absolute name") << "absolute"
                                   << "the package is not a sound archive: it holds "
                                      "the entry \"/tmp/evil\"";
    QTest::newRow("truncated") << "truncated"
                               << "the package is not a sound archive";
    QTest::newRow("without a program") << "no program"
                                       << "the package is not a sound archive: "
                                          "it holds no program (Pelto/pelto)";
  }
  void BadPackagesAreRefusedWithNothingWritten() {
    QFETCH(QString, kind);
    QFETCH(QString, line);
    using Entries = std::vector<std::pair<std::string, std::string>>;
    const Entries good = {{"Pelto/pelto", "new program"}, {"Pelto/FileTypes.list", "new types"}};
    std::string package = pelto::test::MakeZip(good);
    std::optional<std::string> signature;
    // Signed with a new key, not key_, so the signature cannot verify against the exported public
    // key.
    if (kind == "wrongly signed") signature = pelto::test::Sign(package, pelto::test::NewKeyPair());
    if (kind == "other package")
      signature = pelto::test::Sign(pelto::test::MakeZip({{"Pelto/pelto", "other"}}), key_);
    // The packages changed below are signed afterwards with key_, so their signature verifies and
    // the archive check is what refuses them.
    if (kind == "oversized")
      package = pelto::test::WithStatedSize(package, "Pelto/pelto", 300u << 20);
    if (kind == "escaping") {
      Entries entries = good;
      entries.push_back({"Pelto/../../evil", "escaped"});
      package = pelto::test::MakeZip(entries);
    }
    if (kind == "absolute") {
      Entries entries = good;
      entries.push_back({"/tmp/evil", "escaped"});
      package = pelto::test::MakeZip(entries);
    }
    // Keeps the first half of the bytes, so the end of the archive is missing.
    if (kind == "truncated") package.resize(package.size() / 2);
    if (kind == "no program") package = pelto::test::MakeZip({{"Pelto/ReadMe.txt", "read me"}});
    // The maker's signature of what is served, unless the case says otherwise.
    if (!signature && kind != "unsigned") signature = pelto::test::Sign(package, key_);
    ServeUpdate(package, signature);
    // Yes to the question, so each package is downloaded and checked rather than declined.
    prompts_.Answers = {true};
    auto checker = Checker();
    QVERIFY(RunToEnd(*checker));

    QVERIFY2(QString::fromStdString(status_).startsWith("The update check failed: " + line),
             status_.c_str());
    QVERIFY(prompts_.Messages.empty());
    QCOMPARE(quits_, 0);
    QVERIFY(scripts_.empty());
    QCOMPARE(FolderContents(program_->Path()),
             (Files{{"pelto", "old program"}, {"FileTypes.list", "old types"}}));
    // Also shows that the absolute entry was not written outside the program folder.
    QVERIFY(!platform::FileExists("/tmp/evil"));
  }

  // The folder is made read-only. Because root may write anyway, the injected CanWrite also
  // refuses the program folder, so root gets the same answer as any other user.
  void AnInstalledProgramLeavesUpdatesToThePackageManager() {
    // A folder only root could write to; root itself is told what any
    // other user of an installed program is told.
    ::chmod(program_->Path().c_str(), 0555);
    const std::string readOnly = program_->Path() + "/";
    auto checker = Checker([readOnly](const std::string& dir) {
      // Refuses only the program path followed by "/", and otherwise asks the file system.
      return dir != readOnly && platform::IsDirectoryWritable(dir);
    });
    server_->Serve("/downloads/pelto.version", "9.9.9");
    checker->Start();
    // The checker has ended as soon as Start returns: it decided without any network request.
    QVERIFY(!checker->Running());
    ::chmod(program_->Path().c_str(), 0755);
    QCOMPARE(prompts_.Take(),
             std::vector<std::string>{"This copy of Pelto was installed by the system's package "
                                      "manager: updates come from it, so Pelto does not look for "
                                      "them itself."});
    QVERIFY(server_->Requests().empty());
  }

  // The held server takes the request but does not answer, so the first check is still under way
  // when the second Start comes.
  void OneCheckAtATimeWhileTheWindowGoesOn() {
    server_->Serve("/downloads/pelto.version", "1.0.0");
    server_->Hold(true);
    auto checker = Checker();
    checker->Start();
    // Start returned before the server answered: nothing waited for it.
    QVERIFY(checker->Running());
    QVERIFY(QTest::qWaitFor([&] { return !server_->Requests().empty(); }, 10000));
    checker->Start();
    // Gives the event loop time to deliver a second request, if the second Start had sent one.
    QTest::qWait(50);
    QCOMPARE(server_->Requests().size(), size_t{1});
    QCOMPARE(status_, std::string("Looking for a newer version of Pelto..."));
    server_->Hold(false);
    QVERIFY(QTest::qWaitFor([&] { return !checker->Running(); }, 10000));
    // 1.0.0 is older than 1.55.2555, so the user is told the version is current.
    QCOMPARE(prompts_.Take(), std::vector<std::string>{"You have the actual program version."});
    // Once it ended, the next click checks again.
    QVERIFY(RunToEnd(*checker));
    QCOMPARE(server_->Requests().size(), size_t{2});
  }

  void OnlyHttpsOrThisMachinesTestServer_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("loopbackAllowed");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://pelto.example.org/downloads/" << false << true;
    QTest::newRow("http elsewhere") << "http://pelto.example.org/downloads/" << true << false;
    QTest::newRow("http to 127.0.0.1, test build")
        << "http://127.0.0.1:8080/downloads/" << true << true;
    QTest::newRow("http to 127.0.0.1, program") << "http://127.0.0.1:8080/" << false << false;
    QTest::newRow("http to ::1") << "http://[::1]:8080/" << true << true;
    QTest::newRow("http to localhost") << "http://localhost/" << true << true;
    QTest::newRow("a loopback-looking host") << "http://127.0.0.1.example.org/" << true << false;
    QTest::newRow("ftp") << "ftp://pelto.example.org/" << true << false;
    QTest::newRow("a file") << "file:///tmp/pelto.version" << true << false;
  }
  void OnlyHttpsOrThisMachinesTestServer() {
    QFETCH(QString, url);
    QFETCH(bool, loopbackAllowed);
    QFETCH(bool, allowed);
    QCOMPARE(UpdateUrlAllowed(QUrl(url), loopbackAllowed), allowed);
  }

  // The source still points at the loopback server, but plain http to it is no longer allowed. The
  // check fails before sending anything, and its status line names the address.
  void APlainHttpSourceIsRefusedWithoutATestServer() {
    server_->Serve("/downloads/pelto.version", "9.9.9");
    TUpdateCheck::TSetup setup = Setup();
    setup.Source.AllowLoopbackHttp = false;
    TUpdateChecker checker(setup, Wiring(), nullptr);
    QVERIFY(RunToEnd(checker));
    QVERIFY2(status_.rfind("The update check failed: the update address http://127.0.0.1:", 0) == 0,
             status_.c_str());
    QVERIFY(server_->Requests().empty());
  }

  void AnUnreachableServerIsSaidInTheStatusLine() {
    auto checker = Checker();
    // The checker was built while the server existed, so its address is still set, but the port no
    // longer answers.
    server_.reset();  // nobody listens on its port any more
    QVERIFY(RunToEnd(*checker));
    QVERIFY2(status_.rfind("The update check failed: the server could not be reached: ", 0) == 0,
             status_.c_str());
    QVERIFY(prompts_.Messages.empty());
  }

  // Two clicks while the answer is held give one request. The status line shows the check
  // meanwhile and is cleared once the result has been told.
  void TheMainWindowChecksInTheBackground() {
    server_->Serve("/downloads/pelto.version", "0.0.1");
    server_->Hold(true);
    // The window is given the scripted prompts, so its message reaches prompts_ instead of a
    // dialog.
    TfrmMain window({}, &prompts_);
    window.show();
    window.Action(TAction::CheckUpdate).trigger();
    window.Action(TAction::CheckUpdate).trigger();
    QVERIFY(QTest::qWaitFor([&] { return !server_->Requests().empty(); }, 10000));
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("Looking for a newer version of Pelto..."));
    server_->Hold(false);
    QVERIFY(QTest::qWaitFor([&] { return !prompts_.Messages.empty(); }, 10000));
    QCOMPARE(prompts_.Take(), std::vector<std::string>{"You have the actual program version."});
    QCOMPARE(server_->Requests().size(), size_t{1});
    QCOMPARE(window.statusBar()->currentMessage(), QString());
  }

 private:
  // StartScript only records the script's path, so the case decides whether and how to run it.
  TUpdateCheck::TSetup Setup(std::function<bool(const std::string&)> canWrite = {}) {
    TUpdateCheck::TSetup setup;
    setup.Source = CurrentUpdateSource();
    setup.Own = {1, 55, 0, 2555};
    // The program path lies in the scratch folder that init fills.
    setup.ProgramPath = *program_ / "pelto";
    setup.CanWrite = std::move(canWrite);
    setup.StartScript = [this](const std::string& script) { scripts_.push_back(script); };
    return setup;
  }
  TUpdateChecker::TWiring Wiring() {
    TUpdateChecker::TWiring wiring;
    wiring.Prompts = &prompts_;
    // Only the last status line is kept, so after a check status_ holds the line it ended with.
    wiring.ShowStatus = [this](const QString& line) { status_ = line.toStdString(); };
    wiring.Quit = [this] { ++quits_; };
    return wiring;
  }
  // Setup and Wiring are rebuilt for every checker, so each one reads this case's server address
  // and members.
  std::unique_ptr<TUpdateChecker> Checker(std::function<bool(const std::string&)> canWrite = {}) {
    return std::make_unique<TUpdateChecker>(Setup(std::move(canWrite)), Wiring(), nullptr);
  }
  // qWaitFor keeps the event loop turning, so the server and the checker can make progress; the
  // result is false if the check still runs after 20 s.
  static bool RunToEnd(TUpdateChecker& checker) {
    checker.Start();
    return QTest::qWaitFor([&] { return !checker.Running(); }, 20000);
  }
  // A newer version, its package and (when given) its signature.
  void ServeUpdate(const std::string& package, const std::optional<std::string>& signature) {
    // The trailing line break is allowed in the version file, as one test row shows.
    server_->Serve("/downloads/pelto.version", "1.56.0\n");
    server_->Serve("/downloads/Pelto.zip", package);
    if (signature) server_->Serve("/downloads/Pelto.zip.sig", *signature);
  }

  // Scripted answers, and the questions and messages the checker produced.
  ScriptedPrompts prompts_;
  std::string status_;
  // Paths of the restart scripts the checker wanted started.
  std::vector<std::string> scripts_;
  int quits_ = 0;
  // Held by pointer so a case can take the server down while the checker lives on.
  std::unique_ptr<TestHttpServer> server_;
  pelto::test::KeyPair key_;
  std::unique_ptr<pelto::test::TempDir> program_;
};

// Registers the suite as "UpdateCheckerTest", the name pelto_ui_tests accepts on its command line.
PELTO_UI_TEST(UpdateCheckerTest);

}  // namespace pelto::ui::test

#include "UpdateCheckerTest.moc"
