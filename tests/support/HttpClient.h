#pragma once
// A small HTTP client for the tests of the station's server (libcurl, one request per
// call, no proxy, no redirects followed).

#include <string>
#include <utility>
#include <vector>

namespace orva::test {

struct HttpReply {
    long status = 0;  // 0: no answer (the error says why)
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string error;

    // The first header of that name (lower case), empty when none.
    std::string Header(const std::string& name) const;
};

class HttpClient {
public:
    static HttpReply Request(const std::string& method, const std::string& url,
                             const std::vector<std::string>& headers = {}, const std::string& body = {});
    static HttpReply Get(const std::string& url, const std::vector<std::string>& headers = {}) {
        return Request("GET", url, headers);
    }
};

}  // namespace orva::test
