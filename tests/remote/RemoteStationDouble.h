#pragma once
// The station's side of the mailbox for the remote tests: a thread that answers every
// posted command with {"ok":true,"kind":K} until it is stopped.

#include "remote/RemoteMailbox.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace orva::test {

class RemoteStationDouble {
public:
    explicit RemoteStationDouble(RemoteMailbox& mailbox) : mailbox_(mailbox) {
        thread_ = std::thread([this] {
            while (!stop_) {
                for (RemoteMailbox::Pending& p : mailbox_.TakeCommands()) {
                    ++answered;
                    p.answer.set_value(
                        {200, "{\"ok\":true,\"kind\":" + std::to_string(static_cast<int>(p.command.kind)) + "}"});
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~RemoteStationDouble() {
        stop_ = true;
        thread_.join();
    }

    std::atomic<int> answered{0};

private:
    RemoteMailbox& mailbox_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace orva::test
