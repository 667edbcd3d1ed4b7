#include "remote/RemoteApi.h"

#include "RemoteStationDouble.h"
#include "remote/RemotePage.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orva {
namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
const std::string kCookie = std::string("orva_token=") + kToken;

struct Sent {
    const char* method;
    const char* path;
    bool header;
    bool cookie;
    const char* body;
    int status;
};

class RemoteApiTest : public testing::Test {
protected:
    RemoteResponse Send(const Sent& s, const std::string& query = {}) {
        RemoteRequest r;
        r.method = s.method;
        r.path = s.path;
        r.query = query;
        if (s.header) r.tokenHeader = kToken;
        if (s.cookie) r.cookie = kCookie;
        r.body = s.body;
        return api.Handle(r);
    }

    RemoteMailbox mailbox;
    RemoteApi api{kToken, mailbox, [] { return std::string("/nonexistent/log.txt"); }, std::chrono::seconds(20)};
};

TEST_F(RemoteApiTest, EveryRouteAnswersOnlyWithTheTokenAndTheRightMethod) {
    test::RemoteStationDouble station(mailbox);
    mailbox.Publish(R"({"camera":{}})", R"({"events":[]})");
    const Sent cases[] = {
        // Reads: header or cookie.
        {"GET", "/api/status", true, false, "", 200},
        {"GET", "/api/status", false, true, "", 200},
        {"GET", "/api/status", false, false, "", 401},
        {"GET", "/api/events", true, false, "", 200},
        {"GET", "/api/events", false, false, "", 401},
        {"GET", "/api/log", true, false, "", 200},
        {"GET", "/api/frame.jpg", true, false, "", 503},  // no picture yet
        {"GET", "/api/histogram", true, false, "", 503},
        {"HEAD", "/api/status", true, false, "", 200},
        {"POST", "/api/status", true, false, "", 405},
        {"DELETE", "/api/events", true, false, "", 405},
        // Commands: the header only, POST only.
        {"POST", "/api/record/start", true, false, R"({"format":"ser"})", 200},
        {"POST", "/api/record/start", false, true, R"({"format":"ser"})", 401},
        {"POST", "/api/record/start", false, false, "", 401},
        {"GET", "/api/record/start", true, false, "", 405},
        {"PUT", "/api/record/stop", true, false, "", 405},
        {"POST", "/api/record/stop", true, false, "", 200},
        {"POST", "/api/stream/start", true, false, "", 200},
        {"POST", "/api/stream/stop", true, false, "", 200},
        {"POST", "/api/camera", true, false, R"({"exposure":20})", 200},
        {"POST", "/api/camera", true, false, R"({"exposure":20)", 400},
        {"POST", "/api/night/start", true, false, "", 200},
        {"POST", "/api/night/stop", true, false, "", 200},
        // Unknown routes, also with the token; nothing is served from disk.
        {"GET", "/api/nothing", true, false, "", 404},
        {"GET", "/index.html", true, false, "", 404},
        {"GET", "/../../etc/passwd", true, false, "", 404},
        {"GET", "/api/status/", true, false, "", 404},
    };
    for (const Sent& s : cases) {
        const RemoteResponse r = Send(s);
        EXPECT_EQ(r.status, s.status) << s.method << " " << s.path << " header " << s.header << " cookie " << s.cookie;
        if (r.status >= 400) {
            const auto json = nlohmann::json::parse(r.body, nullptr, false);
            EXPECT_TRUE(json.contains("error")) << s.path << ": " << r.body;
        }
        if (r.status == 405) {
            ASSERT_EQ(r.headers.size(), 1u);
            EXPECT_EQ(r.headers[0].first, "Allow");
        }
    }
    // Only the accepted commands reached the station.
    EXPECT_EQ(station.answered, 7);
}

TEST_F(RemoteApiTest, ACommandCarriesWhatTheStationAnswers) {
    test::RemoteStationDouble station(mailbox);
    const RemoteResponse r = Send({"POST", "/api/night/start", true, false, "", 0});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"ok\":true,\"kind\":5}");
}

TEST_F(RemoteApiTest, ACommandTheStationDoesNotTakeUpIsWithdrawn) {
    RemoteApi impatient{kToken, mailbox, [] { return std::string(); }, std::chrono::milliseconds(50)};
    RemoteRequest r;
    r.method = "POST";
    r.path = "/api/record/start";
    r.tokenHeader = kToken;
    EXPECT_EQ(impatient.Handle(r).status, 503);
    EXPECT_TRUE(mailbox.TakeCommands().empty());  // it never happens later
    mailbox.Close();
    EXPECT_EQ(impatient.Handle(r).status, 503);
}

TEST_F(RemoteApiTest, TheLinkSetsACookieAndThePageCarriesTheToken) {
    const RemoteResponse link = Send({"GET", "/", false, false, "", 0}, std::string("token=") + kToken);
    EXPECT_EQ(link.status, 303);
    std::map<std::string, std::string> headers(link.headers.begin(), link.headers.end());
    EXPECT_EQ(headers["Location"], "/");
    EXPECT_EQ(headers["Set-Cookie"], kCookie + "; Path=/; HttpOnly; SameSite=Strict");

    EXPECT_EQ(Send({"GET", "/", false, false, "", 0}, "token=0123456789abcdef0123456789abcdee").status, 401);
    const RemoteResponse none = Send({"GET", "/", false, false, "", 0});
    EXPECT_EQ(none.status, 401);
    EXPECT_EQ(none.body, RemotePage::NoAccessHtml());

    const RemoteResponse page = Send({"GET", "/", false, true, "", 0});
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find(std::string("content=\"") + kToken + "\""), std::string::npos);
    EXPECT_EQ(page.body.find("__ORVA_TOKEN__"), std::string::npos);
}

TEST_F(RemoteApiTest, ReadParametersAreChecked) {
    EXPECT_EQ(Send({"GET", "/api/frame.jpg", true, false, "", 0}, "size=abc").status, 400);
    EXPECT_EQ(Send({"GET", "/api/frame.jpg", true, false, "", 0}, "size=63").status, 400);
    EXPECT_EQ(Send({"GET", "/api/frame.jpg", true, false, "", 0}, "size=64").status, 503);
    EXPECT_EQ(Send({"GET", "/api/log", true, false, "", 0}, "since=-1").status, 400);
    EXPECT_EQ(Send({"GET", "/api/log", true, false, "", 0}, "since=12").status, 200);
}

TEST_F(RemoteApiTest, AnOversizedCommandIsRefusedBeforeItReachesTheStation) {
    RemoteRequest r;
    r.method = "POST";
    r.path = "/api/record/start";
    r.tokenHeader = kToken;
    r.bodyTooLarge = true;
    EXPECT_EQ(api.Handle(r).status, 413);
    r.tokenHeader.clear();
    EXPECT_EQ(api.Handle(r).status, 401);  // who asks comes first
    EXPECT_TRUE(mailbox.TakeCommands().empty());
}

}  // namespace
}  // namespace orva
