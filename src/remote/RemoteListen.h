#pragma once
// Where the remote station's server listens: an IP address (v4 or v6) and a port.
// "127.0.0.1:8642", "0.0.0.0:8642", "[::1]:8642"; port 0 lets the system choose.

#include <cstdint>
#include <sys/socket.h>
#include <optional>
#include <string>
#include <string_view>

namespace orva {

struct RemoteListen {
    static constexpr uint16_t kDefaultPort = 8642;

    std::string address = "127.0.0.1";
    uint16_t port = kDefaultPort;

    // None, with `error` saying why, for anything but a numeric address and a port.
    static std::optional<RemoteListen> Parse(std::string_view text, std::string& error);
    // Only this computer can reach the address.
    bool IsLoopback() const;
    bool IsIpv6() const;
    // The socket address to bind; false when `address` is not a numeric address.
    bool SocketAddress(sockaddr_storage& out) const;
    // "127.0.0.1:8642", "[::1]:8642".
    std::string Text() const;
};

}  // namespace orva
