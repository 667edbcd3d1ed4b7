#pragma once
// The remote station's routes: who may ask (the token), what may be asked (fixed routes,
// reads by GET, commands by POST with the token in a header) and the answers, from the
// mailbox the station fills. The HTTP framing is the server library's; this class sees a
// request already split into its parts, so it is tested without a socket.
//
//   GET  /?token=T        -> 303 to /, the token moved into an HttpOnly SameSite=Strict cookie
//   GET  /                -> the page (cookie or header), else 401
//   GET  /api/status | /api/events | /api/histogram | /api/frame.jpg?size=N | /api/log?since=N
//   POST /api/record/start|stop, /api/stream/start|stop, /api/camera, /api/night/start|stop
//
// A command needs the X-Orva-Token header: a cookie alone is what another site in the
// same browser could make it send. See docs/remote-api.md.
//
// Threads: Handle on any of the server's threads; the class holds no changing state.

#include "remote/RemoteMailbox.h"

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orva {

struct RemoteRequest {
    std::string method;
    std::string path;   // without the query
    std::string query;  // after '?', as sent
    std::string cookie;       // the Cookie header
    std::string tokenHeader;  // the X-Orva-Token header
    std::string body;
    bool bodyTooLarge = false;
};

struct RemoteResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class RemoteApi {
public:
    static constexpr const char* kCookieName = "orva_token";
    static constexpr const char* kTokenHeader = "X-Orva-Token";

    // `logPath` names the application log's file when asked (it changes at midnight).
    RemoteApi(std::string token, RemoteMailbox& mailbox, std::function<std::string()> logPath,
              std::chrono::milliseconds commandTimeout = std::chrono::seconds(10));

    RemoteResponse Handle(const RemoteRequest& request) const;

    // {"error":"text"} with that status.
    static RemoteResponse Error(int status, const std::string& text);

private:
    bool HeaderToken(const RemoteRequest& request) const;
    bool CookieToken(const RemoteRequest& request) const;
    RemoteResponse Page(const RemoteRequest& request) const;
    RemoteResponse Read(const RemoteRequest& request) const;

    std::string token_;
    RemoteMailbox& mailbox_;
    std::function<std::string()> logPath_;
    std::chrono::milliseconds commandTimeout_;
};

}  // namespace orva
