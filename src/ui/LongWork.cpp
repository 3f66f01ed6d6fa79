/*
 * Runs a function on a worker thread while a nested event loop keeps the user-interface thread
 * handling events. A label, bar and Cancel button show in the status bar only if the work outlasts
 * a short delay. The worker reports counts through TProgress into a copy guarded by lock_, and a
 * poll timer reads that copy on the user-interface thread. Cancel reaches the work through token_,
 * which points at Run's local token only while Run is in progress.
 */
#include "ui/LongWork.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>

namespace pelto::ui {

namespace {
// Short work ends before anything flickers.
constexpr int kShowAfterMs = 250;
constexpr int kPollMs = 100;
}  // namespace

TLongWork::TLongWork(QStatusBar& bar)
    : QObject(&bar),
      label_(new QLabel(&bar)),
      bar_(new QProgressBar(&bar)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), &bar)),
      poll_(new QTimer(this)) {
  label_->setAccessibleName(QStringLiteral("Progress"));
  bar_->setAccessibleName(QStringLiteral("Progress bar"));
  bar_->setMaximumWidth(200);
  bar_->setTextVisible(false);
  cancel_->setAccessibleName(QStringLiteral("Cancel the work"));
  bar.addWidget(label_, 1);
  bar.addPermanentWidget(bar_);
  bar.addPermanentWidget(cancel_);
  // Hidden until Run's show timer fires.
  label_->hide();
  bar_->hide();
  cancel_->hide();
  poll_->setInterval(kPollMs);
  connect(poll_, &QTimer::timeout, this, &TLongWork::ShowProgress);
  connect(cancel_, &QPushButton::clicked, this, &TLongWork::Cancel);
}

TLongWork::~TLongWork() = default;

void TLongWork::Cancel() {
  // Outside Run token_ is null, so this only disables the button.
  if (token_) token_->Cancel();
  cancel_->setEnabled(false);
}

void TLongWork::Run(const QString& what, const std::function<void(TProgress&)>& work) {
  TCancelToken token;
  TProgress progress(
      [this](const TProgressCounts& c) {
        std::lock_guard<std::mutex> g(lock_);
        counts_ = c;
      },
      &token);
  {
    std::lock_guard<std::mutex> g(lock_);
    // Cleared so the first poll does not show the previous run's counts.
    counts_ = TProgressCounts{};
  }
  what_ = what;
  token_ = &token;
  busy_ = true;
  cancel_->setEnabled(true);
  emit BusyChanged(true);
  emit Starting();

  std::exception_ptr error;
  QEventLoop loop;
  // The lambda holds work, progress and error by reference; they outlive it because Run waits for
  // the thread before returning.
  std::unique_ptr<QThread> thread(QThread::create([&] {
    try {
      work(progress);
    } catch (...) {
      error = std::current_exception();
    }
  }));
  // Queued, so a thread that finishes before loop.exec starts still leaves a quit for the loop.
  connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  QTimer show;
  show.setSingleShot(true);
  connect(&show, &QTimer::timeout, this, [this] {
    label_->show();
    bar_->show();
    cancel_->show();
    ShowProgress();
    poll_->start();
  });
  show.start(kShowAfterMs);
  thread->start();
  loop.exec();
  // The thread has ended before its object and the locals it used are destroyed.
  thread->wait();

  show.stop();
  poll_->stop();
  label_->hide();
  bar_->hide();
  cancel_->hide();
  // Cleared before the token goes out of scope, so a late Cancel never touches it.
  token_ = nullptr;
  busy_ = false;
  emit BusyChanged(false);
  // Raised only after the widgets and busy state are reset.
  if (error) std::rethrow_exception(error);
}

QString TLongWork::ProgressText(const QString& what, const TProgressCounts& c) {
  // A null or empty stage falls back to what.
  const QString stage = c.Stage && *c.Stage ? QString::fromUtf8(c.Stage) : what;
  QString text = stage;
  if (c.FilesTotal > 0)
    text += QStringLiteral(": %1 of %2 files").arg(c.FilesDone).arg(c.FilesTotal);
  else if (c.FilesDone > 0)
    text += QStringLiteral(": %1 files").arg(c.FilesDone);
  // For example, 3145728 bytes adds ", 3.0 MB".
  if (c.BytesDone > 0)
    text += QStringLiteral(", %1 MB").arg(static_cast<double>(c.BytesDone) / (1024.0 * 1024.0), 0,
                                          'f', 1);
  return text;
}

void TLongWork::ShowProgress() {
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
    // A 0..0 range makes the bar a busy indicator.
    bar_->setRange(0, 0);
  } else {
    bar_->setRange(0, 1000);
    // For example, 50 of 200 files gives 250 of 1000; min caps it at 1000 when done exceeds total.
    bar_->setValue(static_cast<int>(std::min<std::uint64_t>(1000, done * 1000 / total)));
  }
}

}  // namespace pelto::ui
