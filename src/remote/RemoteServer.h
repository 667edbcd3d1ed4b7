#pragma once
// The remote station's HTTP server: libmicrohttpd listening on one address, a thread of
// its own for each connection (at most kMaxConnections), so a command waiting for the
// station's tick holds up no other request; requests capped in size and time, each handed
// whole to RemoteApi.
//
// Threads: Start and Stop on the station's thread; the requests on the server's threads.

#include "remote/RemoteApi.h"
#include "remote/RemoteListen.h"

#include <cstdint>
#include <string>

struct MHD_Daemon;

namespace orva {

class RemoteServer {
public:
    static constexpr unsigned kMaxConnections = 64;
    static constexpr unsigned kConnectionTimeoutSec = 15;
    // Request line and headers together; a longer request is refused by the library.
    static constexpr std::size_t kMaxHeaderBytes = 16384;

    explicit RemoteServer(const RemoteApi& api) : api_(api) {}
    ~RemoteServer() { Stop(); }
    RemoteServer(const RemoteServer&) = delete;
    RemoteServer& operator=(const RemoteServer&) = delete;

    // False, with `error` saying why (the port in use, an address not on this computer).
    bool Start(const RemoteListen& listen, std::string& error);
    // Waits for the requests under way.
    void Stop();
    bool IsRunning() const { return daemon_ != nullptr; }
    // The port listened on (the system's choice for port 0).
    uint16_t Port() const { return port_; }

private:
    const RemoteApi& api_;
    MHD_Daemon* daemon_ = nullptr;
    uint16_t port_ = 0;
};

}  // namespace orva
