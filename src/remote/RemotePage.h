#pragma once
// The remote station's one page (page/station.html, built into the program): HTML, CSS
// and a little JavaScript, nothing from outside.

#include <string>
#include <string_view>

namespace orva {

class RemotePage {
public:
    // The page as written, with its token placeholder.
    static std::string_view Html();
    // The page for a client that showed the token: the page's script sends it as the
    // X-Orva-Token header with every command.
    static std::string WithToken(std::string_view token);
    // What a browser without the token gets.
    static std::string_view NoAccessHtml();
};

}  // namespace orva
