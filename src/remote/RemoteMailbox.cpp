#include "remote/RemoteMailbox.h"

#include <utility>

namespace orva {

namespace {

RemoteCommandResult NotAnswered() {
    return {503, R"({"error":"the station did not answer"})"};
}

}  // namespace

std::string RemoteMailbox::StatusJson() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::string RemoteMailbox::EventsJson() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::shared_ptr<const RemotePicture> RemoteMailbox::Picture() const {
    std::lock_guard lock(mutex_);
    return picture_;
}

std::string RemoteMailbox::PictureJpeg(int size) {
    std::shared_ptr<const RemotePicture> picture;
    {
        std::lock_guard lock(mutex_);
        if (!picture_) return {};
        if (picture_->sequence == jpegSequence_ && size == jpegSize_) return jpeg_;
        picture = picture_;
    }
    // Encoded outside the lock: the station publishes on while a picture is encoded.
    std::string jpeg = RemotePictureEncoder::Jpeg(*picture, size);
    std::lock_guard lock(mutex_);
    if (picture->sequence >= jpegSequence_) {
        jpegSequence_ = picture->sequence;
        jpegSize_ = size;
        jpeg_ = jpeg;
    }
    return jpeg;
}

RemoteCommandResult RemoteMailbox::Post(RemoteCommand command, std::chrono::milliseconds timeout) {
    std::future<RemoteCommandResult> answer;
    uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (!open_) return NotAnswered();
        id = nextId_++;
        Pending pending{id, std::move(command), {}};
        answer = pending.answer.get_future();
        pending_.push_back(std::move(pending));
    }
    if (answer.wait_for(timeout) != std::future_status::ready) {
        std::lock_guard lock(mutex_);
        if (std::erase_if(pending_, [id](const Pending& p) { return p.id == id; }) > 0) return NotAnswered();
    }
    // Taken up just before the withdrawal: its answer is near.
    if (answer.wait_for(timeout) != std::future_status::ready) return NotAnswered();
    return answer.get();
}

void RemoteMailbox::Publish(std::string statusJson, std::string eventsJson) {
    std::lock_guard lock(mutex_);
    status_ = std::move(statusJson);
    events_ = std::move(eventsJson);
}

void RemoteMailbox::PublishPicture(std::shared_ptr<const RemotePicture> picture) {
    std::lock_guard lock(mutex_);
    picture_ = std::move(picture);
}

std::vector<RemoteMailbox::Pending> RemoteMailbox::TakeCommands() {
    std::lock_guard lock(mutex_);
    return std::exchange(pending_, {});
}

void RemoteMailbox::Close() {
    std::vector<Pending> waiting;
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        waiting.swap(pending_);
    }
    for (Pending& p : waiting) p.answer.set_value(NotAnswered());
}

void RemoteMailbox::Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
}

}  // namespace orva
