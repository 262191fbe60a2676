// Hand-over points and the task group that info runs its requests on.
#include "support/handoff.h"
#include "support/task_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/failure.h"

namespace qc {
namespace {

TEST(Handoff, SenderWaitsUntilTheValueIsTaken) {
  Handoff<std::string> point;
  std::atomic<bool> putReturned{false};
  std::thread sender([&] {
    point.Put("value");
    putReturned = true;
  });
  while (!point.Offered()) std::this_thread::yield();
  EXPECT_FALSE(putReturned.load());  // offered but not taken: the sender is still waiting
  EXPECT_EQ(point.Take(), "value");
  sender.join();
  EXPECT_TRUE(putReturned.load());
  EXPECT_FALSE(point.Offered());
}

TEST(Handoff, FailureIsRaisedOnTheTakingThread) {
  Handoff<int> point;
  std::thread sender([&] { point.PutFailure(CommandFailure::Failed("Error on loading client key pair.")); });
  try {
    point.Take();
    ADD_FAILURE() << "Take returned instead of raising";
  } catch (const CommandFailure& failure) {
    EXPECT_EQ(failure.message(), "Error on loading client key pair.");
  }
  sender.join();
}

TEST(Handoff, CloseReleasesWaitingAndLaterSenders) {
  Handoff<int> point;
  std::thread waiting([&] { point.Put(1); });
  while (!point.Offered()) std::this_thread::yield();
  point.Close();
  waiting.join();  // released without a taker
  point.Put(2);    // returns at once after Close
  EXPECT_FALSE(point.Offered());
  EXPECT_THROW(point.Take(), std::logic_error);
}

TEST(TaskGroup, ResultsAreTakenInTheReceiversOrderWhateverTheTasksFinishOrder) {
  Handoff<int> first, second, third;
  TaskGroup tasks;
  // The third task can only finish after the first result was taken, the first only after
  // the second task ran: completion order differs from both start and take order.
  std::atomic<bool> secondRan{false};
  std::atomic<bool> firstTaken{false};
  tasks.Start(first, [&] {
    while (!secondRan) std::this_thread::yield();
    return 1;
  });
  tasks.Start(second, [&] {
    secondRan = true;
    return 2;
  });
  tasks.Start(third, [&] {
    while (!firstTaken) std::this_thread::yield();
    return 3;
  });
  EXPECT_EQ(first.Take(), 1);
  firstTaken = true;
  EXPECT_EQ(third.Take(), 3);
  EXPECT_EQ(second.Take(), 2);
}

TEST(TaskGroup, WhatATaskRaisesIsHandedOverAsACommandFailure) {
  Handoff<int> failing, unexpected;
  TaskGroup tasks;
  tasks.Start(failing, []() -> int { throw CommandFailure::Failed("Error on loading client key pair."); });
  tasks.Start(unexpected, []() -> int { throw std::runtime_error("out of threads"); });
  for (auto [point, text] :
       {std::pair{&failing, "Error on loading client key pair."}, {&unexpected, "out of threads"}}) {
    try {
      point->Take();
      ADD_FAILURE() << "Take returned instead of raising " << text;
    } catch (const CommandFailure& failure) {
      EXPECT_EQ(failure.message(), text);
    }
  }
}

TEST(TaskGroup, UntakenTasksAreReleasedAndJoined) {
  Handoff<int> failing, untaken;
  std::atomic<bool> untakenFinished{false};
  {
    TaskGroup tasks;
    tasks.Start(failing, []() -> int { throw CommandFailure::Failed("boom"); });
    tasks.Start(untaken, [&] {
      untakenFinished = true;
      return 7;
    });
    EXPECT_THROW(failing.Take(), CommandFailure);
    // Leaving the scope without taking `untaken` must neither hang nor abandon its thread.
  }
  EXPECT_TRUE(untakenFinished.load());
}

}  // namespace
}  // namespace qc
