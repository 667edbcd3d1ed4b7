#pragma once
// Reads what a remote client sends beside the HTTP framing (which the server library
// parses): the query string, the cookie header and the JSON bodies of the commands.
//
// Pure functions over untrusted text; any thread.

#include "remote/RemoteCommand.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orva {

class RemoteRequestParser {
public:
    // Longest body a command may carry; anything longer is refused unread.
    static constexpr std::size_t kMaxBody = 4096;

    // "a=1&b=x%20y" -> {a: "1", b: "x y"}; '+' is a space; a repeated name keeps its first
    // value; a malformed escape is kept as it stands.
    static std::map<std::string, std::string> ParseQuery(std::string_view query);
    // The value of one cookie in a Cookie header, none when it is not there.
    static std::optional<std::string> CookieValue(std::string_view header, std::string_view name);
    // The command a POST route names, from its JSON body (may be empty for commands
    // without parameters). None, with `error` saying what is wrong, for an unknown route,
    // malformed JSON or a value out of range.
    static std::optional<RemoteCommand> ParseCommand(std::string_view route, std::string_view body, std::string& error);
    // Whether `route` is one of the command routes.
    static bool IsCommandRoute(std::string_view route);
};

}  // namespace orva
