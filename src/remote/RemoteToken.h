#pragma once
// The remote station's access token: 128 random bits as 32 lower-case hex digits, made on
// first use and kept in the settings folder, readable by the user alone (mode 0600).
//
// Pure file work; any thread.

#include <string>
#include <string_view>

namespace orva {

class RemoteToken {
public:
    static constexpr const char* kFileName = "remote-token";
    static constexpr std::size_t kLength = 32;

    // The token kept in `folder`; a new one is made and stored when the file is missing or
    // does not hold a token. A kept file others could read is made private again. Empty,
    // with `error` saying why, when it can be neither read nor stored.
    static std::string LoadOrCreate(const std::string& folder, std::string& error);
    // Compares in a time that does not depend on where the texts differ.
    static bool Matches(std::string_view token, std::string_view candidate);
    static bool IsWellFormed(std::string_view token);
};

}  // namespace orva
