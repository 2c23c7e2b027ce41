#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#ifdef __linux__
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "platform/files.h"
#include "platform/folders.h"
#include "temp_dir.h"

using namespace ravelbox;
using ravelbox::test::slurp;
using ravelbox::test::TempDir;
const std::string kSeparatorText(1, ravelbox::test::kSeparator);

namespace {

struct SplitCase {
    std::string text;
    std::vector<std::string> lines;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

// Every line of reader, each put together from its pieces.
std::vector<std::string> wholeLines(FileLineReader& reader) {
    std::vector<std::string> lines;
    while (const auto line = reader.next()) {
        std::string& whole = lines.emplace_back(*line);
        while (const auto piece = reader.more()) whole += *piece;
    }
    return lines;
}

class SplitLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLines, FollowsTheTextLineRules) { EXPECT_EQ(splitLines(GetParam().text), GetParam().lines); }

// Small blocks put every break, a CR LF too, across the end of a block, and
// cut lines longer than a block into pieces.
TEST_P(SplitLines, FromAFileBlockByBlockAndAgainAfterRewind) {
    TempDir dir;
    const std::string path = dir.write("lines.txt", GetParam().text);
    for (const std::size_t block : {1, 2, 3, 5, 1 << 20}) {
        FileLineReader reader(path, block);
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(wholeLines(reader), GetParam().lines) << "block " << block << ", pass " << pass;
            reader.rewind();
        }
    }
}

// A line longer than a block comes in pieces of at most two blocks, so that
// the buffer never grows with the line; next() skips what more() was not
// asked for.
TEST(FileLineReader, GivesALongLineInPiecesAndSkipsWhatIsNotTaken) {
    TempDir dir;
    const std::string longLine(100, 'x');
    const std::string path = dir.write("s.txt", longLine + "\r\nshort\n" + longLine + "\r" + longLine);
    FileLineReader reader(path, 8);
    ASSERT_EQ(reader.next(), std::string_view(longLine).substr(0, 8));
    EXPECT_TRUE(reader.cut());
    std::string rest;
    while (const auto piece = reader.more()) {
        EXPECT_LE(piece->size(), 16u);
        rest += *piece;
    }
    EXPECT_EQ(rest, longLine.substr(8));
    EXPECT_EQ(reader.next(), "short");
    EXPECT_FALSE(reader.cut());
    EXPECT_FALSE(reader.more());
    ASSERT_TRUE(reader.next());  // the second long line, left unread
    EXPECT_EQ(wholeLines(reader), std::vector<std::string>{longLine});
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitLines,
                         ::testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r\n", {"a"}},
                                           SplitCase{"a\r\nb", {"a", "b"}},
                                           SplitCase{"a\nb\rc\r\nd", {"a", "b", "c", "d"}}, SplitCase{"\r\n", {""}},
                                           SplitCase{"\r\n\r\n", {"", ""}}, SplitCase{"a\n\nb\n", {"a", "", "b"}},
                                           SplitCase{"a\r\rb", {"a", "", "b"}}, SplitCase{"a\n\r", {"a", ""}},
                                           SplitCase{std::string("ab\0cd\r\nef", 9), {"ab"}},
                                           SplitCase{std::string("\0x", 2), {}},
                                           SplitCase{"\xff\xfe caf\xc3\xa9\r\n", {"\xff\xfe caf\xc3\xa9"}},
                                           SplitCase{"long line\r\r\n\n", {"long line", "", ""}}));

TEST(FileLineReader, SkipsAPrefixOnlyWhereTheTextStartsWithIt) {
    TempDir dir;
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        std::string text;
        bool skipped;
        std::vector<std::string> lines;
    };
    for (const auto& [text, skipped, lines] :
         {Case{mark + "a\r\nb", true, {"a", "b"}}, Case{mark, true, {}}, Case{mark + "\r\n", true, {""}},
          Case{"\xEF\xBB", false, {"\xEF\xBB"}}, Case{"a" + mark, false, {"a" + mark}}}) {
        FileLineReader reader(dir.write("s.txt", text), 2);
        EXPECT_EQ(reader.skip(mark), skipped) << ::testing::PrintToString(text);
        EXPECT_EQ(wholeLines(reader), lines) << ::testing::PrintToString(text);
    }
}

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

