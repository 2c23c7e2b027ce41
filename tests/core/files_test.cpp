#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/files.h"
#include "temp_dir.h"

using namespace ravelbox;
using ravelbox::test::slurp;
using ravelbox::test::TempDir;

namespace {

struct SplitCase {
    std::string text;
    std::vector<std::string> lines;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class SplitLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLines, FollowsTheTextLineRules) { EXPECT_EQ(splitLines(GetParam().text), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLines,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r\n", {"a"}},
                      SplitCase{"a\r\nb", {"a", "b"}}, SplitCase{"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
                      SplitCase{"\r\n", {""}}, SplitCase{"\r\n\r\n", {"", ""}}, SplitCase{"a\n\nb\n", {"a", "", "b"}},
                      SplitCase{"a\r\rb", {"a", "", "b"}}, SplitCase{"a\n\r", {"a", ""}},
                      SplitCase{std::string("ab\0cd\r\nef", 9), {"ab"}}, SplitCase{std::string("\0x", 2), {}},
                      SplitCase{"\xff\xfe caf\xc3\xa9\r\n", {"\xff\xfe caf\xc3\xa9"}}));

TEST(JoinLines, EndsEveryLineWithCrLf) {
    EXPECT_EQ(joinLines({}), "");
    EXPECT_EQ(joinLines({""}), "\r\n");
    EXPECT_EQ(joinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(NamePart, TakesWhatFollowsTheLastDelimiter) {
    EXPECT_EQ(namePart("/a/b/c.dsr"), "c.dsr");
    EXPECT_EQ(namePart("c.dsr"), "c.dsr");
    EXPECT_EQ(namePart("/a/b/"), "");
}

TEST(FilesExist, AgreesWithFileExistsForEveryKindOfPath) {
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) paths.push_back(dir.write("f" + std::to_string(i), "x"));  // enough to list the folder
    std::filesystem::create_directory(dir.path("sub"));
#ifndef _WIN32
    std::filesystem::create_symlink(paths[0], dir.path("link"));
    std::filesystem::create_symlink(dir.path("sub"), dir.path("dirlink"));
    std::filesystem::create_symlink(dir.path("gone"), dir.path("dangling"));
#endif
    paths.push_back(dir.nonRegularFile());
    for (const char* name : {"sub", "link", "dirlink", "dangling", "missing", "F0", "sub/", "f1/", "./f2"})
        paths.push_back(dir.path(name));
    paths.push_back(dir.root().string() + "//f3");
    paths.push_back(paths[4]);  // listed twice
    paths.push_back("");
    std::vector<bool> expected;
    for (const auto& path : paths) expected.push_back(fileExists(path));
    EXPECT_EQ(filesExist(paths), expected);
    EXPECT_TRUE(expected.front()) << "the fixture has no regular files";
}

TEST(MeasureFile, TellsMissingFromUnopenable) {
    TempDir dir;
    EXPECT_EQ(measureFile(dir.write("f", "12345"))->size, 5u);
    EXPECT_EQ(measureFile(dir.path("missing")), std::nullopt);
    EXPECT_EQ(measureFile(dir.root().string()), std::nullopt);  // a directory does not exist as a file
    const std::string special = dir.nonRegularFile();
    try {
        measureFile(special);  // must neither block nor count as a file
        FAIL() << special << " was measured";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + special);
    }
}

TEST(InputFile, RefusesAnythingButARegularFile) {
    TempDir dir;
    for (const std::string& path : {dir.nonRegularFile(), dir.root().string(), dir.path("missing")}) {
        try {
            InputFile in(path);
            FAIL() << path << " was opened";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
            EXPECT_FALSE(e.reason().empty());
        }
    }
}

TEST(ReplaceFile, WritesNewAndReplacesOldKeepingPermissions) {
    TempDir dir;
    const std::string path = dir.path("p.rsc");
    writeLines(path, {"a", "b"});
    EXPECT_EQ(slurp(path), "a\r\nb\r\n");
#ifndef _WIN32  // attributes on Windows: files_win32_test.cpp
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
#endif
    writeLines(path, {});
    EXPECT_EQ(slurp(path), "");
#ifndef _WIN32
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.root()), {}), 1) << "temporary file left";
}

#ifndef _WIN32  // links on Windows: files_win32_test.cpp
TEST(ReplaceFile, ReplacesTheTargetOfALinkAndKeepsTheLink) {
    TempDir dir;
    const std::string target = dir.write("real.dsc", "old");
    const std::string link = dir.path("link.dsc");
    std::filesystem::create_symlink(target, link);
    replaceFile(link, "new");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(slurp(target), "new");
}
#endif

TEST(ReplaceFile, FailureLeavesNothingBehind) {
    TempDir dir;
    const std::string path = dir.path("no-such-folder/p.rsc");
    try {
        replaceFile(path, "x");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SameFile, SeesThroughSpellingsAndLinks) {
    TempDir dir;
    const std::string a = dir.write("a", "x");
    std::filesystem::create_hard_link(a, dir.path("hard"));
    EXPECT_TRUE(sameFile(a, dir.root().string() + "/./a"));
    EXPECT_TRUE(sameFile(a, dir.path("hard")));
#ifndef _WIN32
    std::filesystem::create_symlink(a, dir.path("soft"));
    EXPECT_TRUE(sameFile(a, dir.path("soft")));
#endif
    EXPECT_FALSE(sameFile(a, dir.write("b", "x")));
    EXPECT_TRUE(sameFile(dir.path("new"), dir.root().string() + "/x/../new"));  // neither exists yet
    EXPECT_FALSE(sameFile(dir.path("new"), a));
}

TEST(StagedFile, CopiesExactlyTheMeasuredLengthAndNoMore) {
    TempDir dir;
    const std::string big(3u << 20, 'q');
    const std::string src = dir.write("src", big);
    {
        StagedFile out(dir.path("out"));
        InputFile in(src);
        std::uint64_t reported = 0;
        out.copyFrom(in, 1000, [&](std::uint64_t n) { reported += n; });
        EXPECT_EQ(reported, 1000u);
        out.commit();
    }
    EXPECT_EQ(slurp(dir.path("out")), big.substr(0, 1000));

    const std::string kept = dir.write("out2", "kept");
    {
        StagedFile out(kept);
        InputFile in(src);
        try {
            out.copyFrom(in, big.size() + 1, [](std::uint64_t) {});  // as if the file shrank after opening
            FAIL();
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Read error on file " + src);
        }
    }
    EXPECT_EQ(slurp(kept), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.root()), {}), 3) << "staged file left";
}

}  // namespace
