#include "station/StationRemote.h"

#include "common/Log.h"
#include "events/OwEventTime.h"
#include "common/Settings.h"
#include "processing/FrameProcessor.h"
#include "remote/RemoteToken.h"
#include "station/RecordingCommandsModel.h"
#include "station/Station.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <filesystem>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <thread>

namespace orva {

namespace {

// The events the page lists: from a little before now, as many as a night holds.
constexpr int64_t kEventsFromSec = -600;
constexpr std::size_t kMaxEvents = 50;

RemoteCommandResult Ok(nlohmann::json extra = nlohmann::json::object()) {
    extra["ok"] = true;
    return {200, extra.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

RemoteCommandResult Refused(int status, const std::string& text) {
    return {status, nlohmann::json{{"error", text}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

// The first address of this computer others on the network can reach.
std::string NetworkAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "127.0.0.1";
    std::string found = "127.0.0.1";
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK) != 0 ||
            (a->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        found = text;
        break;
    }
    freeifaddrs(list);
    return found;
}

RecordingFormat FormatOf(const std::string& name) {
    return name == "adv" ? RecordingFormat::Adv : name == "fits" ? RecordingFormat::FitsSequence : RecordingFormat::Ser;
}

}  // namespace

void StationRemote::PictureTaker::PrepareDisplay(const DisplayFrame& frame) {
    if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) return;
    auto picture = std::make_shared<RemotePicture>();
    picture->width = frame.width;
    picture->height = frame.height;
    picture->pixels.assign(frame.pixels, frame.pixels + static_cast<std::size_t>(frame.width) * frame.height);
    picture->sequence = ++sequence_;
    if (frame.status != nullptr) {
        picture->gpsFix = frame.status->fixState >= 3;
        picture->satellites = frame.status->satellites;
        if (frame.status->temperatureValid) picture->temperatureC = frame.status->temperature;
    }
    if (frame.overlay != nullptr && frame.overlay->Valid && frame.overlay->FromTime.year > 0) {
        const CalendarTime& t = frame.overlay->FromTime;
        picture->exposureStartUtc = UtcDateTime{t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds};
    }
    mailbox_.PublishPicture(std::move(picture));
}

StationRemote::StationRemote(Station& station) : station_(station) {}

StationRemote::~StationRemote() { Stop(); }

bool StationRemote::Start(const RemoteListen& listen, std::string& error) {
    Stop();
    // Beside the settings file: the settings folder is the user's own.
    token_ = RemoteToken::LoadOrCreate(std::filesystem::path(station_.GetSettings().FilePath()).parent_path().string(),
                                       error);
    if (token_.empty()) return false;
    mailbox_.Open();
    api_ = std::make_unique<RemoteApi>(token_, mailbox_, [] { return LogFilePath(); });
    server_ = std::make_unique<RemoteServer>(*api_);
    if (!server_->Start(listen, error)) {
        server_.reset();
        api_.reset();
        LogMessageString("E Remote access not started:", error);
        return false;
    }
    listen_ = listen;
    listen_.port = server_->Port();
    station_.displayTargets_.Set(StationDisplayTargets::Taker::Remote, &pictureTaker_);
    Tick();  // the first status is there before the first request
    LogMessageString("I Remote access on", listen_.Text());
    return true;
}

bool StationRemote::ApplySettings(std::string& error) {
    const Settings& settings = station_.GetSettings();
    if (settings.RemoteAccess != 1 && settings.RemoteAccess != 2) {
        Stop();
        return true;
    }
    RemoteListen wanted;
    // The whole network only when the user chose it in so many words.
    wanted.address = settings.RemoteAccess == 2 ? "0.0.0.0" : "127.0.0.1";
    wanted.port = static_cast<uint16_t>(std::clamp(settings.RemotePort, 1, 65535));
    if (IsRunning() && listen_.address == wanted.address && listen_.port == wanted.port) return true;
    return Start(wanted, error);
}

void StationRemote::Stop() {
    if (!server_) return;
    mailbox_.Close();
    server_->Stop();
    server_.reset();
    api_.reset();
    station_.displayTargets_.Set(StationDisplayTargets::Taker::Remote, nullptr);
    LogMessage("I Remote access stopped");
}

std::string StationRemote::Link() const {
    if (!IsRunning()) return {};
    RemoteListen shown = listen_;
    if (shown.address == "0.0.0.0" || shown.address == "::") shown.address = NetworkAddress();
    return "http://" + shown.Text() + "/?token=" + token_;
}

void StationRemote::FinishRecording() {
    if (!ownCommands_ || !ownCommands_->IsRecording()) return;
    ownCommands_->Stop();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ownCommands_->IsRecording() && std::chrono::steady_clock::now() < giveUp) {
        ownCommands_->Step();
        if (ownCommands_->IsRecording()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

RecordingCommandsModel& StationRemote::Commands() {
    if (frontEndCommands_ != nullptr) return *frontEndCommands_;
    if (!ownCommands_) ownCommands_ = std::make_unique<RecordingCommandsModel>(station_);
    return *ownCommands_;
}

void StationRemote::Tick() {
    if (!IsRunning()) return;
    if (ownCommands_ && frontEndCommands_ == nullptr) ownCommands_->Step();
    for (RemoteMailbox::Pending& p : mailbox_.TakeCommands()) p.answer.set_value(Carry(p.command));
    const Clock::TimePoint now = station_.GetClock().Now();
    if (station_.IsStreaming() && (!lastPicture_ || now - *lastPicture_ >= kPictureInterval)) {
        lastPicture_ = now;
        station_.RequestDisplayFor(StationDisplayTargets::Taker::Remote);
    }
    mailbox_.Publish(Status().Json(), EventsJson());
}

RemoteStatus StationRemote::Status() {
    RemoteStatus s;
    s.utc = UtcNow();
    const Clock::TimePoint now = station_.GetClock().Now();

    RemoteStatus::Camera& c = s.camera;
    c.connected = station_.IsConnected();
    if (c.connected) {
        c.model = station_.ActiveCameraName();
        if (const VideoResolution* mode = station_.Mode()) {
            c.mode = std::to_string(mode->Width()) + "x" + std::to_string(mode->Height());
        }
        c.gain = station_.GainText();
    }
    c.modeIndex = station_.CameraSettings().modeIndex;
    c.exposureMs = station_.CameraSettings().exposureMs;
    c.gainIndex = station_.CameraSettings().gainIndex;
    c.streaming = c.connected && station_.IsStreaming();
    c.frame = station_.CurrentFrameNumber();
    c.missedFrames = station_.MissedTotal();

    const auto picture = mailbox_.Picture();
    s.gps.fix = c.streaming && station_.FullFix();
    if (c.streaming && picture) {
        s.gps.satellites = picture->satellites;
        s.gps.lastFrameUtc = picture->exposureStartUtc;
        c.temperatureC = picture->temperatureC;
    }

    RecordingCommandsModel& commands = Commands();
    FrameProcessor& processor = station_.Processor();
    const RecordingSession* session = commands.IsRecording() ? commands.Session() : nullptr;
    if (processor.IsWriterAttached() || session != nullptr) {
        s.recording.state =
            session != nullptr && session->GetState() == RecordingSession::State::Stopping ? "stopping" : "recording";
        if (session != nullptr) s.recording.file = session->RecordingPath();
        s.recording.frames = processor.Recording().recordedFrames;
        s.recording.missed = static_cast<int64_t>(processor.MissedFrameList().size());
        if (!recordingSince_) recordingSince_ = now;
        s.recording.durationSec = std::chrono::duration<double>(now - *recordingSince_).count();
    } else {
        recordingSince_.reset();
    }

    if (commands.Disk().Active()) {
        s.disk.freeBytes = commands.Disk().FreeBytes();
        s.disk.secondsLeft = commands.Disk().SecondsLeft();
        s.disk.low = commands.Disk().GetLevel() != DiskSpaceModel::Level::Normal;
    } else {
        if (!lastDisk_ || now - *lastDisk_ >= kDiskInterval) {
            lastDisk_ = now;
            idleFreeBytes_ = DiskSpaceModel::FileSystemFreeSpace(station_.GetSettings().SerDirectory);
        }
        s.disk.freeBytes = idleFreeBytes_;
    }

    if (const OwEvent* next = station_.Events().NextEvent(); next != nullptr && next->EventTime != 0) {
        s.nextEvent = RemoteEvent{next->GetTitle(), UtcFromEventTicks(next->EventTime), next->SecondsToEvent,
                                  next->StarRaHours, next->StarDecDegrees};
    }
    NightSession& night = station_.Night();
    if (night.Running() || night.Runner() != nullptr) s.night = RemoteStatus::Night{night.Running(), night.StatusText()};
    return s;
}

std::string StationRemote::EventsJson() const {
    std::vector<RemoteEvent> events;
    for (const OwEvent* e : station_.Events().Events()) {
        if (e->EventTime == 0 || e->SecondsToEvent < kEventsFromSec) continue;
        events.push_back(
            RemoteEvent{e->GetTitle(), UtcFromEventTicks(e->EventTime), e->SecondsToEvent, e->StarRaHours, e->StarDecDegrees});
    }
    std::sort(events.begin(), events.end(),
              [](const RemoteEvent& a, const RemoteEvent& b) { return a.countdownSec < b.countdownSec; });
    if (events.size() > kMaxEvents) events.resize(kMaxEvents);
    return RemoteStatus::EventsJson(events);
}

RemoteCommandResult StationRemote::Carry(const RemoteCommand& command) {
    std::string error;
    switch (command.kind) {
    case RemoteCommand::Kind::RecordStart: {
        RecordingCommandsModel& commands = Commands();
        if (station_.Night().Running()) return Refused(409, "the night plan is running; stop it first");
        if (commands.IsRecording() || station_.Processor().IsWriterAttached()) return Refused(409, "already recording");
        if (!commands.CanStart()) return Refused(409, "the camera is not streaming");
        if (!commands.Start(FormatOf(command.format)) || commands.Session() == nullptr) {
            const std::string why = commands.Session() != nullptr ? commands.Session()->FailureMessage() : "";
            return Refused(409, why.empty() ? "the recording did not start (see the station's log)" : why);
        }
        LogMessageString("I Remote: recording started,", commands.Session()->RecordingPath());
        return Ok({{"file", commands.Session()->RecordingPath()}});
    }
    case RemoteCommand::Kind::RecordStop:
        if (!Commands().IsRecording()) return Refused(409, "no recording started here is running");
        Commands().Stop();
        LogMessage("I Remote: recording stopped");
        return Ok();
    case RemoteCommand::Kind::StreamStart:
        if (!station_.IsConnected()) return Refused(409, "no camera is connected");
        if (station_.IsStreaming()) return Ok();
        if (!station_.StartStreaming()) return Refused(409, "the stream did not start");
        LogMessage("I Remote: stream started");
        return Ok();
    case RemoteCommand::Kind::StreamStop:
        if (Commands().IsRecording() || station_.Processor().IsWriterAttached() || station_.Night().Running()) {
            return Refused(409, "a recording runs; stop it first");
        }
        station_.StopStreaming();
        LogMessage("I Remote: stream stopped");
        return Ok();
    case RemoteCommand::Kind::Camera: {
        if (station_.Processor().IsWriterAttached()) return Refused(409, "a recording runs; the camera stays as it is");
        StationCameraSettings settings = station_.CameraSettings();
        if (command.exposureMs) settings.exposureMs = *command.exposureMs;
        if (command.gainIndex) settings.gainIndex = *command.gainIndex;
        if (command.modeIndex) settings.modeIndex = *command.modeIndex;
        if (command.modeIndex && *command.modeIndex != station_.CameraSettings().modeIndex && station_.IsStreaming()) {
            return Refused(409, "the video mode changes only while the stream is stopped");
        }
        if (!station_.ChangeCameraSettings(settings, error)) {
            return Refused(error.empty() ? 409 : 400, error.empty() ? "no camera is connected" : error);
        }
        LogMessage("I Remote: camera settings changed");
        return Ok();
    }
    case RemoteCommand::Kind::NightStart:
        if (station_.Night().Running()) return Ok();
        if (Commands().IsRecording()) return Refused(409, "a recording runs; stop it first");
        if (!station_.Night().Start(station_.Night().CanPoint(), "adv", error)) return Refused(409, error);
        return Ok();
    case RemoteCommand::Kind::NightStop:
        if (!station_.Night().Running()) return Refused(409, "no night plan is running");
        station_.Night().Stop();
        return Ok();
    }
    return Refused(404, "no such command");
}

}  // namespace orva
