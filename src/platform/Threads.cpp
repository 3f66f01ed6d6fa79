#include "Threads.h"

#include <pthread.h>
#include <sched.h>

#include <system_error>
#include <utility>

namespace pelto::platform {

struct WorkerThread::Handle {
  pthread_t Id{};
};

namespace {

struct Start {
  std::function<void()> Body;
  cpu_set_t Allowed{};  // the maker's cores, given back once started
  bool Narrowed = false;
};

void* Run(void* arg) noexcept {
  const std::unique_ptr<Start> start(static_cast<Start*>(arg));
  // Widening the set moves nothing: the thread stays where it started.
  if (start->Narrowed) sched_setaffinity(0, sizeof start->Allowed, &start->Allowed);
  start->Body();
  return nullptr;
}

}  // namespace

WorkerThread::WorkerThread(std::function<void()> body) : handle_(std::make_unique<Handle>()) {
  auto start = std::make_unique<Start>();
  start->Body = std::move(body);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // The cores this process may use but the one this thread runs on; none
  // when it may use one core alone (or more than a set can name).
  if (sched_getaffinity(0, sizeof start->Allowed, &start->Allowed) == 0) {
    cpu_set_t elsewhere = start->Allowed;
    const int here = sched_getcpu();
    if (here >= 0 && here < CPU_SETSIZE) CPU_CLR(here, &elsewhere);
    start->Narrowed = CPU_COUNT(&elsewhere) > 0 &&
                      pthread_attr_setaffinity_np(&attr, sizeof elsewhere, &elsewhere) == 0;
  }
  const int failed = pthread_create(&handle_->Id, &attr, &Run, start.get());
  pthread_attr_destroy(&attr);
  if (failed) throw std::system_error(failed, std::generic_category(), "Cannot start a thread");
  (void)start.release();  // Run owns it now
}

WorkerThread::WorkerThread(WorkerThread&& other) noexcept = default;

WorkerThread::~WorkerThread() {
  Join();
}

void WorkerThread::Join() {
  if (!handle_) return;
  pthread_join(handle_->Id, nullptr);
  handle_.reset();
}

}  // namespace pelto::platform
