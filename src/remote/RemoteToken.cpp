#include "remote/RemoteToken.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orva {

namespace {

std::string SystemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

std::string ReadKept(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[64] = {};
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    struct stat st{};
    // The token grants control of the station: nobody else may read it.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) (void)::fchmod(fd, 0600);
    ::close(fd);
    if (n <= 0) return {};
    std::string text(buffer, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return RemoteToken::IsWellFormed(text) ? text : std::string();
}

std::string Random() {
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}

}  // namespace

std::string RemoteToken::LoadOrCreate(const std::string& folder, std::string& error) {
    const std::string path = folder + "/" + kFileName;
    if (std::string kept = ReadKept(path); !kept.empty()) return kept;
    const std::string token = Random();
    if (token.empty()) {
        error = std::string("no random numbers for the remote access token: ") + std::strerror(errno);
        return {};
    }
    // Written whole beside the file and moved over it, so a crash never leaves half a token.
    const std::string temporary = path + ".new";
    (void)::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = SystemError("cannot write the remote access token", temporary);
        return {};
    }
    const std::string line = token + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = SystemError("cannot write the remote access token", path);
        (void)::unlink(temporary.c_str());
        return {};
    }
    return token;
}

bool RemoteToken::Matches(std::string_view token, std::string_view candidate) {
    if (token.size() != kLength || candidate.size() != token.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        difference |= static_cast<unsigned char>(token[i] ^ candidate[i]);
    }
    return difference == 0;
}

bool RemoteToken::IsWellFormed(std::string_view token) {
    if (token.size() != kLength) return false;
    for (char c : token) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace orva
