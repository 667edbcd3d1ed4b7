// Feeds arbitrary requests to the remote station's own parsing: the query string, the
// cookie header, the command bodies (JSON) and the routing behind them. The input is
// split at the first three 0x00 bytes into path+query, cookie, token header and body;
// the first byte picks the method.

#include "remote/RemoteApi.h"
#include "remote/RemoteRequestParser.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Takes the next part up to a 0x00 byte (or the end).
std::string Part(std::string_view& rest) {
    const auto zero = rest.find('\0');
    std::string part(rest.substr(0, zero));
    rest = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kMethods[] = {"GET", "POST", "HEAD", "PUT"};
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    orva::RemoteRequest request;
    request.method = kMethods[data[0] % 4];
    const std::string uri = Part(rest);
    const auto question = uri.find('?');
    request.path = uri.substr(0, question);
    if (question != std::string::npos) request.query = uri.substr(question + 1);
    request.cookie = Part(rest);
    request.tokenHeader = Part(rest);
    request.body = std::string(rest);
    request.bodyTooLarge = request.body.size() > orva::RemoteRequestParser::kMaxBody;

    std::string error;
    orva::RemoteRequestParser::ParseCommand(request.path, request.body, error);
    orva::RemoteRequestParser::ParseQuery(request.query);
    orva::RemoteRequestParser::CookieValue(request.cookie, "orva_token");

    // No station answers: a command is withdrawn at once.
    static orva::RemoteMailbox mailbox;
    static const orva::RemoteApi api("0123456789abcdef0123456789abcdef", mailbox, [] { return std::string(); },
                                     std::chrono::milliseconds(0));
    const orva::RemoteResponse response = api.Handle(request);
    if (response.status < 200 || response.status > 599) __builtin_trap();
    return 0;
}
