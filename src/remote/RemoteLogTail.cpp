#include "remote/RemoteLogTail.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace orva {

RemoteLogTail::Lines RemoteLogTail::Read(const std::string& path, std::optional<uint64_t> since) {
    Lines out;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return out;
    const auto end = static_cast<uint64_t>(std::max<std::streamoff>(0, file.tellg()));
    bool skipPartial = false;
    uint64_t start = 0;
    if (since && *since <= end) {
        start = *since;
    } else {
        start = end > kTailBytes ? end - kTailBytes : 0;
        skipPartial = start > 0;  // the tail starts inside a line
    }
    const uint64_t length = std::min(end - start, kMaxBytes);
    std::string bytes(length, '\0');
    file.seekg(static_cast<std::streamoff>(start));
    file.read(bytes.data(), static_cast<std::streamsize>(length));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, file.gcount())));

    std::size_t pos = 0;
    if (skipPartial) {
        const auto newline = bytes.find('\n');
        pos = newline == std::string::npos ? bytes.size() : newline + 1;
    }
    std::size_t consumed = pos;
    while (pos < bytes.size()) {
        const auto newline = bytes.find('\n', pos);
        if (newline == std::string::npos) break;
        std::string line = bytes.substr(pos, newline - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.lines.push_back(std::move(line));
        pos = newline + 1;
        consumed = pos;
    }
    if (out.lines.size() > kMaxLines) out.lines.erase(out.lines.begin(), out.lines.end() - kMaxLines);
    out.next = start + consumed;
    return out;
}

std::string RemoteLogTail::Json(const Lines& lines) {
    return nlohmann::ordered_json{{"lines", lines.lines}, {"next", lines.next}}.dump(
        -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace orva
