#pragma once
// Waits until the test holds the last reference to an object that a detached thread may
// still be using (the simulated camera's delivery thread lets go of the camera only when
// it ends, after the reader is gone): a clock or other object the test made and the
// thread reads must not go away before.

#include <chrono>
#include <memory>
#include <thread>

namespace orva::test {

template <class T>
bool WaitUntilLastOwner(const std::shared_ptr<T>& object, std::chrono::seconds bound = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (object.use_count() > 1) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace orva::test