TEST(IsRelativePath, OnlyAPathTakenFromAWorkingFolderIs) {
    for (const char* relative : {"a", "a/b", "./a", "../a"}) EXPECT_TRUE(isRelativePath(relative)) << relative;
    for (const char* rooted : {"", "/a", "/"}) EXPECT_FALSE(isRelativePath(rooted)) << rooted;
#ifdef _WIN32
    // A drive or a leading delimiter: the system resolves those itself.
    for (const char* rooted : {"C:\\a", "C:a", "\\a", "\\\\server\\share\\a"})
        EXPECT_FALSE(isRelativePath(rooted)) << rooted;
    EXPECT_TRUE(isRelativePath("a\\b"));
#endif
}

TEST(ProgramFolder, IsTheFullPathOfTheFolderHoldingTheRunningProgram) {
    const std::string folder = programFolder();
    EXPECT_FALSE(isRelativePath(folder)) << folder;
    EXPECT_EQ(namePart(folder), "") << folder << " does not end with its delimiter";
    EXPECT_TRUE(fileExists(folder + RAVELBOX_TEST_PROGRAM)) << folder;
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

TEST(MeasureFiles, AgreesWithMeasureFileInOrderAndStopsAtTheFirstFailure) {
    TempDir dir;
    const std::string special = dir.nonRegularFile();
    // Long enough to be shared among threads; two that fail, far apart.
    std::vector<std::string> files;
    for (std::size_t size = 0; size < 50; ++size)
        files.push_back(dir.write("f" + std::to_string(size), std::string(size, 'x')));
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < 1200; ++i)
        paths.push_back(i % 3 == 0 ? dir.path("missing" + std::to_string(i)) : files[i % files.size()]);
    const auto statusesOf = [&](std::size_t count) {
        std::vector<std::optional<FileStatus>> statuses;
        for (std::size_t i = 0; i < count; ++i) statuses.push_back(measureFile(paths[i]));
        return statuses;
    };
    const auto sizes = [](const std::vector<std::optional<FileStatus>>& statuses) {
        std::vector<std::int64_t> out;
        for (const auto& s : statuses) out.push_back(s ? static_cast<std::int64_t>(s->size) : -1);
        return out;
    };

    const MeasuredFiles all = measureFiles(paths);
    EXPECT_FALSE(all.failure);
    EXPECT_EQ(sizes(all.statuses), sizes(statusesOf(paths.size())));

    paths[1100] = paths[700] = special;
    const MeasuredFiles cut = measureFiles(paths);
    EXPECT_EQ(sizes(cut.statuses), sizes(statusesOf(700)));
    ASSERT_TRUE(cut.failure);
    try {
        std::rethrow_exception(cut.failure);
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + special);
    }
}

