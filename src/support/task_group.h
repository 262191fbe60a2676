// Tasks on their own threads, each handing its outcome over through a Handoff. What a task
// raises is handed over as a command failure (memory that ran out as OutOfMemory, another
// exception by its message), never raised on the task's thread.
// On leaving, the group closes its hand-over points, so tasks whose results will not be taken
// stop waiting, and joins every task.
#pragma once

#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "support/handoff.h"
#include "support/failure.h"

namespace qc {

class TaskGroup {
 public:
  TaskGroup() = default;
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  ~TaskGroup() {
    for (auto& close : closers_) close();
    for (auto& thread : threads_) thread.join();
  }

  // Runs `task` on a new thread and hands its result (or what it raised) to `point`, which
  // must outlive the group.
  template <class T, class Fn>
  void Start(Handoff<T>& point, Fn task) {
    closers_.push_back([&point] { point.Close(); });
    threads_.emplace_back([&point, task = std::move(task)]() mutable {
      std::optional<CommandFailure> failure;
      // Made ahead: when memory has run out, handing the failure over takes none.
      CommandFailure outOfMemory = CommandFailure::OutOfMemory();
      try {
        point.Put(task());
        return;
      } catch (const CommandFailure& raised) {
        failure = raised;
      } catch (const std::bad_alloc&) {
        failure = std::move(outOfMemory);
      } catch (const std::exception& raised) {
        failure = CommandFailure::Message(raised.what());
      } catch (...) {
        failure = CommandFailure::Message("unknown failure");
      }
      point.PutFailure(std::move(*failure));
    });
  }

 private:
  std::vector<std::function<void()>> closers_;
  std::vector<std::thread> threads_;
};

}  // namespace qc
