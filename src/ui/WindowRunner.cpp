/*
 * Runs one piece of work at a time on a QThread and reports it in the status bar. Run makes a
 * cancel token and a TProgress whose callback copies counts into counts_ under lock_. The worker
 * keeps any exception in error_. When the thread finishes, a queued connection calls Ended on this
 * object's thread, which joins the thread, hides the widgets and runs the finish under the guard.
 * Two timers share the display: show_ fires once after 250 ms to reveal the widgets, then poll_
 * redraws them every 100 ms from the latest counts.
 */
#include "ui/WindowRunner.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "platform/Errors.h"
#include "ui/Guard.h"

namespace pelto::ui {

namespace {
// Short work ends before anything flickers.
constexpr int kShowAfterMs = 250;
constexpr int kPollMs = 100;
}  // namespace

TWindowRunner::TWindowRunner(QStatusBar& bar, const TGuard& guard)
    : QObject(nullptr),
      guard_(guard),
      label_(new QLabel(&bar)),
      bar_(new QProgressBar(&bar)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), &bar)),
      show_(new QTimer(this)),
      poll_(new QTimer(this)) {
  label_->setAccessibleName(QStringLiteral("Progress"));
  bar_->setAccessibleName(QStringLiteral("Progress bar"));
  bar_->setMaximumWidth(200);
  bar_->setTextVisible(false);
  cancel_->setAccessibleName(QStringLiteral("Cancel the work"));
  bar.addWidget(label_, 1);
  bar.addPermanentWidget(bar_);
  bar.addPermanentWidget(cancel_);
  // The widgets stay hidden until show_ fires, so work that ends within 250 ms never shows them.
  HideProgress();
  show_->setSingleShot(true);
  show_->setInterval(kShowAfterMs);
  connect(show_, &QTimer::timeout, this, [this] {
    label_->show();
    bar_->show();
    cancel_->show();
    // Drawn at once so the first frame shows current counts instead of waiting a full poll
    // interval.
    ShowProgress();
    poll_->start();
  });
  poll_->setInterval(kPollMs);
  connect(poll_, &QTimer::timeout, this, &TWindowRunner::ShowProgress);
  connect(cancel_, &QPushButton::clicked, this, &TWindowRunner::Cancel);
}

TWindowRunner::~TWindowRunner() {
  Abandon();
}

void TWindowRunner::Cancel() {
  if (token_) token_->Cancel();
  // The button stays disabled until the next Run enables it again.
  cancel_->setEnabled(false);
}

void TWindowRunner::Abandon() {
  if (!thread_) return;
  token_->Cancel();
  // Blocks until the work sees the cancel or ends; with thread_ reset and finish_ dropped, a
  // finished signal still queued finds no thread in Ended and returns.
  thread_->wait();
  thread_.reset();
  finish_ = nullptr;
}

void TWindowRunner::Run(std::string what, TWork work, TFinish finish) {
  // One work at a time: the refusal reaches the caller's finish before Run returns.
  if (thread_) {
    finish(std::make_exception_ptr(ERefused(kRunnerBusy)));
    return;
  }
  token_ = std::make_unique<TCancelToken>();
  progress_ = std::make_unique<TProgress>(
      [this](const TProgressCounts& c) {
        std::lock_guard<std::mutex> g(lock_);
        counts_ = c;
      },
      token_.get());
  {
    std::lock_guard<std::mutex> g(lock_);
    // Cleared so a new run never shows the previous run's counts.
    counts_ = TProgressCounts{};
  }
  finish_ = std::move(finish);
  error_ = nullptr;
  what_ = QString::fromStdString(what);
  thread_.reset(QThread::create([this, work = std::move(work)] {
    try {
      work(*progress_);
    } catch (...) {
      // Kept instead of escaping the thread; Ended hands it to the finish.
      error_ = std::current_exception();
    }
  }));
  // The end is taken in on this object's thread, from its event loop.
  connect(thread_.get(), &QThread::finished, this, &TWindowRunner::Ended, Qt::QueuedConnection);
  cancel_->setEnabled(true);
  emit BusyChanged(true);
  emit Starting();
  show_->start();
  thread_->start();
}

void TWindowRunner::Ended() {
  // A signal arriving after Abandon, or for a thread that is still running, is ignored.
  if (!thread_ || !thread_->isFinished()) return;
  thread_->wait();
  thread_.reset();
  HideProgress();
  // Everything is taken out and reset before the finish runs, so the finish may call Run again
  // without being refused as busy.
  TFinish finish = std::move(finish_);
  finish_ = nullptr;
  const std::exception_ptr error = std::exchange(error_, nullptr);
  progress_.reset();
  token_.reset();
  if (finish) guard_.Run([&] { finish(error); });
  // The finish may have started other work.
  if (!thread_) emit BusyChanged(false);
}

void TWindowRunner::HideProgress() {
  show_->stop();
  poll_->stop();
  label_->hide();
  bar_->hide();
  cancel_->hide();
}

QString TWindowRunner::ProgressText(const QString& what, const TProgressCounts& c) {
  // For example stage "Scanning", 3 of 10 files and 1572864 bytes give "Scanning: 3 of 10 files,
  // 1.5 MB"; a null or empty stage falls back to `what`.
  const QString stage = c.Stage && *c.Stage ? QString::fromUtf8(c.Stage) : what;
  QString text = stage;
  if (c.FilesTotal > 0)
    text += QStringLiteral(": %1 of %2 files").arg(c.FilesDone).arg(c.FilesTotal);
  else if (c.FilesDone > 0)
    text += QStringLiteral(": %1 files").arg(c.FilesDone);
  if (c.BytesDone > 0)
    text += QStringLiteral(", %1 MB").arg(static_cast<double>(c.BytesDone) / (1024.0 * 1024.0), 0,
                                          'f', 1);
  return text;
}

void TWindowRunner::ShowProgress() {
  TProgressCounts c;
  {
    std::lock_guard<std::mutex> g(lock_);
    c = counts_;
  }
  label_->setText(ProgressText(what_, c));
  // Bytes measure the work best when their total is known, else files;
  // without either the bar just shows that work goes on.
  const std::uint64_t total = c.BytesTotal ? c.BytesTotal : c.FilesTotal;
  const std::uint64_t done = c.BytesTotal ? c.BytesDone : c.FilesDone;
  if (total == 0) {
    bar_->setRange(0, 0);
  } else {
    bar_->setRange(0, 1000);
    // The product is taken in 64 bits and clamped, so a done count above its total shows a full
    // bar.
    bar_->setValue(static_cast<int>(std::min<std::uint64_t>(1000, done * 1000 / total)));
  }
}

}  // namespace pelto::ui
