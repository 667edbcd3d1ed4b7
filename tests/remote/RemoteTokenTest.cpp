#include "remote/RemoteToken.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace orva {
namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 0777;
}

TEST(RemoteToken, IsMadeOnceKeptPrivateAndReused) {
    test::TempDir dir;
    std::string error;
    const std::string token = RemoteToken::LoadOrCreate(dir.Path(), error);
    EXPECT_TRUE(RemoteToken::IsWellFormed(token)) << token << " " << error;
    const std::string file = dir.File(RemoteToken::kFileName);
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(RemoteToken::LoadOrCreate(dir.Path(), error), token);

    test::TempDir other;
    EXPECT_NE(RemoteToken::LoadOrCreate(other.Path(), error), token);
}

TEST(RemoteToken, AFileWithoutATokenIsReplacedAndAReadableOneMadePrivate) {
    test::TempDir dir;
    const std::string file = dir.File(RemoteToken::kFileName);
    std::ofstream(file) << "not a token\n";
    std::string error;
    const std::string made = RemoteToken::LoadOrCreate(dir.Path(), error);
    EXPECT_TRUE(RemoteToken::IsWellFormed(made));

    std::ofstream(file) << "0123456789abcdef0123456789abcdef\n";
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(RemoteToken::LoadOrCreate(dir.Path(), error), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(ModeOf(file), 0600u);
}

TEST(RemoteToken, AFolderThatCannotBeWrittenSaysWhy) {
    std::string error;
    EXPECT_EQ(RemoteToken::LoadOrCreate("/nonexistent-folder/x", error), "");
    EXPECT_NE(error.find("cannot write the remote access token"), std::string::npos) << error;
}

TEST(RemoteToken, OnlyTheWholeTokenMatches) {
    const std::string token = "0123456789abcdef0123456789abcdef";
    EXPECT_TRUE(RemoteToken::Matches(token, token));
    EXPECT_FALSE(RemoteToken::Matches(token, "0123456789abcdef0123456789abcdee"));
    EXPECT_FALSE(RemoteToken::Matches(token, "0123456789abcdef"));
    EXPECT_FALSE(RemoteToken::Matches(token, token + "0"));
    EXPECT_FALSE(RemoteToken::Matches(token, ""));
    EXPECT_FALSE(RemoteToken::Matches("", ""));  // no token made: nobody gets in
}

}  // namespace
}  // namespace orva
