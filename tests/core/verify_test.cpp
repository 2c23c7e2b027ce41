/*
 * Tests verify, which compares a project's files, its resource and, when mapping is on, the
 * script's generated block with what a compile wrote. Each parameterized case takes a freshly
 * compiled three-file project, changes one thing, and expects exactly the listed lines from
 * differenceLines, in order. Other tests step a Verification with advance() until it returns true,
 * and check that a run in slices reports what a whole verify() run does. They also cover large
 * files, batches of small files, a resource cut short, files changed between measuring and
 * reading, and a block with no end line, which verify, extract and compile all refuse with one
 * message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "packing/compiler.h"
#include "packing/extract.h"
#include "packing/script_block.h"
#include "packing/check_words.h"
#include "packing/verify.h"
#include "compiled_project.h"
#include "silent_log.h"
#include "temp_dir.h"

using namespace ravelbox;
using ravelbox::test::rewrite;
using ravelbox::test::slurp;
using ravelbox::test::TempDir;

namespace {

// A compiled project of three files that each case then changes in one way.
struct Compiled : test::CompiledProject {
    explicit Compiled(bool mapping) : CompiledProject(mapping, "b.txt") {}
    // Lines of differenceLines, with the folder's path cut off to keep the table short.
    std::vector<std::string> differences() const {
        const VerifyRequest request = verifyRequest(project);
        std::vector<std::string> lines = differenceLines(request, verify(request));
        // Every line starts with the full folder path, so its length plus one separator character
        // is removed.
        for (auto& line : lines) line.erase(0, dir.root().string().size() + 1);
        return lines;
    }
};

// Opened in append mode, so the bytes land after whatever the file already holds.
void append(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

struct Case {
    const char* name;
    bool mapping;
    std::function<void(Compiled&)> change;
    std::vector<std::string> differences;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class VerifyTest : public ::testing::TestWithParam<Case> {};

// The comparison is with the whole vector, so a difference reported twice, or in another order,
// fails the case.
TEST_P(VerifyTest, ReportsEachDifferenceOnce) {
    Compiled p(GetParam().mapping);
    GetParam().change(p);
    EXPECT_EQ(p.differences(), GetParam().differences);
}

const auto unchanged = [](Compiled&) {};

// The offsets 0, 3 and 8 in ScriptMarkedAsUtf8, together with "abcjelloxyz" changing only b, give
// the resource as "abc", "hello", "xyz", 11 bytes in all. Cutting it to 10 leaves c partly inside,
// so c is changed. Cutting it to 8 puts c's start at the end, so c is not in the resource yet.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyTest,
    ::testing::Values(
        Case{"UpToDate", true, unchanged, {}}, Case{"UpToDateWithoutMapping", false, unchanged, {}},
        Case{"BytesChangedSameSize", true, [](Compiled& p) { rewrite(p.b, "hellO"); }, {"b.txt: changed"}},
        // The script's block records where each file was, so only the grown one differs.
        Case{"FileGrewWithMapping",
             true,
             [](Compiled& p) { rewrite(p.a, "abcde"); },
             {"a.txt: size 3 -> 5", "s.dsc: the script's block differs"}},
        // The last file's size moves no offset: the block still holds.
        Case{"LastFileShrankWithMapping", true, [](Compiled& p) { rewrite(p.c, "x"); }, {"c.txt: size 3 -> 1"}},
        // Without a block every file is compared where a compile would put it now.
        Case{"FileGrewWithoutMapping",
             false,
             [](Compiled& p) { rewrite(p.a, "abcde"); },
             {"a.txt: changed", "b.txt: changed", "c.txt: changed"}},
        Case{"FileMissing",
             true,
             [](Compiled& p) { std::filesystem::remove(p.b); },
             {"b.txt: missing", "s.dsc: the script's block differs"}},
        Case{"FileIsNowAFolder",
             false,
             [](Compiled& p) {
                 // With c now a folder it counts as missing, so its 3 bytes at the resource's end
                 // belong to no file, and the resource line comes first.
                 std::filesystem::remove(p.c);
                 std::filesystem::create_directory(p.c);
             },
             {"r.dsr: the resource is longer than the files", "c.txt: missing"}},
        Case{"ResourceMissing",
             true,
             [](Compiled& p) { std::filesystem::remove(p.dest); },
             {"r.dsr: the resource is missing"}},
        Case{"ResourceMissingAndAFileToo",
             false,
             [](Compiled& p) {
                 // Without the resource there is nothing to compare, yet a missing listed file is
                 // still reported on its own line.
                 std::filesystem::remove(p.dest);
                 std::filesystem::remove(p.a);
             },
             {"r.dsr: the resource is missing", "a.txt: missing"}},
        Case{"ResourceLonger",
             false,
             [](Compiled& p) { append(p.dest, "!"); },
             {"r.dsr: the resource is longer than the files"}},
        Case{"ResourceShorter",
             false,
             [](Compiled& p) { std::filesystem::resize_file(p.dest, 10); },
             {"c.txt: changed"}},
        Case{"ResourceEndsBeforeTheLastFile",
             false,
             [](Compiled& p) { std::filesystem::resize_file(p.dest, 8); },
             {"c.txt: not in the resource yet"}},
        Case{"FileAddedAtTheEnd",
             true,
             [](Compiled& p) { p.project.addFiles({p.dir.write("d.txt", "new")}); },
             {"d.txt: not in the resource yet", "s.dsc: the script's block differs"}},
        // The empty file is compared at the resource's end, past the one added before it.
        Case{"FilesAddedAtTheEndTheLastEmpty",
             true,
             [](Compiled& p) {
                 // d starts at 11, the resource's end. The empty e starts at 14, and an empty file
                 // there needs no bytes, so only d and the block are reported.
                 p.project.addFiles({p.dir.write("d.txt", "new"), p.dir.write("e.txt", "")});
             },
             {"d.txt: not in the resource yet", "s.dsc: the script's block differs"}},
        Case{"ResourceChangedInTheMiddle",
             false,
             [](Compiled& p) { rewrite(p.dest, "abcjelloxyz"); },
             {"b.txt: changed"}},
        Case{"BlockEdited",
             true,
             [](Compiled& p) {
                 // Only a name in the block changes, while the files and offsets stay the same, so
                 // the one difference is the block itself.
                 std::string text = slurp(p.script);
                 text.replace(text.find("%%b_txt"), 7, "%%b_TXT");
                 rewrite(p.script, text);
             },
             {"s.dsc: the script's block differs"}},
        Case{"BlockWithALineMore",
             true,
             [](Compiled& p) {
                 // A fourth mapping line means the block lists more entries than the project has
                 // files, which is reported against the resource rather than as a changed block.
                 std::string text = slurp(p.script);
                 text.insert(text.find(kBlockEnd), "  %%extra = %%rscfile|13\r\n");
                 rewrite(p.script, text);
             },
             {"r.dsr: the list differs from the resource: compile again"}},
        Case{"ScriptWithoutBlock",
             true,
             [](Compiled& p) { rewrite(p.script, "info hello\r\n"); },
             {"s.dsc: the script has no block"}},
        Case{"ScriptMissing",
             true,
             [](Compiled& p) { std::filesystem::remove(p.script); },
             {"s.dsc: the script has no block"}},
        // Lines outside the block are the user's; LF line ends read as CR LF.
        Case{"RestOfScriptChanged",
             true,
             [](Compiled& p) {
                 // Text is added before and after the block, then every CR before an LF is erased
                 // one at a time until none is left. Neither change may count as a difference.
                 std::string text = "rem mine\n" + slurp(p.script) + "info done\n";
                 for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
                 rewrite(p.script, text);
             },
             {}},
        Case{"ScriptMarkedAsUtf8",
             true,
             [](Compiled& p) {
                 // Only a byte order mark, the header, the three expected mapping lines and the
                 // end line remain, with no rscfile line, and this must still verify as up to
                 // date.
                 rewrite(p.script, std::string(kByteOrderMark) + blockHeader("r.dsr") +
                                       "\r\n  %%a_txt = %%rscfile|0\r\n  %%b_txt = %%rscfile|3\r\n"
                                       "  %%c_txt = %%rscfile|8\r\n" +
                                       kBlockEnd + "\r\n");
             },
             {}},
        Case{"ScriptNotJudgedWithoutMapping", false, [](Compiled& p) { rewrite(p.script, "anything"); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The script's state counts as one difference, and each entry that is not UpToDate counts as one
// more: 1 + 2 = 3. filesDiffering counts only the entries, giving 2.
TEST(Verify, VerdictCountsDifferences) {
    VerifyReport report;
    EXPECT_EQ(verdict(report), "up to date");
    report.script = ScriptState::NoBlock;
    EXPECT_EQ(verdict(report), "1 difference");
    report.entries = {{EntryState::Changed}, {EntryState::UpToDate}, {EntryState::SizeChanged, 3, 5}};
    EXPECT_EQ(verdict(report), "3 differences");
    EXPECT_EQ(report.filesDiffering(), 2u);
}

// b keeps its size but changes its bytes. c grows by 600 KiB so that reading it takes several
// blocks, and more than three slices prove the work really was split.
TEST(Verify, InSlicesFindsWhatAWholeRunFinds) {
    Compiled p(true);
    rewrite(p.b, "hellO");
    append(p.c, std::string(600u << 10, 'z'));  // several blocks
    const VerifyRequest request = verifyRequest(p.project);
    Verification sliced(request);
    int slices = 0;
    while (!sliced.advance(1)) ++slices;
    const VerifyReport whole = verify(request);
    EXPECT_GT(slices, 3);
    EXPECT_EQ(differenceLines(request, sliced.report()), differenceLines(request, whole));
    // With mapping on, c is the last file, so its growth shows as SizeChanged from 3 rather than
    // as changed.
    EXPECT_EQ(whole.entries[0].state, EntryState::UpToDate);
    EXPECT_EQ(whole.entries[1].state, EntryState::Changed);
    EXPECT_EQ(whole.entries[2].state, EntryState::SizeChanged);
    EXPECT_EQ(whole.entries[2].oldSize, 3u);
}

TEST(Verify, LargeFilesAreComparedBlockByBlock) {
    TempDir dir;
    // Both files are 700 KiB and differ only in the last byte. The final rewrite changes only that
    // byte, so the check must reach the very end of the last block.
    std::string big(700u << 10, 'a');
    const std::string first = dir.write("first", big);
    big[big.size() - 1] = 'b';
    const std::string second = dir.write("second", big);
    Project project;
    project.addFiles({first, second});
    project.setDestination(dir.path("r.dsr"));
    test::SilentLog log;
    compile(project, log);
    EXPECT_TRUE(verify(verifyRequest(project)).upToDate());
    rewrite(second, big.substr(0, big.size() - 1) + "c");  // the last byte of the last block
    EXPECT_EQ(verify(verifyRequest(project)).entries[1].state, EntryState::Changed);
}

// Small files are read in batches: a change in any of them, next to large
// files, across batches and within one, is found, in slices as in a whole run.
TEST(Verify, SmallFilesReadTogetherAreEachJudged) {
    TempDir dir;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < 200; ++i) {
        // Files where i % 50 == 7 (7, 57, 107, 157) are 300 KiB, files where i % 11 == 0 are
        // empty, and the rest are 1 + i*53 % 4000 bytes. For example, file 63 is 3340 bytes and
        // file 64 is 3393. The files are spread over folders d0 to d6.
        const std::size_t size = i % 50 == 7 ? (300u << 10) : i % 11 == 0 ? 0 : 1 + i * 53 % 4000;
        files.push_back(dir.write("d" + std::to_string(i / 30) + "/f" + std::to_string(i),
                                  std::string(size, static_cast<char>('a' + i % 26))));
    }
    Project project;
    project.addFiles(files);
    project.setDestination(dir.path("r.dsr"));
    project.setScript(dir.path("s.dsc"));  // the sizes it was compiled at
    test::SilentLog log;
    compile(project, log);
    EXPECT_TRUE(verify(verifyRequest(project)).upToDate());
    // Dropping the first byte and adding "!" keeps the size, so only a byte comparison can find
    // this. File 64 instead grows by one byte.
    rewrite(files[63], slurp(files[63]).substr(1) + "!");  // the same size
    rewrite(files[64], slurp(files[64]) + "!");
    std::filesystem::remove(files[130]);
    const VerifyRequest request = verifyRequest(project);
    const VerifyReport whole = verify(request);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const EntryState expected = i == 63    ? EntryState::Changed
                                    : i == 64  ? EntryState::SizeChanged
                                    : i == 130 ? EntryState::Missing
                                               : EntryState::UpToDate;
        EXPECT_EQ(whole.entries[i].state, expected) << i;
    }
    Verification sliced(request);
    while (!sliced.advance(1000)) {}
    EXPECT_EQ(differenceLines(request, sliced.report()), differenceLines(request, whole));
}

// Many small files, more than the read-ahead ring holds, and a resource cut
// short among them: each before the cut is compared whole, the one the cut
// falls in is changed, and those after it, read ahead all the same, are not
// in the resource yet.
TEST(Verify, SmallFilesPastTheResourcesEndAreEachToldSo) {
    TempDir dir;
    std::vector<std::string> files;
    std::vector<std::uint64_t> starts;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < 400; ++i) {
        // The sizes run from 9000 to 13999 bytes. starts[i] records where file i begins in a
        // compile's resource.
        const std::size_t size = 9000 + i * 37 % 5000;
        files.push_back(dir.write("d" + std::to_string(i / 50) + "/f" + std::to_string(i),
                                  std::string(size, static_cast<char>('a' + i % 26))));
        starts.push_back(total);
        total += size;
    }
    Project project;
    project.addFiles(files);
    project.setDestination(dir.path("r.dsr"));
    test::SilentLog log;
    compile(project, log);
    // The cut falls about two thirds of the way in, inside some file rather than at a boundary
    // between files.
    const std::uint64_t cut = total / 3 * 2 + 100;
    std::filesystem::resize_file(dir.path("r.dsr"), cut);
    const VerifyReport report = verify(verifyRequest(project));
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::uint64_t end = i + 1 < files.size() ? starts[i + 1] : total;
        // A file ending exactly at the cut is whole. A file starting at the cut or later has none
        // of its bytes in the resource.
        const EntryState expected = end <= cut        ? EntryState::UpToDate
                                    : starts[i] < cut ? EntryState::Changed
                                                      : EntryState::NotPacked;
        EXPECT_EQ(report.entries[i].state, expected) << i;
    }
}

// A small file that changes after the check measured it and before its bytes
// are read is judged as it is when read, as a file read on its own is.
struct LateChange {
    const char* name;
    std::function<void(const std::string&)> change;
    EntryState state;
};
void PrintTo(const LateChange& c, std::ostream* os) { *os << c.name; }

class ChangedBetweenMeasuringAndReading : public ::testing::TestWithParam<LateChange> {};

TEST_P(ChangedBetweenMeasuringAndReading, IsToldAsItIsWhenRead) {
    Compiled p(false);
    const VerifyRequest request = verifyRequest(p.project);
    Verification check(request);
    while (!check.sizes()) ASSERT_FALSE(check.advance(1));
    GetParam().change(p.b);
    while (!check.advance(1)) {}
    // Mapping is off, so offsets come from the sizes measured before b changed. That keeps c's
    // place fixed, so c stays up to date whatever b becomes.
    EXPECT_EQ(check.report().entries[0].state, EntryState::UpToDate);
    EXPECT_EQ(check.report().entries[1].state, GetParam().state);
    EXPECT_EQ(check.report().entries[2].state, EntryState::UpToDate);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedBetweenMeasuringAndReading,
    ::testing::Values(LateChange{"Unchanged", [](const std::string&) {}, EntryState::UpToDate},
                      LateChange{"BytesChangedSameSize", [](const std::string& f) { rewrite(f, "hellO"); },
                                 EntryState::Changed},
                      LateChange{"Grown", [](const std::string& f) { append(f, "!"); }, EntryState::Changed},
                      LateChange{"Shrunk", [](const std::string& f) { rewrite(f, "hell"); }, EntryState::Changed}),
    [](const auto& info) { return std::string(info.param.name); });

// A block whose end line was lost, followed by the author's code and another
// block: a compile refuses it rather than eat them, and verify and extract,
// which read the block the same way, say the same.
TEST(Verify, ABlockWithoutItsEndLineIsRefusedAsACompileRefusesIt) {
    Compiled p(true);
    // The r.dsr block has no end line. Reading on to the snd.dsr block's end line would swallow
    // "info my code" and the second block.
    const std::string text =
        joinLines({rscfileLine("r.dsr"), blockHeader("r.dsr"), "  %%a_txt = %%rscfile|0", "  info my code",
                   rscfileLine("snd.dsr"), blockHeader("snd.dsr"), "  %%b_wav = %%rscfile|0", kBlockEnd, "  exit"});
    rewrite(p.script, text);
    const std::string resource = slurp(p.dest);
    const std::string message =
        "Cannot update script file " + p.script + ": the generated block for r.dsr has no end line";
    // Returns the runtime_error's message, or "not refused" when the call returns normally.
    const auto refusal = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("not refused");
    };
    EXPECT_EQ(refusal([&] { verify(verifyRequest(p.project)); }), message);
    EXPECT_EQ(refusal([&] { planExtract(p.project); }), message);
    EXPECT_EQ(refusal([&] { planExtract(p.script, p.dest); }), message);
    EXPECT_EQ(refusal([&] {
                  test::SilentLog log;
                  compile(p.project, log);
              }),
              message);
    // The refused compile must leave both the script and the resource exactly as they were.
    EXPECT_EQ(slurp(p.script), text);
    EXPECT_EQ(slurp(p.dest), resource);
}

TEST(Verify, RefusesWhatACompileRefuses) {
    // Building a Verification must throw for a request whose first string is empty, and for one
    // whose list of files is empty.
    EXPECT_THROW(Verification(VerifyRequest{"", false, "", {"a"}, ""}), std::runtime_error);
    EXPECT_THROW(Verification(VerifyRequest{"r.dsr", false, "", {}, ""}), std::runtime_error);
}

}  // namespace