TEST(MeasureFiles, WhatItKeepsOpenReadsAsMeasuredAndCatchesAChange) {
    TempDir dir;
    std::vector<std::string> paths;
    for (std::size_t size : {0, 1, 4096, 70000})
        paths.push_back(dir.write("f" + std::to_string(size), std::string(size, 'x')));
    paths.push_back(dir.path("missing"));
    MeasuredFiles measured = measureFiles(paths, true);
    ASSERT_FALSE(measured.failure);
    ASSERT_EQ(measured.opened.size(), paths.size());
    EXPECT_FALSE(measured.opened.back()) << "a missing file was kept open";
    for (std::size_t i = 0; i + 1 < paths.size(); ++i) {
        const std::size_t size = static_cast<std::size_t>(measured.statuses[i]->size);
#ifdef _WIN32
        ASSERT_TRUE(measured.opened[i]) << "measuring on Windows opens the file once, for the read too";
#endif
        if (!measured.opened[i]) continue;  // measured without opening it: read by its path
        std::string bytes(size, '\0');
        EXPECT_TRUE(readMeasured(*measured.opened[i], bytes.data(), size)) << paths[i];
        EXPECT_EQ(bytes, slurp(paths[i]));
    }
    // A kept file read at another length than it has tells so, as a changed file does.
    measured = measureFiles(paths, true);
    if (measured.opened[2]) {
        std::string bytes(100, '\0');
        EXPECT_FALSE(readMeasured(*measured.opened[2], bytes.data(), bytes.size()));
    }
    // Without keepOpen nothing stays open.
    EXPECT_TRUE(measureFiles(paths).opened.empty());
}

// Many small files read as readMeasured reads each: with io_uring where the
// system allows it, and without (as where it is refused).
class MeasuredReaderTest : public ::testing::TestWithParam<bool> {
public:
    TempDir dir;
    // Reads each path at the size given, as one batch.
    std::vector<MeasuredRead> readAll(const std::vector<std::string>& paths, const std::vector<std::size_t>& sizes,
                                      std::vector<std::string>& buffers) {
        MeasuredReader reader(GetParam());
        buffers.assign(paths.size(), {});
        std::vector<MeasuredRead> files;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            buffers[i].assign(sizes[i], '\0');
            files.push_back({&paths[i], buffers[i].data(), sizes[i]});
        }
        reader.read(files.data(), files.size());
        return files;
    }
};

TEST_P(MeasuredReaderTest, TellsAsReadMeasuredDoesForEachFile) {
    EXPECT_FALSE(MeasuredReader(false).batched());
    std::vector<std::string> paths;
    std::vector<std::size_t> sizes;
    // More than one batch, in runs of a folder and alone in one.
    for (std::size_t i = 0; i < 150; ++i) {
        const std::string folder = "d" + std::to_string(i < 100 ? i / 40 : i);
        const std::string bytes(i % 7 == 3 ? 0 : 1 + i * 37 % 300, static_cast<char>('a' + i % 26));
        paths.push_back(dir.write(folder + "/f" + std::to_string(i), bytes));
        sizes.push_back(bytes.size());
    }
    // What must not read as measured: measured shorter or longer than it is,
    // gone, a folder, a missing folder, something not a file, a name ending in
    // the delimiter.
    const std::vector<std::pair<std::string, std::size_t>> changed{
        {paths[5], sizes[5] - 1},   {paths[6], sizes[6] + 1},  {dir.path("d0/missing"), 0},         {dir.path("d1"), 0},
        {dir.path("nowhere/f"), 0}, {dir.nonRegularFile(), 1}, {dir.path("d2") + kSeparatorText, 0}};
    for (const auto& [path, size] : changed) {
        paths.insert(paths.begin() + 20, path);
        sizes.insert(sizes.begin() + 20, size);
    }
    std::vector<std::string> buffers;
    const auto files = readAll(paths, sizes, buffers);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string alone(sizes[i], '\0');
        const bool exact = readMeasured(paths[i], alone.data(), sizes[i]);
        EXPECT_EQ(files[i].exact, exact) << paths[i];
        if (exact) {
            EXPECT_EQ(buffers[i], slurp(paths[i])) << paths[i];
        }
    }
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const MeasuredRead& f) { return !f.exact; }),
              static_cast<std::ptrdiff_t>(changed.size()));
}

