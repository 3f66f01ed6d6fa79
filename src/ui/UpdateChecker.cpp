/*
 * Runs an update check as a chain of fetches driven by a TUpdateCheck. Start fetches the version
 * file, VersionArrived asks the user and fetches the signature, and SignatureArrived fetches the
 * package. PackageArrived then installs it on the runner, and Installed warns, restarts and quits.
 * Every fetch goes through Fetch and Finished, which throw on addresses or redirects that
 * UpdateUrlAllowed rejects, on oversized bodies and on bad answers. Guarded turns such exceptions
 * into Fail, which shows the reason and ends the check. The latest body lives in body_ until the
 * next fetch replaces it.
 */
#include "ui/UpdateChecker.h"

#include <QApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "ui/AboutBox.h"
#include "ui/Prompts.h"

namespace pelto::ui {

namespace {

// A server that stops sending for this long has failed.
constexpr int kTransferTimeoutMs = 30000;

std::string Shown(const QString& text) {
  return text.toUtf8().toStdString();
}

}  // namespace

bool UpdateUrlAllowed(const QUrl& url, bool allowLoopbackHttp) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http") || !allowLoopbackHttp) return false;
  if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  // A host name gives a null address, so only IP literals reach the loopback test.
  const QHostAddress address(url.host());
  return !address.isNull() && address.isLoopback();
}

TUpdateChecker::TUpdateChecker(TUpdateCheck::TSetup setup, TWiring wiring, QObject* parent)
    : QObject(parent),
      check_(std::move(setup)),
      wiring_(std::move(wiring)),
      network_(new QNetworkAccessManager(this)) {
  // Without a runner the inline member runs the install; without a quit function the default
  // closes all windows and quits on a later turn of the event loop.
  if (!wiring_.Runner) wiring_.Runner = &inline_;
  if (!wiring_.Quit)
    wiring_.Quit = [] {
      QTimer::singleShot(0, qApp, [] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
      });
    };
}

TUpdateChecker::~TUpdateChecker() = default;

TUpdateCheck::TSetup TUpdateChecker::ProgramSetup() {
  TUpdateCheck::TSetup setup;
  setup.Source = CurrentUpdateSource();
  setup.Own = ProgramVersion();
  setup.ProgramPath = platform::ExecutablePath();
  return setup;
}

void TUpdateChecker::Start() {
  Guarded([this] {
    // AlreadyRunning leaves the running check alone; a package-manager install is only told to the
    // user, and the check ends.
    switch (check_.Start()) {
      case TUpdateCheck::TStart::AlreadyRunning:
        return;
      case TUpdateCheck::TStart::PackageManager:
        wiring_.Prompts->Message(TMessageKind::Information, kPackageManagerText);
        emit Ended();
        return;
      case TUpdateCheck::TStart::Fetch:
        Status(QString::fromLatin1(kCheckingLine));
        Fetch(check_.VersionFileUrl(), kMaxVersionFileSize,
              [this](std::string_view body) { VersionArrived(body); });
        return;
    }
  });
}

void TUpdateChecker::Fetch(const std::string& url, std::uint64_t maxSize, TDone done,
                           const std::string& missing) {
  const QUrl target(QString::fromStdString(url));
  const bool loopback = check_.Setup().Source.AllowLoopbackHttp;
  if (!UpdateUrlAllowed(target, loopback))
    throw ERefused(Format("the update address %s is not an HTTPS address", url.c_str()));
  QNetworkRequest request(target);
  // User-verified redirects wait for redirectAllowed, which the handler below gives only for
  // allowed addresses.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setTransferTimeout(kTransferTimeoutMs);
  QNetworkReply* reply = network_->get(request);
  // A redirection is followed only to an address the check may fetch.
  connect(reply, &QNetworkReply::redirected, reply, [reply, loopback](const QUrl& to) {
    if (UpdateUrlAllowed(to, loopback))
      emit reply->redirectAllowed();
    else
      reply->abort();
  });
  // A body larger than it may be is not fetched to its end.
  connect(reply, &QNetworkReply::downloadProgress, this,
          [this, reply, maxSize](qint64 received, qint64 total) {
            // Compares the larger of bytes received and announced total, so a too-large announced
            // length aborts before the body comes; tooLarge tells Finished why.
            if (static_cast<std::uint64_t>(std::max(received, total)) > maxSize) {
              reply->setProperty("tooLarge", true);
              reply->abort();
              return;
            }
            // Progress shows only for fetches whose limit exceeds kMaxSignatureFileSize; an
            // unknown total is passed as 0.
            if (maxSize > kMaxSignatureFileSize && received > 0)
              Status(QString::fromStdString(
                  DownloadingLine(check_.VersionText(), static_cast<std::uint64_t>(received),
                                  total > 0 ? static_cast<std::uint64_t>(total) : 0)));
          });
  connect(reply, &QNetworkReply::finished, this,
          [this, reply, maxSize, done = std::move(done), missing] {
            // The reply is freed on a later loop turn; Finished runs guarded, so whatever it
            // throws becomes Fail.
            reply->deleteLater();
            Guarded([&] { Finished(reply, maxSize, done, missing); });
          });
}

