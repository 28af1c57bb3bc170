#include "platform/SerialQueue.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>

using platform::SerialQueue;

// A job held up for good (a disk that never answers) must not hold up whoever asks about it:
// the question is answered at once, and the wait for every queue ends at its bound.
TEST(SerialQueue, AJobHeldUpIsToldAtOnceAndTheWaitForEveryQueueKeepsItsBound)
{
    std::promise<void> disk;
    const std::shared_future<void> answers = disk.get_future().share();
    SerialQueue queue("tallomar.test");
    queue.post([answers] { answers.wait(); });

    EXPECT_TRUE(queue.hasWork());
    EXPECT_FALSE(SerialQueue::allIdle());
    EXPECT_FALSE(SerialQueue::waitForAll(std::chrono::milliseconds(10)));

    disk.set_value();
    EXPECT_TRUE(SerialQueue::waitForAll(std::chrono::seconds(5)));
    EXPECT_FALSE(queue.hasWork());
}
