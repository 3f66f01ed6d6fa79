#pragma once
// Threads of work that start at once.

#include <functional>
#include <memory>

namespace pelto::platform {

// A thread running `body`, joined when the object goes (or by Join). It is
// started on another core than the thread that makes it, where the process
// may use one, and may then run anywhere: the scheduler otherwise queues a
// new thread behind its maker on the maker's core, and work handed to it
// waits for as long as the maker keeps that core busy (up to milliseconds,
// while the other core idles). Like std::thread, an exception that leaves
// `body` ends the program: bodies catch what they raise.
class WorkerThread {
 public:
  explicit WorkerThread(std::function<void()> body);
  WorkerThread(WorkerThread&& other) noexcept;
  WorkerThread& operator=(WorkerThread&&) = delete;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread();

  // Waits for the body to return. Once only; the destructor then does
  // nothing.
  void Join();

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

}  // namespace pelto::platform
