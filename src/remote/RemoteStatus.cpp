#include "remote/RemoteStatus.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace orva {

namespace {

using OrderedJson = nlohmann::ordered_json;

template <typename T>
OrderedJson OrNull(const std::optional<T>& value) {
    return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

OrderedJson EventJson(const RemoteEvent& e) {
    return OrderedJson{{"title", e.title},
                {"utc", RemoteStatus::IsoText(e.utc)},
                {"countdownSec", e.countdownSec},
                {"raHours", OrNull(e.raHours)},
                {"decDegrees", OrNull(e.decDegrees)}};
}

}  // namespace

std::string RemoteStatus::IsoText(const UtcDateTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return text;
}

std::string RemoteStatus::Json() const {
    OrderedJson json{
        {"utc", IsoText(utc)},
        {"camera",
         {{"connected", camera.connected},
          {"model", camera.model},
          {"mode", camera.mode},
          {"modeIndex", camera.modeIndex},
          {"exposureMs", camera.exposureMs},
          {"gain", camera.gain},
          {"gainIndex", camera.gainIndex},
          {"temperatureC", OrNull(camera.temperatureC)},
          {"streaming", camera.streaming},
          {"frame", camera.frame},
          {"missedFrames", camera.missedFrames}}},
        {"gps",
         {{"fix", gps.fix},
          {"satellites", gps.satellites},
          {"lastFrameUtc", gps.lastFrameUtc ? OrderedJson(IsoText(*gps.lastFrameUtc)) : OrderedJson(nullptr)}}},
        {"recording",
         {{"state", recording.state},
          {"file", recording.file},
          {"frames", recording.frames},
          {"missed", recording.missed},
          {"durationSec", recording.durationSec}}},
        {"disk", {{"freeBytes", OrNull(disk.freeBytes)}, {"secondsLeft", OrNull(disk.secondsLeft)}, {"low", disk.low}}},
        {"nextEvent", nextEvent ? EventJson(*nextEvent) : OrderedJson(nullptr)},
        {"night", night ? OrderedJson{{"running", night->running}, {"text", night->text}} : OrderedJson(nullptr)},
    };
    // Texts from files (event titles, paths) may hold bytes that are not UTF-8.
    return json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string RemoteStatus::EventsJson(const std::vector<RemoteEvent>& events) {
    OrderedJson list = OrderedJson::array();
    for (const RemoteEvent& e : events) list.push_back(EventJson(e));
    return OrderedJson{{"events", list}}.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace orva
