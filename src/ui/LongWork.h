#pragma once
// Long work (a scan, a commit, a cache rebuild) on a worker thread while
// the window stays responsive: a progress bar and a Cancel button appear in
// the status bar once the work has taken a moment. Run returns when the
// work ends, with its result or by raising what it raised; meanwhile the
// user-interface thread keeps handling events, and the window is expected
// to take no other command (it asks Busy()).
//
// Cancel asks the work to stop at its next check (TProgress); work that
// has begun writing no longer checks, so it finishes.

#include <QObject>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

#include "store/Progress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

namespace pelto::ui {

class TLongWork : public QObject {
  Q_OBJECT

 public:
  // The progress widgets go into `bar`.
  explicit TLongWork(QStatusBar& bar);
  ~TLongWork() override;

  bool Busy() const { return busy_; }
  // Asks the running work to stop.
  void Cancel();

  // Runs `work` on a worker thread; `what` names it beside the progress.
  void Run(const QString& what, const std::function<void(TProgress&)>& work);
  template <class R>
  R Run(const QString& what, const std::function<R(TProgress&)>& work) {
    std::optional<R> result;
    Run(what, [&](TProgress& p) { result.emplace(work(p)); });
    return std::move(*result);
  }

  // What the progress line shows for `counts`.
  static QString ProgressText(const QString& what, const TProgressCounts& counts);

 signals:
  // On the user-interface thread: the work is about to start (Cancel then
  // stops it before it does anything), and busy changes.
  void Starting();
  void BusyChanged(bool busy);

 private:
  void ShowProgress();

  bool busy_ = false;
  TCancelToken* token_ = nullptr;
  QString what_;
  std::mutex lock_;
  TProgressCounts counts_;  // the latest, under lock_

  QLabel* label_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  QTimer* poll_;
};

}  // namespace pelto::ui
