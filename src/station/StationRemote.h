#pragma once
// The remote station: the web page and JSON API (src/remote) served for this station.
// Off until a front end starts it. On every Tick it publishes the station's status and
// events, asks the frame path for a picture at most twice a second, and carries out the
// commands the page posted, on the station's thread like every other command.
//
// Recording goes through the front end's record commands when it gives them (the window's,
// so the window shows what the page started); without a front end, through commands of
// its own.
//
// Threads: the station's thread, except the picture, which the frame path hands over.

#include "common/Clock.h"
#include "processing/IDisplayTarget.h"
#include "remote/RemoteApi.h"
#include "remote/RemoteListen.h"
#include "remote/RemoteMailbox.h"
#include "remote/RemoteServer.h"
#include "remote/RemoteStatus.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace orva {

class RecordingCommandsModel;
class Station;

class StationRemote {
public:
    static constexpr Clock::Duration kPictureInterval = std::chrono::milliseconds(500);
    static constexpr Clock::Duration kDiskInterval = std::chrono::seconds(5);

    explicit StationRemote(Station& station);
    ~StationRemote();
    StationRemote(const StationRemote&) = delete;
    StationRemote& operator=(const StationRemote&) = delete;

    // Serves on `listen` with the token kept in the settings folder (made on first use).
    // False, with `error` saying why, when the token cannot be kept or the address taken.
    bool Start(const RemoteListen& listen, std::string& error);
    void Stop();
    // Serves as the settings say ("RemoteAccess": 0 off, 1 this computer only, 2 the local
    // network; "RemotePort"): starts, stops, or moves to the new address. False, with
    // `error`, when it should serve and cannot.
    bool ApplySettings(std::string& error);
    bool IsRunning() const { return server_ != nullptr && server_->IsRunning(); }
    // "http://HOST:PORT/?token=T": HOST is the address listened on, or for every address
    // this computer's first network address. Empty while stopped.
    std::string Link() const;
    const std::string& Token() const { return token_; }

    // The front end's record commands (null: the remote's own).
    void SetRecordingCommands(RecordingCommandsModel* commands) { frontEndCommands_ = commands; }

    void Tick();
    // Stops a recording of the remote's own commands and waits (a few seconds at most)
    // until its file is closed.
    void FinishRecording();
    // The status as the page gets it (for the tests and the window).
    RemoteStatus Status();

private:
    class PictureTaker final : public IDisplayTarget {
    public:
        explicit PictureTaker(RemoteMailbox& mailbox) : mailbox_(mailbox) {}
        void PrepareDisplay(const DisplayFrame& frame) override;

    private:
        RemoteMailbox& mailbox_;
        uint64_t sequence_ = 0;  // frame path's thread only
    };

    RecordingCommandsModel& Commands();
    RemoteCommandResult Carry(const RemoteCommand& command);
    std::string EventsJson() const;

    Station& station_;
    RemoteMailbox mailbox_;
    PictureTaker pictureTaker_{mailbox_};
    std::string token_;
    RemoteListen listen_;
    std::unique_ptr<RemoteApi> api_;
    std::unique_ptr<RemoteServer> server_;
    RecordingCommandsModel* frontEndCommands_ = nullptr;
    std::unique_ptr<RecordingCommandsModel> ownCommands_;
    std::optional<Clock::TimePoint> lastPicture_;
    std::optional<Clock::TimePoint> lastDisk_;
    std::optional<uint64_t> idleFreeBytes_;
    std::optional<Clock::TimePoint> recordingSince_;
};

}  // namespace orva
