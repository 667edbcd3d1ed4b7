#include "remote/RemoteServer.h"

#include "common/CommandLine.h"
#include "remote/RemoteRequestParser.h"

#include <microhttpd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace orva {

namespace {

// One request as it arrives, from the raw request line to the last body byte.
struct Arrival {
    std::string uri;
    std::string body;
    bool tooLarge = false;
    bool started = false;
};

const std::string_view kHeaders[][2] = {
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"X-Frame-Options", "DENY"},
};

MHD_Result Send(MHD_Connection* connection, const RemoteResponse& r, bool head) {
    MHD_Response* response = MHD_create_response_from_buffer(head ? 0 : r.body.size(),
                                                             const_cast<char*>(r.body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return MHD_NO;
    if (!r.contentType.empty()) MHD_add_response_header(response, "Content-Type", r.contentType.c_str());
    for (const auto& h : kHeaders) MHD_add_response_header(response, h[0].data(), h[1].data());
    for (const auto& [name, value] : r.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(r.status), response);
    MHD_destroy_response(response);
    return result;
}

std::string Header(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value != nullptr ? value : "";
}

// The raw URI, before the library splits and decodes it: our own parser reads the query.
void* OnUri(void*, const char* uri, MHD_Connection*) {
    auto* arrival = new Arrival;
    arrival->uri = uri != nullptr ? uri : "";
    return arrival;
}

void OnCompleted(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
    delete static_cast<Arrival*>(*context);
    *context = nullptr;
}

MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char*, const char* method, const char*,
                     const char* uploadData, size_t* uploadSize, void** context) {
    auto* arrival = static_cast<Arrival*>(*context);
    if (arrival == nullptr) return MHD_NO;
    if (!arrival->started) {
        arrival->started = true;
        // A body announced too large is refused before it is read.
        const std::string length = Header(connection, "Content-Length");
        if (!length.empty()) {
            const auto announced = CommandLine::ParseInteger(length, 0, INT64_MAX);
            arrival->tooLarge = !announced || *announced > static_cast<int64_t>(RemoteRequestParser::kMaxBody);
        }
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        if (arrival->body.size() + *uploadSize > RemoteRequestParser::kMaxBody) {
            arrival->tooLarge = true;
        } else if (!arrival->tooLarge) {
            arrival->body.append(uploadData, *uploadSize);
        }
        *uploadSize = 0;
        return MHD_YES;
    }
    RemoteRequest request;
    request.method = method != nullptr ? method : "";
    const auto question = arrival->uri.find('?');
    request.path = arrival->uri.substr(0, question);
    if (question != std::string::npos) request.query = arrival->uri.substr(question + 1);
    request.cookie = Header(connection, "Cookie");
    request.tokenHeader = Header(connection, RemoteApi::kTokenHeader);
    request.body = std::move(arrival->body);
    request.bodyTooLarge = arrival->tooLarge;
    const auto& api = *static_cast<const RemoteApi*>(cls);
    return Send(connection, api.Handle(request), request.method == "HEAD");
}

}  // namespace

bool RemoteServer::Start(const RemoteListen& listen, std::string& error) {
    Stop();
    sockaddr_storage address{};
    if (!listen.SocketAddress(address)) {
        error = "not an IP address: " + listen.address;
        return false;
    }
    // A thread for each connection: a command waits for the station's tick, and must not
    // hold up the other connections while it does (a pool's worker would).
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL | MHD_USE_ITC;
    if (listen.IsIpv6()) flags |= MHD_USE_IPv6;
    errno = 0;
    daemon_ = MHD_start_daemon(
        flags, listen.port, nullptr, nullptr, &OnRequest, const_cast<RemoteApi*>(&api_),
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
        MHD_OPTION_CONNECTION_LIMIT, kMaxConnections,
        MHD_OPTION_CONNECTION_TIMEOUT, kConnectionTimeoutSec,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(kMaxHeaderBytes),
        MHD_OPTION_URI_LOG_CALLBACK, &OnUri, nullptr,
        MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, nullptr,
        MHD_OPTION_END);
    if (daemon_ == nullptr) {
        error = "cannot listen on " + listen.Text() + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
        return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info != nullptr ? info->port : listen.port;
    return true;
}

void RemoteServer::Stop() {
    if (daemon_ == nullptr) return;
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    port_ = 0;
}

}  // namespace orva
