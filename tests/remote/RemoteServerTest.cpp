#include "remote/RemoteServer.h"

#include "RemoteStationDouble.h"
#include "remote/RemoteRequestParser.h"
#include "support/HttpClient.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace orva {
namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
const std::string kHeader = std::string("X-Orva-Token: ") + kToken;

class RemoteServerTest : public testing::Test {
protected:
    void SetUp() override {
        mailbox.Publish(R"({"camera":{"streaming":true}})", R"({"events":[]})");
        std::string error;
        ASSERT_TRUE(server.Start(RemoteListen{"127.0.0.1", 0}, error)) << error;
        ASSERT_NE(server.Port(), 0);
        base = "http://127.0.0.1:" + std::to_string(server.Port());
    }

    RemoteMailbox mailbox;
    RemoteApi api{kToken, mailbox, [] { return std::string(); }};
    RemoteServer server{api};
    std::string base;
};

TEST_F(RemoteServerTest, AnswersOverTheSocketWithTheApisStatusAndHeaders) {
    test::RemoteStationDouble station(mailbox);
    const test::HttpReply status = test::HttpClient::Get(base + "/api/status", {kHeader});
    EXPECT_EQ(status.status, 200) << status.error;
    EXPECT_EQ(status.body, R"({"camera":{"streaming":true}})");
    EXPECT_EQ(status.Header("content-type"), "application/json");
    EXPECT_EQ(status.Header("cache-control"), "no-store");
    EXPECT_EQ(test::HttpClient::Get(base + "/api/status").status, 401);

    const test::HttpReply link = test::HttpClient::Get(base + "/?token=" + kToken);
    EXPECT_EQ(link.status, 303);
    EXPECT_EQ(link.Header("location"), "/");
    EXPECT_EQ(link.Header("referrer-policy"), "no-referrer");

    const test::HttpReply start =
        test::HttpClient::Request("POST", base + "/api/record/start", {kHeader}, R"({"format":"adv"})");
    EXPECT_EQ(start.status, 200);
    EXPECT_EQ(start.body, R"({"ok":true,"kind":0})");
    EXPECT_EQ(test::HttpClient::Request("POST", base + "/api/record/start", {kHeader}, "{").status, 400);
    EXPECT_EQ(test::HttpClient::Request("GET", base + "/api/record/stop", {kHeader}).status, 405);
    EXPECT_EQ(test::HttpClient::Get(base + "/nothing", {kHeader}).status, 404);
}

TEST_F(RemoteServerTest, OversizedRequestsAreRefused) {
    test::RemoteStationDouble station(mailbox);
    const std::string big(RemoteRequestParser::kMaxBody + 1, ' ');
    EXPECT_EQ(test::HttpClient::Request("POST", base + "/api/record/start", {kHeader}, big).status, 413);
    const std::string huge(1 << 20, ' ');
    EXPECT_EQ(test::HttpClient::Request("POST", base + "/api/record/start", {kHeader}, huge).status, 413);
    // Headers beyond the connection's memory: the library refuses the request.
    const test::HttpReply longHeader = test::HttpClient::Get(
        base + "/api/status", {kHeader, "X-Filler: " + std::string(RemoteServer::kMaxHeaderBytes, 'x')});
    EXPECT_TRUE(longHeader.status == 431 || longHeader.status == 413 || longHeader.status == 0) << longHeader.status;
    EXPECT_EQ(station.answered, 0);
    // The server is still there.
    EXPECT_EQ(test::HttpClient::Get(base + "/api/status", {kHeader}).status, 200);
}

TEST_F(RemoteServerTest, ACommandWaitingForTheStationDoesNotHoldUpReads) {
    // No station answers: the command waits while reads go on.
    auto waiting = std::async(std::launch::async, [&] {
        return test::HttpClient::Request("POST", base + "/api/stream/stop", {kHeader}).status;
    });
    for (int i = 0; i < 20; ++i) EXPECT_EQ(test::HttpClient::Get(base + "/api/status", {kHeader}).status, 200);
    // The station answers at last.
    std::vector<RemoteMailbox::Pending> taken;
    while (taken.empty()) taken = mailbox.TakeCommands();
    taken[0].answer.set_value({409, R"({"error":"a recording runs; stop it first"})"});
    EXPECT_EQ(waiting.get(), 409);
}

TEST_F(RemoteServerTest, ATakenPortSaysSo) {
    RemoteServer second{api};
    std::string error;
    EXPECT_FALSE(second.Start(RemoteListen{"127.0.0.1", server.Port()}, error));
    EXPECT_EQ(error.find("cannot listen on 127.0.0.1:" + std::to_string(server.Port())), 0u) << error;
}

TEST(RemoteListen, AddressesAreParsedAndLoopbackKnown) {
    struct Case {
        const char* text;
        bool valid;
        const char* shown;
        bool loopback;
    };
    const Case cases[] = {
        {"127.0.0.1:8642", true, "127.0.0.1:8642", true},
        {"0.0.0.0:80", true, "0.0.0.0:80", false},
        {"192.168.1.20:0", true, "192.168.1.20:0", false},
        {"[::1]:8642", true, "[::1]:8642", true},
        {"[::]:8642", true, "[::]:8642", false},
        {"localhost:8642", false, "", false},
        {"127.0.0.1", false, "", false},
        {"127.0.0.1:65536", false, "", false},
        {"127.0.0.1:-1", false, "", false},
        {"::1:8642", false, "", false},
        {"", false, "", false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto listen = RemoteListen::Parse(c.text, error);
        ASSERT_EQ(listen.has_value(), c.valid) << c.text;
        if (!listen) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(listen->Text(), c.shown);
        EXPECT_EQ(listen->IsLoopback(), c.loopback) << c.text;
    }
}

}  // namespace
}  // namespace orva
