#include "remote/RemoteRequestParser.h"

#include <gtest/gtest.h>

namespace orva {
namespace {

TEST(RemoteRequestParser, QueryStringsAreSplitAndDecoded) {
    const auto q = RemoteRequestParser::ParseQuery("token=ab%2Fc&size=640&x=a+b&empty=&flag&token=second&bad=%zz%4");
    EXPECT_EQ(q.at("token"), "ab/c");  // the first of a repeated name
    EXPECT_EQ(q.at("size"), "640");
    EXPECT_EQ(q.at("x"), "a b");
    EXPECT_EQ(q.at("empty"), "");
    EXPECT_EQ(q.at("flag"), "");
    EXPECT_EQ(q.at("bad"), "%zz%4");  // a malformed escape stays as sent
    EXPECT_TRUE(RemoteRequestParser::ParseQuery("").empty());
    EXPECT_TRUE(RemoteRequestParser::ParseQuery("&&&").empty());
}

TEST(RemoteRequestParser, CookieValuesAreFoundByName) {
    struct Case {
        const char* header;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"orva_token=abc", "abc"},
        {"a=1; orva_token=abc; b=2", "abc"},
        {"  orva_token = \"abc\" ", "abc"},
        {"xorva_token=abc; orva_tokenx=def", std::nullopt},
        {"orva_token", std::nullopt},
        {"", std::nullopt},
        {";;;=;", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoteRequestParser::CookieValue(c.header, "orva_token"), c.value) << c.header;
    }
}

TEST(RemoteRequestParser, CommandsAreReadFromTheirRouteAndBody) {
    struct Case {
        const char* route;
        const char* body;
        bool accepted;
        const char* error;
    };
    const Case cases[] = {
        {"/api/record/start", R"({"format":"adv"})", true, ""},
        {"/api/record/start", "", true, ""},
        {"/api/record/start", R"({"format":"avi"})", false, "\"format\" must be \"ser\", \"adv\" or \"fits\""},
        {"/api/record/start", R"({"format":1})", false, "\"format\" must be \"ser\", \"adv\" or \"fits\""},
        {"/api/record/start", R"({"format":"ser")", false, "the request body must be a JSON object"},
        {"/api/record/start", R"(["ser"])", false, "the request body must be a JSON object"},
        {"/api/record/stop", "  ", true, ""},
        {"/api/stream/start", "{}", true, ""},
        {"/api/camera", R"({"exposure":40.5,"gain":3})", true, ""},
        {"/api/camera", R"({"exposure":0.5})", false, "\"exposure\" must be a time in milliseconds from 1 to 5000"},
        {"/api/camera", R"({"exposure":"40"})", false, "\"exposure\" must be a time in milliseconds from 1 to 5000"},
        {"/api/camera", R"({"gain":2.5})", false, "\"gain\" must be a whole number from 0 to 255"},
        {"/api/camera", R"({"mode":256})", false, "\"mode\" must be a whole number from 0 to 255"},
        {"/api/camera", R"({"mode":-1})", false, "\"mode\" must be a whole number from 0 to 255"},
        {"/api/camera", "{}", false, "name at least one of \"exposure\", \"gain\" and \"mode\""},
        {"/api/night/start", "", true, ""},
        {"/api/nights/start", "", false, "no such command"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto command = RemoteRequestParser::ParseCommand(c.route, c.body, error);
        EXPECT_EQ(command.has_value(), c.accepted) << c.route << " " << c.body;
        EXPECT_EQ(error, c.error) << c.route << " " << c.body;
    }
    std::string error;
    const auto camera = RemoteRequestParser::ParseCommand("/api/camera", R"({"exposure":40.5,"gain":3})", error);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->kind, RemoteCommand::Kind::Camera);
    EXPECT_EQ(camera->exposureMs, 40.5);
    EXPECT_EQ(camera->gainIndex, 3);
    EXPECT_FALSE(camera->modeIndex);
    EXPECT_EQ(RemoteRequestParser::ParseCommand("/api/record/start", "", error)->format, "ser");
}

TEST(RemoteRequestParser, ABodyOverTheLimitIsRefusedUnread) {
    std::string error;
    const std::string body = "{\"format\":\"ser\"," + std::string(RemoteRequestParser::kMaxBody, ' ') + "}";
    EXPECT_FALSE(RemoteRequestParser::ParseCommand("/api/record/start", body, error));
    EXPECT_EQ(error, "the request body is too large");
}

}  // namespace
}  // namespace orva
