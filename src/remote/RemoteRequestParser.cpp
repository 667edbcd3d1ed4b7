#include "remote/RemoteRequestParser.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <utility>

namespace orva {

namespace {

using Json = nlohmann::json;

struct Route {
    std::string_view path;
    RemoteCommand::Kind kind;
};

constexpr std::array kRoutes{
    Route{"/api/record/start", RemoteCommand::Kind::RecordStart},
    Route{"/api/record/stop", RemoteCommand::Kind::RecordStop},
    Route{"/api/stream/start", RemoteCommand::Kind::StreamStart},
    Route{"/api/stream/stop", RemoteCommand::Kind::StreamStop},
    Route{"/api/camera", RemoteCommand::Kind::Camera},
    Route{"/api/night/start", RemoteCommand::Kind::NightStart},
    Route{"/api/night/stop", RemoteCommand::Kind::NightStop},
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A whole number in [min, max] under `name`, if the body has one; false when the value is
// there but not such a number.
bool TakeInteger(const Json& body, const char* name, int min, int max, std::optional<int>& out, std::string& error) {
    const auto it = body.find(name);
    if (it == body.end()) return true;
    if (!it->is_number_integer() || it->get<int64_t>() < min || it->get<int64_t>() > max) {
        error = std::string("\"") + name + "\" must be a whole number from " + std::to_string(min) + " to " +
                std::to_string(max);
        return false;
    }
    out = static_cast<int>(it->get<int64_t>());
    return true;
}

}  // namespace

std::map<std::string, std::string> RemoteRequestParser::ParseQuery(std::string_view query) {
    std::map<std::string, std::string> values;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        std::string name = Decode(pair.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string() : Decode(pair.substr(eq + 1));
        values.emplace(std::move(name), std::move(value));
    }
    return values;
}

std::optional<std::string> RemoteRequestParser::CookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const auto semicolon = header.find(';');
        const std::string_view pair = Trim(header.substr(0, semicolon));
        header = semicolon == std::string_view::npos ? std::string_view() : header.substr(semicolon + 1);
        const auto eq = pair.find('=');
        if (eq == std::string_view::npos || Trim(pair.substr(0, eq)) != name) continue;
        std::string_view value = Trim(pair.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

bool RemoteRequestParser::IsCommandRoute(std::string_view route) {
    for (const Route& r : kRoutes) {
        if (r.path == route) return true;
    }
    return false;
}

std::optional<RemoteCommand> RemoteRequestParser::ParseCommand(std::string_view route, std::string_view body,
                                                               std::string& error) {
    RemoteCommand command;
    bool known = false;
    for (const Route& r : kRoutes) {
        if (r.path == route) {
            command.kind = r.kind;
            known = true;
        }
    }
    if (!known) {
        error = "no such command";
        return std::nullopt;
    }
    if (body.size() > kMaxBody) {
        error = "the request body is too large";
        return std::nullopt;
    }
    Json json = Json::object();
    if (!Trim(body).empty()) {
        json = Json::parse(body.begin(), body.end(), nullptr, false);
        if (json.is_discarded() || !json.is_object()) {
            error = "the request body must be a JSON object";
            return std::nullopt;
        }
    }
    switch (command.kind) {
    case RemoteCommand::Kind::RecordStart: {
        const auto it = json.find("format");
        if (it == json.end()) {
            command.format = "ser";
        } else if (it->is_string() && (*it == "ser" || *it == "adv" || *it == "fits")) {
            command.format = it->get<std::string>();
        } else {
            error = "\"format\" must be \"ser\", \"adv\" or \"fits\"";
            return std::nullopt;
        }
        break;
    }
    case RemoteCommand::Kind::Camera: {
        if (const auto it = json.find("exposure"); it != json.end()) {
            if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 1.0 ||
                it->get<double>() > 5000.0) {
                error = "\"exposure\" must be a time in milliseconds from 1 to 5000";
                return std::nullopt;
            }
            command.exposureMs = it->get<double>();
        }
        if (!TakeInteger(json, "gain", 0, 255, command.gainIndex, error)) return std::nullopt;
        if (!TakeInteger(json, "mode", 0, 255, command.modeIndex, error)) return std::nullopt;
        if (!command.exposureMs && !command.gainIndex && !command.modeIndex) {
            error = "name at least one of \"exposure\", \"gain\" and \"mode\"";
            return std::nullopt;
        }
        break;
    }
    default:
        break;
    }
    return command;
}

}  // namespace orva
