#include "remote/RemoteLogTail.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orva {
namespace {

using Lines = std::vector<std::string>;

TEST(RemoteLogTail, GivesTheNewLinesAfterAnOffsetAndLeavesAHalfLine) {
    test::TempDir dir;
    const std::string path = dir.File("log.txt");
    std::ofstream(path, std::ios::binary) << "one\r\ntwo\nthree";
    const auto first = RemoteLogTail::Read(path, std::nullopt);
    EXPECT_EQ(first.lines, (Lines{"one", "two"}));
    EXPECT_EQ(first.next, 9u);  // "three" is still being written

    std::ofstream(path, std::ios::binary | std::ios::app) << "\nfour\n";
    const auto second = RemoteLogTail::Read(path, first.next);
    EXPECT_EQ(second.lines, (Lines{"three", "four"}));
    EXPECT_EQ(RemoteLogTail::Read(path, second.next).lines, Lines{});
    EXPECT_EQ(RemoteLogTail::Read(path, second.next).next, second.next);

    // A new day's shorter file: its tail.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "new\n";
    EXPECT_EQ(RemoteLogTail::Read(path, second.next).lines, Lines{"new"});
    EXPECT_EQ(RemoteLogTail::Read(dir.File("missing"), 0).lines, Lines{});
}

TEST(RemoteLogTail, TheTailOfALongLogStartsAtAWholeLineAndIsCapped) {
    test::TempDir dir;
    const std::string path = dir.File("log.txt");
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 20000; ++i) out << "line " << i << "\n";
    }
    const auto tail = RemoteLogTail::Read(path, std::nullopt);
    ASSERT_FALSE(tail.lines.empty());
    EXPECT_EQ(tail.lines.back(), "line 19999");
    EXPECT_LE(tail.lines.size(), RemoteLogTail::kMaxLines);
    EXPECT_EQ(tail.lines.front().rfind("line ", 0), 0u);
    const auto fromStart = RemoteLogTail::Read(path, 0);
    EXPECT_EQ(fromStart.lines.size(), RemoteLogTail::kMaxLines);
    EXPECT_LE(fromStart.next, RemoteLogTail::kMaxBytes);  // at most a slice at a time
    EXPECT_GT(RemoteLogTail::Read(path, fromStart.next).next, fromStart.next);
}

}  // namespace
}  // namespace orva
