#include "remote/RemoteListen.h"

#include "common/CommandLine.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace orva {

namespace {

bool IsIpv6Text(const std::string& address) {
    in6_addr a{};
    return inet_pton(AF_INET6, address.c_str(), &a) == 1;
}

}  // namespace

std::optional<RemoteListen> RemoteListen::Parse(std::string_view text, std::string& error) {
    error = "the address to listen on must be ADDRESS:PORT, for example 127.0.0.1:8642";
    RemoteListen listen;
    std::string_view portText;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find("]:");
        if (close == std::string_view::npos) return std::nullopt;
        listen.address = std::string(text.substr(1, close - 1));
        portText = text.substr(close + 2);
        if (!IsIpv6Text(listen.address)) return std::nullopt;
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        listen.address = std::string(text.substr(0, colon));
        portText = text.substr(colon + 1);
        in_addr a{};
        if (inet_pton(AF_INET, listen.address.c_str(), &a) != 1) return std::nullopt;
    }
    const auto port = CommandLine::ParseInteger(portText, 0, 65535);
    if (!port) return std::nullopt;
    listen.port = static_cast<uint16_t>(*port);
    error.clear();
    return listen;
}

bool RemoteListen::IsIpv6() const { return IsIpv6Text(address); }

bool RemoteListen::SocketAddress(sockaddr_storage& out) const {
    out = {};
    if (IsIpv6()) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&out);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        return inet_pton(AF_INET6, address.c_str(), &a->sin6_addr) == 1;
    }
    auto* a = reinterpret_cast<sockaddr_in*>(&out);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    return inet_pton(AF_INET, address.c_str(), &a->sin_addr) == 1;
}

bool RemoteListen::IsLoopback() const {
    in_addr a4{};
    if (inet_pton(AF_INET, address.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6{};
    return inet_pton(AF_INET6, address.c_str(), &a6) == 1 && IN6_IS_ADDR_LOOPBACK(&a6);
}

std::string RemoteListen::Text() const {
    const std::string host = IsIpv6() ? "[" + address + "]" : address;
    return host + ":" + std::to_string(port);
}

}  // namespace orva
