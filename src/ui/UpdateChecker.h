#pragma once
// "Check Update": fetches the version file, asks, fetches the package and
// its signature, and hands them to the update check (workspace/
// UpdateCheck.h), which decides every step; this object only does the
// network and the prompts. Everything it fetches arrives through Qt's
// event loop: the user-interface thread never waits for the network, and
// a second click while a check runs does nothing. Only HTTPS is fetched
// (plain HTTP to this machine alone, for a test's server). A check that
// fails says why in one line of the window's status bar and changes
// nothing installed.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "workspace/Runner.h"
#include "workspace/UpdateCheck.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace pelto::ui {

class IPrompts;

// Whether the check may fetch `url`: HTTPS, or plain HTTP to a loopback
// address when the source allows it.
bool UpdateUrlAllowed(const QUrl& url, bool allowLoopbackHttp);

class TUpdateChecker : public QObject {
  Q_OBJECT

 public:
  struct TWiring {
    IPrompts* Prompts = nullptr;
    // One line in the window's status bar; empty clears it.
    std::function<void(const QString& line)> ShowStatus;
    // Where the installation runs (the main window's runner; not owned).
    // None: inline.
    IRunner* Runner = nullptr;
    // Ends the program once the restart script runs.
    std::function<void()> Quit;
  };

  TUpdateChecker(TUpdateCheck::TSetup setup, TWiring wiring, QObject* parent);
  ~TUpdateChecker() override;

  // The click on "Check Update".
  void Start();
  bool Running() const { return check_.Running(); }

  // The setup of the program as it runs: the built-in source (or a test
  // program's), the version the program was built as, its executable.
  static TUpdateCheck::TSetup ProgramSetup();

 signals:
  // The check ended, whichever way.
  void Ended();

 private:
  // The body is valid during the call.
  using TDone = std::function<void(std::string_view body)>;
  // Fetches `url` (at most `maxSize` bytes) and hands the body to `done`;
  // a failure ends the check. `missing`, when given, is the reason to end
  // with when the server has no such file.
  void Fetch(const std::string& url, std::uint64_t maxSize, TDone done,
             const std::string& missing = {});
  void Finished(QNetworkReply* reply, std::uint64_t maxSize, const TDone& done,
                const std::string& missing);
  void VersionArrived(std::string_view body);
  void SignatureArrived(std::string_view signature);
  void PackageArrived(std::string_view package);
  void Installed();
  void Fail(const std::string& why);
  void End();
  // Every way in from Qt: whatever is raised ends the check with its reason.
  void Guarded(const std::function<void()>& step);
  void Status(const QString& line);

  TUpdateCheck check_;
  TWiring wiring_;
  TInlineRunner inline_;
  QNetworkAccessManager* network_;
  std::string signature_;
  QByteArray body_;  // of the last answer
};

}  // namespace pelto::ui
