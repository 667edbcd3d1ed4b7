#pragma once
// The application log's newest lines for GET /api/log: whole lines after a byte offset
// of the log file, and the offset to ask from next time.
//
// Reads the file only; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orva {

class RemoteLogTail {
public:
    static constexpr std::size_t kMaxLines = 200;
    // Without an offset, the lines of the file's last kTailBytes.
    static constexpr uint64_t kTailBytes = 8192;
    static constexpr uint64_t kMaxBytes = 65536;

    struct Lines {
        std::vector<std::string> lines;
        uint64_t next = 0;
    };
    // An offset beyond the file's end (a new day's file) reads the new file's tail. A line
    // still being written is left for the next call.
    static Lines Read(const std::string& path, std::optional<uint64_t> since);
    // {"lines":[...],"next":N}
    static std::string Json(const Lines& lines);
};

}  // namespace orva
