#include "photometry/LightCurveCsv.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace orva {
namespace {

constexpr uint64_t kStart = 638528760000000000ULL;  // 2024-06-01 22:00:00 UTC

// What an analysis program takes from the file, by the published rules alone: the first
// line starts with '#'; lines before the first one containing "FrameNum" are headers;
// after it every line is FrameNum,[hh:mm:ss.ssss],signal[,ref1[,ref2[,ref3]]] with no
// empty field.
struct ParsedCurve {
    std::vector<std::string> headers;
    std::string columns;
    struct Row {
        double frame = 0;
        std::string time;
        std::vector<double> values;
    };
    std::vector<Row> rows;
    std::string error;
};

// "[hh:mm:ss.ssss]"
bool IsBracketedTime(const std::string& field) {
    static constexpr char kPattern[] = "[dd:dd:dd.dddd]";
    if (field.size() != sizeof(kPattern) - 1) return false;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const bool digit = field[i] >= '0' && field[i] <= '9';
        if (kPattern[i] == 'd' ? !digit : field[i] != kPattern[i]) return false;
    }
    return true;
}

ParsedCurve Parse(const std::string& text) {
    ParsedCurve parsed;
    std::istringstream in(text);
    std::string line;
    bool data = false;
    for (std::size_t n = 0; std::getline(in, line); ++n) {
        if (n == 0 && line.rfind('#', 0) != 0) parsed.error = "the first line does not start with #";
        if (!data) {
            if (line.find("FrameNum") != std::string::npos) {
                parsed.columns = line;
                data = true;
            } else {
                parsed.headers.push_back(line);
            }
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream fieldsIn(line);
        for (std::string f; std::getline(fieldsIn, f, ',');) fields.push_back(f);
        if (fields.size() < 3 || fields.size() > 6) parsed.error = "row with " + std::to_string(fields.size()) + " fields";
        ParsedCurve::Row row;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].empty()) parsed.error = "an empty field";
            if (i == 1) {
                if (!IsBracketedTime(fields[i])) parsed.error = "time " + fields[i];
                row.time = fields[i];
            } else {
                std::size_t used = 0;
                const double v = std::stod(fields[i], &used);
                if (used != fields[i].size()) parsed.error = "number " + fields[i];
                (i == 0 ? row.frame : row.values.emplace_back()) = v;
            }
        }
        parsed.rows.push_back(row);
    }
    return parsed;
}

LightCurve Curve() {
    LightCurve curve;
    curve.source = "/data/rec.ser";
    curve.radii = ApertureRadii{4.0, 7.0, 11.0};
    curve.startPositions = {{88, 64}, {40, 30}};
    const uint64_t starts[] = {kStart, kStart + 200000, 0, kStart + 600000, kStart + 500000, kStart + 1000000};
    for (std::size_t i = 0; i < 6; ++i) {
        LightCurvePoint p;
        p.index = i;
        p.startTicks = starts[i];
        p.outOfOrder = i == 4;
        p.stars.resize(2);
        p.stars[0].measurement.signal = 1000.5 + i;
        p.stars[1].measurement.signal = -3.25;
        curve.points.push_back(p);
    }
    return curve;
}

TEST(LightCurveCsv, AnAnalysisProgramReadsEveryFrameInOrderWithItsTime) {
    const ParsedCurve parsed = Parse(LightCurveCsv::Text(Curve()));
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.columns, "FrameNum,timeInfo,signal,ref1");
    ASSERT_EQ(parsed.rows.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(parsed.rows[i].frame, i + 1.0);
        ASSERT_EQ(parsed.rows[i].values.size(), 2u);
        EXPECT_DOUBLE_EQ(parsed.rows[i].values[0], 1000.5 + i);
        EXPECT_DOUBLE_EQ(parsed.rows[i].values[1], -3.25);
    }
    EXPECT_EQ(parsed.rows[0].time, "[22:00:00.0000]");
    EXPECT_EQ(parsed.rows[1].time, "[22:00:00.0200]");
    EXPECT_EQ(parsed.rows[2].time, "[00:00:00.0000]");  // kept, with the time it carries
    EXPECT_EQ(parsed.rows[5].time, "[22:00:00.1000]");
    const auto has = [&](const std::string& header) {
        return std::find(parsed.headers.begin(), parsed.headers.end(), header) != parsed.headers.end();
    };
    EXPECT_TRUE(has("# source: /data/rec.ser"));
    EXPECT_TRUE(has("# date: 2024-06-01"));
    EXPECT_TRUE(has("# apertures: radius 4.0 px, background annulus 7.0-11.0 px; target at 88.0,64.0; ref1 at 40.0,30.0"));
    EXPECT_TRUE(has("# frames without a valid time stamp: 3"));
    EXPECT_TRUE(has("# frames whose time stamp is not after the frame before: 5"));
}

TEST(LightCurveCsv, WritingReplacesTheFileWholeAndAFailureSaysWhere) {
    test::TempDir dir;
    const std::string path = dir.File("curve.csv");
    std::ofstream(path) << "old";
    std::string error;
    ASSERT_TRUE(LightCurveCsv::Write(Curve(), path, error)) << error;
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, LightCurveCsv::Text(Curve()));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    EXPECT_FALSE(LightCurveCsv::Write(Curve(), dir.File("no-folder/curve.csv"), error));
    EXPECT_NE(error.find("no-folder/curve.csv: cannot be written"), std::string::npos) << error;
}

}  // namespace
}  // namespace orva
