#pragma once
// The meeting point of the server's threads and the station's thread: the station
// publishes what the page may read (status, events, the live picture) on its tick, and
// carries out the commands the page posts at its next tick. No request ever reaches into
// the station's objects from the server's threads, and the frame path never waits on
// either side.
//
// Threads: the Publish/Take side on the station's thread (the picture from the frame
// path); the rest on the server's threads. One lock guards everything; a command's poster
// waits on its own promise, outside the lock.

#include "remote/RemoteCommand.h"
#include "remote/RemotePicture.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orva {

class RemoteMailbox {
public:
    struct Pending {
        uint64_t id = 0;
        RemoteCommand command;
        std::promise<RemoteCommandResult> answer;
    };

    // Server side.
    std::string StatusJson() const;
    std::string EventsJson() const;
    std::shared_ptr<const RemotePicture> Picture() const;
    // The picture as JPEG of at most `size` pixels, encoded once per picture and size.
    // Empty before the first picture.
    std::string PictureJpeg(int size);
    // Waits at most `timeout` for the station to carry the command out; 503 when it did
    // not answer in time (a command the station has not taken up yet is withdrawn, so it
    // never happens later behind the client's back) or the mailbox is closed.
    RemoteCommandResult Post(RemoteCommand command, std::chrono::milliseconds timeout);

    // Station side.
    void Publish(std::string statusJson, std::string eventsJson);
    void PublishPicture(std::shared_ptr<const RemotePicture> picture);
    std::vector<Pending> TakeCommands();
    // Answers every command still waiting (503) and refuses new ones; Open takes them
    // again.
    void Close();
    void Open();

private:
    mutable std::mutex mutex_;
    bool open_ = true;
    std::string status_ = "{}";
    std::string events_ = "{\"events\":[]}";
    std::shared_ptr<const RemotePicture> picture_;
    std::vector<Pending> pending_;
    uint64_t nextId_ = 1;
    // The last JPEG made, for the picture and size it was made of.
    uint64_t jpegSequence_ = 0;
    int jpegSize_ = 0;
    std::string jpeg_;
};

}  // namespace orva
