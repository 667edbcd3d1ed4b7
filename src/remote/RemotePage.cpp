#include "remote/RemotePage.h"

namespace orva {

namespace {

constexpr std::string_view kPlaceholder = "__ORVA_TOKEN__";

}  // namespace

std::string RemotePage::WithToken(std::string_view token) {
    std::string page(Html());
    const auto at = page.find(kPlaceholder);
    if (at != std::string::npos) page.replace(at, kPlaceholder.size(), token);
    return page;
}

std::string_view RemotePage::NoAccessHtml() {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
           "content=\"width=device-width\"><title>ORVA station</title></head><body style=\"font-family:sans-serif;"
           "background:#111;color:#ddd;padding:1em\"><h1>ORVA station</h1><p>This page needs the station's access "
           "link. Open the link the station shows (in the window's Edit &gt; Settings, or printed by "
           "<code>orvacam-cli serve</code>), the one that ends in <code>?token=...</code>.</p></body></html>";
}

}  // namespace orva
