// The remote page's API served by a whole station over the simulated camera: the HTTP
// client runs on threads of the test while the test's own thread ticks the station, as the
// window's timer or the command line's loop would.

#include "SimulatedStation.h"
#include "recording/SerReader.h"
#include "support/HttpClient.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <future>
#include <thread>

namespace orva {
namespace {

using test::HttpClient;
using test::HttpReply;
using Json = nlohmann::json;

class StationRemoteTest : public testing::Test {
protected:
    static constexpr StationCameraSettings kFastMode{2, 10.0, 0, 0, 0};  // 176 x 128, 10 ms

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(station().Remote().Start(RemoteListen{"127.0.0.1", 0}, error)) << error;
        const std::string link = station().Remote().Link();
        const auto query = link.find("/?token=");
        ASSERT_NE(query, std::string::npos) << link;
        base = link.substr(0, query);
        header = "X-Orva-Token: " + station().Remote().Token();
    }

    Station& station() { return *sim.station; }

    // Runs `work` on another thread while this one ticks the station; its result.
    template <typename Work>
    auto WhileTicking(Work work) {
        auto result = std::async(std::launch::async, work);
        while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) station().Tick();
        return result.get();
    }
    HttpReply Post(const std::string& route, const std::string& body = {}) {
        return WhileTicking([&] { return HttpClient::Request("POST", base + route, {header}, body); });
    }
    Json Status() {
        const HttpReply r = HttpClient::Get(base + "/api/status", {header});
        EXPECT_EQ(r.status, 200) << r.error;
        return Json::parse(r.body, nullptr, false);
    }
    // Ticks until the status satisfies `done`; false when it never does (a guard, not a
    // measure of speed).
    bool TickUntilStatus(const std::function<bool(const Json&)>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < giveUp) {
            station().Tick();
            if (done(Status())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    test::SimulatedStation sim{kFastMode};
    std::string base;
    std::string header;
};

TEST_F(StationRemoteTest, ThePageSeesTheStreamAndRecordsThroughTheApi) {
    EXPECT_EQ(Post("/api/record/start", R"({"format":"ser"})").status, 409);  // nothing streams yet
    ASSERT_TRUE(sim.ConnectAndStream());
    ASSERT_TRUE(TickUntilStatus([](const Json& s) { return s["camera"]["streaming"] == true; }));
    const Json status = Status();
    EXPECT_EQ(status["camera"]["mode"], "176x128");
    EXPECT_EQ(status["camera"]["exposureMs"], 10.0);
    EXPECT_EQ(status["recording"]["state"], "idle");

    // The live picture, once the frame path has handed one over.
    ASSERT_TRUE(TickUntilStatus([&](const Json&) { return HttpClient::Get(base + "/api/frame.jpg", {header}).status == 200; }));
    const HttpReply picture = HttpClient::Get(base + "/api/frame.jpg?size=64", {header});
    EXPECT_EQ(picture.Header("content-type"), "image/jpeg");
    ASSERT_GE(picture.body.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(picture.body[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(picture.body[1]), 0xD8);
    EXPECT_EQ(HttpClient::Get(base + "/api/histogram", {header}).status, 200);

    const HttpReply start = Post("/api/record/start", R"({"format":"ser"})");
    ASSERT_EQ(start.status, 200) << start.body;
    const std::string file = Json::parse(start.body)["file"];
    EXPECT_EQ(Post("/api/record/start", R"({"format":"ser"})").status, 409);  // already recording
    EXPECT_EQ(Post("/api/stream/stop").status, 409);                         // not under a recording
    ASSERT_TRUE(TickUntilStatus([](const Json& s) { return s["recording"]["frames"].get<int64_t>() >= 50; }));
    EXPECT_EQ(Status()["recording"]["file"], file);
    EXPECT_EQ(Status()["recording"]["state"], "recording");

    EXPECT_EQ(Post("/api/record/stop").status, 200);
    ASSERT_TRUE(TickUntilStatus([](const Json& s) { return s["recording"]["state"] == "idle"; }));
    SerReader reader;
    ASSERT_TRUE(reader.Open(file)) << reader.Error();
    EXPECT_GE(reader.FrameCount(), 50u);
}

TEST_F(StationRemoteTest, ABurstOfRequestsDuringARecordingCostsNoFrame) {
    ASSERT_TRUE(sim.ConnectAndStream());
    ASSERT_TRUE(TickUntilStatus([&](const Json&) { return HttpClient::Get(base + "/api/frame.jpg", {header}).status == 200; }));
    ASSERT_EQ(Post("/api/record/start", R"({"format":"adv"})").status, 200);
    const int64_t missedBefore = station().MissedTotal();

    // 1,000 requests from four clients: status, pictures of two sizes, events, log.
    const char* routes[] = {"/api/status", "/api/frame.jpg?size=640", "/api/frame.jpg?size=128", "/api/events",
                            "/api/log"};
    const int failures = WhileTicking([&] {
        std::vector<std::future<int>> clients;
        for (int c = 0; c < 4; ++c) {
            clients.push_back(std::async(std::launch::async, [&, c] {
                int failed = 0;
                for (int i = 0; i < 250; ++i) {
                    if (HttpClient::Get(base + routes[(i + c) % 5], {header}).status != 200) ++failed;
                }
                return failed;
            }));
        }
        int failed = 0;
        for (auto& c : clients) failed += c.get();
        return failed;
    });
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Post("/api/record/stop").status, 200);
    ASSERT_TRUE(TickUntilStatus([](const Json& s) { return s["recording"]["state"] == "idle"; }));
    EXPECT_EQ(station().MissedTotal(), missedBefore);
    EXPECT_EQ(Status()["recording"]["missed"], 0);
}

TEST_F(StationRemoteTest, CameraSettingsAreCheckedLikeThePanelsAndTheStreamObeys) {
    ASSERT_TRUE(sim.ConnectAndStream());
    EXPECT_EQ(Post("/api/camera", R"({"exposure":20})").status, 200);
    EXPECT_EQ(station().CameraSettings().exposureMs, 20.0);
    EXPECT_EQ(Post("/api/camera", R"({"mode":0})").status, 409);  // not while streaming
    EXPECT_EQ(Post("/api/camera", R"({"exposure":99999})").status, 400);
    EXPECT_EQ(Post("/api/stream/stop").status, 200);
    EXPECT_FALSE(station().IsStreaming());
    EXPECT_EQ(Post("/api/camera", R"({"gain":200})").status, 400);  // not a gain of this camera
    EXPECT_EQ(Post("/api/stream/start").status, 200);
    EXPECT_TRUE(station().IsStreaming());
    EXPECT_EQ(Post("/api/night/stop").status, 409);  // no night runs
}

TEST_F(StationRemoteTest, AStoppedServerRefusesConnectionsAndTheTokenStays) {
    const std::string token = station().Remote().Token();
    station().Remote().Stop();
    EXPECT_EQ(station().Remote().Link(), "");
    EXPECT_EQ(HttpClient::Get(base + "/api/status", {header}).status, 0);
    std::string error;
    ASSERT_TRUE(station().Remote().Start(RemoteListen{"127.0.0.1", 0}, error)) << error;
    EXPECT_EQ(station().Remote().Token(), token);
}

TEST_F(StationRemoteTest, TheSettingsTurnTheServerOnAndOffAndChooseItsAddress) {
    station().Remote().Stop();
    // A port nobody uses now.
    std::string error;
    RemoteMailbox mailbox;
    RemoteApi api{"", mailbox, {}};
    RemoteServer free{api};
    ASSERT_TRUE(free.Start(RemoteListen{"127.0.0.1", 0}, error)) << error;
    const int port = free.Port();
    free.Stop();

    Settings& settings = station().GetSettings();
    settings.RemotePort = port;
    settings.RemoteAccess = 1;
    ASSERT_TRUE(station().Remote().ApplySettings(error)) << error;
    EXPECT_EQ(station().Remote().Link(), "http://127.0.0.1:" + std::to_string(port) + "/?token=" + station().Remote().Token());
    EXPECT_EQ(HttpClient::Get("http://127.0.0.1:" + std::to_string(port) + "/api/status", {header}).status, 200);
    ASSERT_TRUE(station().Remote().ApplySettings(error));  // unchanged: still serving
    EXPECT_TRUE(station().Remote().IsRunning());
    settings.RemoteAccess = 0;
    ASSERT_TRUE(station().Remote().ApplySettings(error));
    EXPECT_FALSE(station().Remote().IsRunning());

    // A port taken by another program says so.
    ASSERT_TRUE(free.Start(RemoteListen{"127.0.0.1", static_cast<uint16_t>(port)}, error)) << error;
    settings.RemoteAccess = 1;
    EXPECT_FALSE(station().Remote().ApplySettings(error));
    EXPECT_EQ(error.find("cannot listen on 127.0.0.1:" + std::to_string(port)), 0u) << error;
}

}  // namespace
}  // namespace orva