#ifndef _WIN32
// The folder a file is read from is the one its path names when it is read:
// one renamed away and replaced, or a link to it turned to another, since the
// file was measured.
TEST_P(MeasuredReaderTest, ReadsFromTheFolderThePathNamesWhenRead) {
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link to the folder, turned" : "the folder, replaced");
        const std::string sub = link ? "viaLink" : "direct";
        dir.write(sub + "/one/same", "old");
        dir.write(sub + "/one/grown", "old");
        dir.write(sub + "/two/same", "new");
        dir.write(sub + "/two/grown", "newer");
        const std::string folder = dir.path(sub + "/at");
        std::filesystem::rename(dir.path(sub + "/one"), folder);
        if (link) {
            std::filesystem::rename(folder, dir.path(sub + "/one"));
            std::filesystem::create_directory_symlink(dir.path(sub + "/one"), folder);
        }
        const std::vector<std::string> paths{folder + kSeparatorText + "same", folder + kSeparatorText + "grown"};
        const MeasuredFiles measured = measureFiles(paths);
        ASSERT_EQ(measured.statuses.size(), 2u);
        if (link) {
            std::filesystem::remove(folder);
            std::filesystem::create_directory_symlink(dir.path(sub + "/two"), folder);
        } else {
            std::filesystem::rename(folder, dir.path(sub + "/gone"));
            std::filesystem::rename(dir.path(sub + "/two"), folder);
        }
        std::vector<std::string> buffers;
        const auto files = readAll(paths, {3, 3}, buffers);
        EXPECT_TRUE(files[0].exact);
        EXPECT_EQ(buffers[0], "new") << "read from the folder the path names now";
        EXPECT_FALSE(files[1].exact) << "a file longer than measured";
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Ways, MeasuredReaderTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Batched" : "OneByOne"; });

// Looking paths up from their folders tells what looking each up whole does.
TEST(FolderWalk, TellsAsALookUpOfTheWholePath) {
    TempDir dir;
    std::vector<std::string> paths{dir.write("a/f1", "1"), dir.write("a/f2", "22"),  dir.path("a/missing"),
                                   dir.path("a"),          dir.write("b/f3", ""),    dir.path("nowhere/f"),
                                   dir.nonRegularFile(),   dir.write("a/f4", "4444")};
#ifndef _WIN32
    std::filesystem::create_directory_symlink(dir.path("b"), dir.path("link"));
    paths.push_back(dir.path("link/f3"));
#endif
    const auto measured = [](const auto& measure) -> std::string {
        try {
            const auto status = measure();
            return status ? std::to_string(status->size) + (status->directory ? "/" : "") : "none";
        } catch (const FileError& e) {
            return e.what();
        }
    };
    FolderWalk walk;
    for (const auto& path : paths) {
        EXPECT_EQ(measured([&] { return walk.status(path); }), measured([&] { return fileStatus(path); })) << path;
        EXPECT_EQ(measured([&] { return walk.measure(path); }), measured([&] { return measureFile(path); })) << path;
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

// Writes text through a StagedFile of path, not yet committed.
std::unique_ptr<StagedFile> staged(const std::string& path, const std::string& text) {
    auto file = std::make_unique<StagedFile>(path);
    file->write(text.data(), text.size());
    return file;
}

std::size_t entries(const TempDir& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.root()), {}));
}

