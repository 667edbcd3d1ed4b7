#pragma once
// One command posted to the telescope worker, watched until its outcome is known: the
// worker has carried it out and a later pass has polled the mount afterwards (so the
// position, tracking and slewing flags the worker shows already reflect it). Lets a
// caller wait without blocking (a step-wise night) or while stepping the station (the
// command line).
//
// Threads: the thread that posts commands (the station's).

#include "telescope/TelescopeWorker.h"

#include <cstdint>
#include <string>

namespace orva {

class TelescopeCommandWatch {
public:
    // Posts the command.
    TelescopeCommandWatch(TelescopeWorker& worker, TelescopeCommandKind kind, double first = 0.0, double second = 0.0);

    // True once the outcome is known.
    bool Finished();
    // Once finished: the worker's message when the command failed, empty when it worked.
    // Takes the message off the worker's queue.
    std::string TakeFailure();

private:
    TelescopeWorker& worker_;
    uint64_t number_;
    uint64_t passesAtDone_ = 0;
};

}  // namespace orva
