#include "remote/RemoteApi.h"

#include "common/CommandLine.h"
#include "remote/RemoteLogTail.h"
#include "remote/RemotePage.h"
#include "remote/RemoteRequestParser.h"
#include "remote/RemoteToken.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string_view>

namespace orva {

namespace {

constexpr const char* kJson = "application/json";

constexpr std::array<std::string_view, 6> kReadRoutes{"/",          "/api/status", "/api/events",
                                                      "/api/histogram", "/api/frame.jpg", "/api/log"};

bool IsReadRoute(std::string_view path) {
    for (std::string_view r : kReadRoutes) {
        if (r == path) return true;
    }
    return false;
}

RemoteResponse Json(std::string body) {
    return {200, kJson, std::move(body), {}};
}

}  // namespace

RemoteApi::RemoteApi(std::string token, RemoteMailbox& mailbox, std::function<std::string()> logPath,
                     std::chrono::milliseconds commandTimeout)
    : token_(std::move(token)), mailbox_(mailbox), logPath_(std::move(logPath)), commandTimeout_(commandTimeout) {}

RemoteResponse RemoteApi::Error(int status, const std::string& text) {
    return {status, kJson, nlohmann::json{{"error", text}}.dump(), {}};
}

bool RemoteApi::HeaderToken(const RemoteRequest& request) const {
    return RemoteToken::Matches(token_, request.tokenHeader);
}

bool RemoteApi::CookieToken(const RemoteRequest& request) const {
    const auto cookie = RemoteRequestParser::CookieValue(request.cookie, kCookieName);
    return cookie && RemoteToken::Matches(token_, *cookie);
}

RemoteResponse RemoteApi::Handle(const RemoteRequest& request) const {
    const bool read = IsReadRoute(request.path);
    const bool command = RemoteRequestParser::IsCommandRoute(request.path);
    if (!read && !command) return Error(404, "no such page");
    if (read && request.method != "GET" && request.method != "HEAD") {
        RemoteResponse r = Error(405, "use GET");
        r.headers.emplace_back("Allow", "GET");
        return r;
    }
    if (command && request.method != "POST") {
        RemoteResponse r = Error(405, "use POST");
        r.headers.emplace_back("Allow", "POST");
        return r;
    }
    if (request.path == "/") return Page(request);
    if (read) {
        if (!HeaderToken(request) && !CookieToken(request)) return Error(401, "the access token is missing or wrong");
        return Read(request);
    }
    if (!HeaderToken(request)) return Error(401, std::string("a command needs the access token in the ") + kTokenHeader + " header");
    if (request.bodyTooLarge) return Error(413, "the request body is too large");
    std::string error;
    auto parsed = RemoteRequestParser::ParseCommand(request.path, request.body, error);
    if (!parsed) return Error(400, error);
    RemoteCommandResult result = mailbox_.Post(std::move(*parsed), commandTimeout_);
    return {result.status, kJson, std::move(result.json), {}};
}

RemoteResponse RemoteApi::Page(const RemoteRequest& request) const {
    const auto query = RemoteRequestParser::ParseQuery(request.query);
    if (const auto it = query.find("token"); it != query.end()) {
        if (!RemoteToken::Matches(token_, it->second)) {
            return {401, "text/html; charset=utf-8", std::string(RemotePage::NoAccessHtml()), {}};
        }
        // The token leaves the address (history, screen) for a cookie scripts cannot read.
        RemoteResponse r{303, "text/html; charset=utf-8", "<a href=\"/\">ORVA station</a>", {}};
        r.headers.emplace_back("Location", "/");
        r.headers.emplace_back("Set-Cookie",
                               std::string(kCookieName) + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
        return r;
    }
    if (!CookieToken(request) && !HeaderToken(request)) {
        return {401, "text/html; charset=utf-8", std::string(RemotePage::NoAccessHtml()), {}};
    }
    RemoteResponse r{200, "text/html; charset=utf-8", RemotePage::WithToken(token_), {}};
    r.headers.emplace_back("Content-Security-Policy",
                           "default-src 'none'; img-src 'self'; connect-src 'self'; style-src 'unsafe-inline'; "
                           "script-src 'unsafe-inline'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    return r;
}

RemoteResponse RemoteApi::Read(const RemoteRequest& request) const {
    const auto query = RemoteRequestParser::ParseQuery(request.query);
    if (request.path == "/api/status") return Json(mailbox_.StatusJson());
    if (request.path == "/api/events") return Json(mailbox_.EventsJson());
    if (request.path == "/api/histogram") {
        const auto picture = mailbox_.Picture();
        if (!picture) return Error(503, "no picture yet");
        return Json(RemotePictureEncoder::HistogramJson(*picture));
    }
    if (request.path == "/api/frame.jpg") {
        int size = RemotePictureEncoder::kDefaultSize;
        if (const auto it = query.find("size"); it != query.end()) {
            const auto parsed = CommandLine::ParseInteger(it->second, RemotePictureEncoder::kMinSize,
                                                          RemotePictureEncoder::kMaxSize);
            if (!parsed) return Error(400, "size must be a whole number from 64 to 1920");
            size = static_cast<int>(*parsed);
        }
        std::string jpeg = mailbox_.PictureJpeg(size);
        if (jpeg.empty()) return Error(503, "no picture yet");
        return {200, "image/jpeg", std::move(jpeg), {}};
    }
    // /api/log
    std::optional<uint64_t> since;
    if (const auto it = query.find("since"); it != query.end()) {
        const auto parsed = CommandLine::ParseInteger(it->second, 0, INT64_MAX);
        if (!parsed) return Error(400, "since must be a byte offset from an earlier answer");
        since = static_cast<uint64_t>(*parsed);
    }
    return Json(RemoteLogTail::Json(RemoteLogTail::Read(logPath_ ? logPath_() : std::string(), since)));
}

}  // namespace orva