void TUpdateChecker::Finished(QNetworkReply* reply, std::uint64_t maxSize, const TDone& done,
                              const std::string& missing) {
  const std::string url = Shown(reply->request().url().toString());
  // An abort for size is reported as a refusal, not as the abort's network error.
  if (reply->property("tooLarge").toBool())
    throw ERefused(Format("%s is larger than %llu bytes", url.c_str(),
                          static_cast<unsigned long long>(maxSize)));
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // A 404 with a missing text gives that text, as the signature fetch supplies.
  if (status == 404 && !missing.empty()) throw ERefused(missing);
  if (reply->error() != QNetworkReply::NoError) {
    // With a status the server's answer is reported; status 0 means no answer came.
    if (status != 0)
      throw EFileError(Format(
          "the server answered %d %s for %s", status,
          Shown(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()).c_str(),
          url.c_str()));
    throw EFileError(Format("the server could not be reached: %s (%s)",
                            Shown(reply->errorString()).c_str(), url.c_str()));
  }
  // Any other status than 200, a 204 among them, fails too.
  if (status != 200) throw EFileError(Format("the server answered %d for %s", status, url.c_str()));
  // The body is kept in body_, so the view given to done stays valid after the reply is freed.
  body_ = reply->readAll();
  // The size is checked again on the body actually read.
  if (static_cast<std::uint64_t>(body_.size()) > maxSize)
    throw ERefused(Format("%s is larger than %llu bytes", url.c_str(),
                          static_cast<unsigned long long>(maxSize)));
  done(std::string_view(body_.constData(), static_cast<size_t>(body_.size())));
}

void TUpdateChecker::VersionArrived(std::string_view body) {
  // When up to date, the user is told and the check ends.
  if (check_.VersionArrived(body) == TUpdateCheck::TVerdict::UpToDate) {
    Status({});
    wiring_.Prompts->Message(TMessageKind::Information, kUpToDateText);
    End();
    return;
  }
  Status({});
  const bool download = wiring_.Prompts->Ask(TMessageKind::Information, kQuestionCaption,
                                             DownloadQuestion(check_.VersionText()));
  // Answered decides whether to go on; when it does not, the check ends.
  if (!check_.Answered(download)) {
    End();
    return;
  }
  // The small signature first: without one the package is not fetched.
  Fetch(
      check_.SignatureUrl(), kMaxSignatureFileSize,
      [this](std::string_view signature) { SignatureArrived(signature); },
      Format("the package has no signature (%s)", kSignatureFileName));
}

void TUpdateChecker::SignatureArrived(std::string_view signature) {
  // The signature is copied out, since the package fetch replaces body_.
  signature_ = std::string(signature);
  Fetch(check_.PackageUrl(), kMaxPackageSize,
        [this](std::string_view package) { PackageArrived(package); });
}

void TUpdateChecker::PackageArrived(std::string_view package) {
  Status({});
  // The bytes stay with the reply's body, shared, until the install ends.
  const QByteArray held = body_;
  wiring_.Runner->Run(
      "Installing the update",
      [this, held, package](TProgress& progress) {
        // The install task checks once for a cancel before installing.
        progress.CheckCancelled();
        check_.Install(package, signature_);
      },
      [this](std::exception_ptr error) {
        // Installed runs only when RaiseFailure does not throw; what it throws becomes Fail.
        Guarded([&] {
          RaiseFailure(error);
          Installed();
        });
      });
}

void TUpdateChecker::Installed() {
  // The user is warned before the restart; End then calls Finish only if the state is not
  // Restarting.
  wiring_.Prompts->Notice(TMessageKind::Warning, kRestartCaption, kRestartText);
  check_.Restart();
  End();
  wiring_.Quit();
}

void TUpdateChecker::Fail(const std::string& why) {
  Status(QString::fromStdString(check_.Failed(why)));
  End();
}

void TUpdateChecker::End() {
  // Finish is skipped while restarting; the signature is dropped and Ended emitted in every case.
  if (check_.State() != TUpdateCheck::TState::Restarting) check_.Finish();
  signature_.clear();
  emit Ended();
}

// Only std::exception is caught; its message, or "cancelled", goes to Fail.
void TUpdateChecker::Guarded(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    // A cancelled install ends like any failure: nothing was installed.
    Fail(ErrorKind(e) == TErrorKind::Cancelled ? "cancelled" : e.what());
  }
}

void TUpdateChecker::Status(const QString& line) {
  // Without a ShowStatus function, status lines are dropped.
  if (wiring_.ShowStatus) wiring_.ShowStatus(line);
}

}  // namespace pelto::ui