// Names up to the system's limit, whose hidden names while they are replaced
// would pass it, are written and replaced every time, alone and as a pair.
class LongName : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LongName, IsReplacedEveryTimeAloneAndAsAPair) {
    TempDir dir;
    const std::size_t length = GetParam();
    const std::string first = dir.path(std::string(length - 4, 'r') + ".dsr");
    const std::string second = dir.path(std::string(length - 4, 's') + ".dsc");
    for (const std::string text : {"one", "two", "three"}) {
        replaceFile(first, text);
        EXPECT_EQ(slurp(first), text);
        const auto a = staged(first, text + "a"), b = staged(second, text + "b");
        StagedFile::commitPair(*a, *b);
        EXPECT_EQ(slurp(first), text + "a");
        EXPECT_EQ(slurp(second), text + "b");
        EXPECT_EQ(entries(dir), 2u) << "a hidden name left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(UpToTheLimit, LongName, ::testing::Values(200, 223, 224, 246, 250, 254, 255));

// A second rename refused after the first has been done (here the second
// target turned into a folder meanwhile) puts the first target back as it was:
// an old file, or none.
class RefusedSecondRename : public ::testing::TestWithParam<bool> {};

TEST_P(RefusedSecondRename, PutsTheFirstTargetBack) {
    TempDir dir;
    const bool firstExisted = GetParam();
    const std::string first = dir.path("res.dsr"), second = dir.path("game.dsc");
    if (firstExisted) dir.write("res.dsr", "old resource");
    dir.write("game.dsc", "old script");
    {
        const auto a = staged(first, "new resource"), b = staged(second, "new script");
        std::filesystem::remove(second);
        std::filesystem::create_directories(second + kSeparatorText + "inside");
        try {
            StagedFile::commitPair(*a, *b);
            FAIL() << "renamed over a folder";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + second);
        }
    }
    EXPECT_EQ(std::filesystem::exists(first), firstExisted);
    if (firstExisted) {
        EXPECT_EQ(slurp(first), "old resource");
    }
    EXPECT_FALSE(interruptedBetweenRenames(first, second));
    EXPECT_EQ(entries(dir), firstExisted ? 2u : 1u) << "a hidden name left behind";
}

// A pair whose readiness check says no (the compile's script changed since it
// was read) puts nothing in place; the first file stays finished and goes in
// place with another second one.
TEST(CommitPair, NotReadyPutsNothingInPlaceAndTheFirstGoesWithAnotherSecond) {
    TempDir dir;
    const std::string first = dir.write("res.dsr", "old resource"), second = dir.write("game.dsc", "old script");
    const auto a = staged(first, "new resource");
    {
        const auto b = staged(second, "stale script");
        EXPECT_FALSE(StagedFile::commitPair(*a, *b, [] { return false; }));
    }
    EXPECT_EQ(slurp(first), "old resource");
    EXPECT_EQ(slurp(second), "old script");
    EXPECT_EQ(entries(dir), 3u) << "only the finished first file waits beside them";
    const auto b = staged(second, "merged script");
    EXPECT_TRUE(StagedFile::commitPair(*a, *b, [] { return true; }));
    EXPECT_EQ(slurp(first), "new resource");
    EXPECT_EQ(slurp(second), "merged script");
    EXPECT_EQ(entries(dir), 2u) << "a hidden name left behind";
}

// A file's stamp changes with its bytes written in place, its length, or a
// new file renamed over it; it stays while nothing changes.
TEST(FileStamp, ChangesWithEveryWayAnEditorSaves) {
    TempDir dir;
    const std::string path = dir.write("game.dsc", "text");
    EXPECT_FALSE(fileStamp(dir.path("none")));
    const auto before = fileStamp(path);
    ASSERT_TRUE(before);
    EXPECT_EQ(fileStamp(path), before);
    EXPECT_EQ(before->size, 4u);
    // An older last write, as a save in place within the clock's step could leave.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::seconds(5));
    EXPECT_NE(fileStamp(path), before);
    const auto touched = fileStamp(path);
    dir.write("game.dsc", "text and more");
    EXPECT_NE(fileStamp(path), touched);
    const auto grown = fileStamp(path);
    const std::string other = dir.write("other.dsc", "text and more");
    std::filesystem::last_write_time(other, std::filesystem::last_write_time(path));
    std::filesystem::rename(other, path);
    EXPECT_NE(fileStamp(path), grown) << "another file under the same name";
}

INSTANTIATE_TEST_SUITE_P(OldFileOrNone, RefusedSecondRename, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OldFile" : "NoFile"; });

#ifndef _WIN32
// The environment of the run (a desktop session, a cron job, a shell with its
// own temporary folder) does not change which lock guards a file.
TEST(WriteLock, IsTheSameWhateverTheEnvironment) {
    TempDir dir;
    const std::string target = dir.path("res.dsr");
    struct Environment {
        const char* runtime;  // XDG_RUNTIME_DIR, or unset
        const char* temp;     // TMPDIR, or unset
    };
    const std::string elsewhere = dir.path("");
    const Environment environments[] = {{nullptr, nullptr}, {elsewhere.c_str(), nullptr}, {nullptr, elsewhere.c_str()}};
    const auto set = [](const char* name, const char* value) { value ? ::setenv(name, value, 1) : ::unsetenv(name); };
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto runtime = saved("XDG_RUNTIME_DIR"), temp = saved("TMPDIR");
    for (const auto& holding : environments) {
        set("XDG_RUNTIME_DIR", holding.runtime);
        set("TMPDIR", holding.temp);
        auto held = WriteLock::tryLock(target);
        ASSERT_TRUE(held);
        const std::string lockFile = WriteLock::lockFileFor(target);
        for (const auto& asking : environments) {
            set("XDG_RUNTIME_DIR", asking.runtime);
            set("TMPDIR", asking.temp);
            EXPECT_FALSE(WriteLock::tryLock(target)) << "a second compile ran beside the first";
            EXPECT_EQ(WriteLock::lockFileFor(target), lockFile);
        }
    }
    set("XDG_RUNTIME_DIR", runtime ? runtime->c_str() : nullptr);
    set("TMPDIR", temp ? temp->c_str() : nullptr);
}

// A lock file left by a killed holder (here: one nobody holds) is taken over
// and removed when its new holder lets go.
TEST(WriteLock, TakesOverAndRemovesALeftLockFile) {
    TempDir dir;
    const std::string target = dir.path("res.dsr");
    const std::string lockFile = WriteLock::lockFileFor(target);
    std::ofstream(lockFile) << "";
    {
        auto held = WriteLock::tryLock(target);
        ASSERT_TRUE(held);
        EXPECT_TRUE(std::filesystem::exists(lockFile));
    }
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

// A replaced file keeps its permission bits and nothing more, whoever owned
// it: set-user-ID, set-group-ID and sticky never pass to bytes written anew.
TEST(ReplaceFile, KeepsOnlyThePermissionBits) {
    TempDir dir;
    const std::string path = dir.write("tool", "old");
    for (const mode_t mode : {04755, 02750, 06711, 01644, 0604}) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        replaceFile(path, "new");
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode & 0777) << std::oct << mode;
    }
}
#endif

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

#ifdef __linux__
// The share of path's pages in the page cache, 0 to 1.
double residentShare(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((size + page - 1) / page);
    ::mincore(map, size, pages.data());
    ::munmap(map, size);
    ::close(fd);
    return static_cast<double>(std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; })) /
           static_cast<double>(pages.size());
}

// A large copy leaves the page cache as it found it: a source that was on disk
// only is let go of behind the copy, one that was in memory stays there.
TEST(StagedFile, LeavesALargeSourceInMemoryOnlyIfItWasThere) {
    TempDir dir;
    const std::string src = dir.write("src", std::string(32u << 20, 'q'));
    for (const bool wasCached : {false, true}) {
        const int fd = ::open(src.c_str(), O_RDONLY);
        ::fsync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
        if (residentShare(src) > 0.5) GTEST_SKIP() << "this file system keeps its files in memory";
        if (wasCached) slurp(src);
        {
            StagedFile out(dir.path("out"));
            InputFile in(src);
            out.copyFrom(in, in.size(), [](std::uint64_t) {});
            out.commit();
        }
        EXPECT_EQ(std::filesystem::file_size(dir.path("out")), 32u << 20);
        if (wasCached)
            EXPECT_GT(residentShare(src), 0.9);
        else
            EXPECT_LT(residentShare(src), 0.1);
    }
}
#endif

}  // namespace
