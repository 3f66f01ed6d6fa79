#pragma once
// A window's runner (workspace/Runner.h): long work (a scan, a commit, a
// cache rebuild, staging rows) on a worker thread while the window stays
// responsive. A progress bar and a Cancel button appear in the status bar
// once the work has taken a moment. Run returns at once; when the work has ended, its
// finish runs from the window's own event loop, under the window's guard.
// There is no event loop of its own: nothing the window does waits for the
// work, and the workspace refuses other operations meanwhile.
//
// Cancel asks the work to stop at its next check (TProgress); work that
// has begun writing no longer checks, so it finishes.

#include <QObject>
#include <QString>
#include <memory>
#include <mutex>

#include "workspace/Runner.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QThread;
class QTimer;

namespace pelto::ui {

class TGuard;

class TWindowRunner : public QObject, public IRunner {
  Q_OBJECT

 public:
  // The progress widgets go into `bar`; finishes run under `guard`.
  TWindowRunner(QStatusBar& bar, const TGuard& guard);
  // Stops what runs (Abandon).
  ~TWindowRunner() override;

  void Run(std::string what, TWork work, TFinish finish) override;

  bool Busy() const { return thread_ != nullptr; }
  // Asks the running work to stop; its finish still runs.
  void Cancel();
  // Cancels, waits for the worker to end and drops the finish: for a
  // window going away with work under way.
  void Abandon();

  // What the progress line shows for `counts`.
  static QString ProgressText(const QString& what, const TProgressCounts& counts);

 signals:
  // On the window's thread: the work is about to start (Cancel then stops
  // it before it does anything), and busy changes (after the finish ran).
  void Starting();
  void BusyChanged(bool busy);

 private:
  void Ended();
  void ShowProgress();
  void HideProgress();

  const TGuard& guard_;
  std::unique_ptr<QThread> thread_;
  std::unique_ptr<TCancelToken> token_;
  std::unique_ptr<TProgress> progress_;
  TFinish finish_;
  std::exception_ptr error_;  // set by the worker before it ends
  QString what_;
  std::mutex lock_;
  TProgressCounts counts_;  // the latest, under lock_

  QLabel* label_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  QTimer* show_;
  QTimer* poll_;
};

}  // namespace pelto::ui
