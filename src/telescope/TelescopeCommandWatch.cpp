#include "telescope/TelescopeCommandWatch.h"

namespace orva {

TelescopeCommandWatch::TelescopeCommandWatch(TelescopeWorker& worker, TelescopeCommandKind kind, double first,
                                             double second)
    : worker_(worker), number_(worker.PostCommand(kind, 0, first, second)) {}

bool TelescopeCommandWatch::Finished() {
    if (worker_.CommandsDone() < number_) return false;
    if (passesAtDone_ == 0) passesAtDone_ = worker_.Passes();
    // The pass after the one that carried it out has polled the outcome.
    return worker_.Passes() >= passesAtDone_ + 2;
}

std::string TelescopeCommandWatch::TakeFailure() {
    const auto message = worker_.TakeMessage();
    return message ? message->text : std::string();
}

}  // namespace orva
