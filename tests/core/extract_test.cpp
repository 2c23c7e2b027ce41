#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "packing/check_words.h"
#include "packing/compiler.h"
#include "packing/extract.h"
#include "packing/script_block.h"
#include "packing/verify.h"
#include "platform/file_errors.h"
#include "platform/staging.h"
#include "compiled_project.h"
#include "silent_log.h"
#include "temp_dir.h"

using namespace ravelbox;
using ravelbox::test::rewrite;
using ravelbox::test::slurp;
using ravelbox::test::TempDir;

namespace {

// A compiled project of three files, two of them with the same name part.
struct Compiled : test::CompiledProject {
    explicit Compiled(bool mapping) : CompiledProject(mapping, "sub/a.txt") {}
};

void removeFiles(Compiled& p) {
    for (const auto& path : {p.a, p.b, p.c}) std::filesystem::remove(path);
}

// The hidden names beside the resource and the script as a compile killed
// between its two renames leaves them: the old resource kept, a new one in
// its place, the script's new text still waiting.
// As a compile killed between its renames leaves the two, each recorded as the compile named it.
void interruptBetweenRenames(Compiled& p) {
    const std::string kept = p.dir.path(".r.dsr.ravelbox-old");
    std::filesystem::create_hard_link(p.dest, kept);
    staging::record(p.dest, staging::Hidden::Kept, kept, *staging::identityOf(kept));
    const std::string landing = p.dir.write(".s.dsc.ravelbox", slurp(p.script));
    staging::record(p.script, staging::Hidden::Staged, landing, *staging::identityOf(landing));
    rewrite(p.dest, "abcHELLOxyz!");
}

struct PlanCase {
    const char* name;
    bool mapping;
    std::function<void(Compiled&)> change;
    std::vector<std::string> slices;  // "name offset size", or empty when refused
    std::string refusal;              // the start of the refusal's message
    const char* warning = "";         // what the plan warns of
};
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> shown(const ExtractPlan& plan) {
    std::vector<std::string> lines;
    for (const auto& s : plan.slices)
        lines.push_back(s.name + " " + std::to_string(s.offset) + " " + std::to_string(s.size));
    return lines;
}

class ExtractPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ExtractPlanTest, TakesTheSlicesFromTheBlockOrTheSizes) {
    Compiled p(GetParam().mapping);
    GetParam().change(p);
    try {
        const ExtractPlan plan = planExtract(p.project);
        EXPECT_EQ(shown(plan), GetParam().slices);
        EXPECT_EQ(plan.warning, GetParam().warning);
        EXPECT_TRUE(GetParam().refusal.empty());
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().refusal), std::string::npos) << e.what();
        EXPECT_FALSE(GetParam().refusal.empty()) << e.what();
    }
}

const std::vector<std::string> kCompiled{"a.txt 0 3", "a1.txt 3 5", "c.txt 8 3"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractPlanTest,
    ::testing::Values(
        PlanCase{"BlockWithTheFilesLost", true, removeFiles, kCompiled, ""},
        PlanCase{"SizesWithoutBlock", false, [](Compiled&) {}, kCompiled, "", kSlicesFromSizes},
        // A block that does not go with this resource is not one to go by.
        PlanCase{"SizesWhenTheScriptHasNoBlock", true, [](Compiled& p) { rewrite(p.script, "info hi\r\n"); }, kCompiled,
                 "", kSlicesFromSizes},
        PlanCase{"NoBlockAndAFileMissing",
                 false,
                 [](Compiled& p) { std::filesystem::remove(p.b); },
                 {},
                 std::string(kNotDescribed) + ", and "},
        // The block says where the last file starts; the resource's end is its end.
        PlanCase{"GrownResourceWithBlock",
                 true,
                 [](Compiled& p) {
                     std::ofstream(p.dest, std::ios::binary | std::ios::app) << "!!";
                     removeFiles(p);
                 },
                 {"a.txt 0 3", "a1.txt 3 5", "c.txt 8 5"},
                 ""},
        PlanCase{"GrownResourceWithoutBlock",
                 false,
                 [](Compiled& p) { std::ofstream(p.dest, std::ios::binary | std::ios::app) << "!!"; },
                 {},
                 std::string(kNotDescribed) + ", and the listed files' 11 bytes are not the resource's 13"},
        PlanCase{"SlicePastTheEnd",
                 true,
                 [](Compiled& p) { std::filesystem::resize_file(p.dest, 5); },
                 {},
                 "the slice of c.txt starts at 8, past the resource's end (5 bytes)"},
        PlanCase{"BlockOutOfOrder",
                 true,
                 [](Compiled& p) {
                     std::string text = slurp(p.script);
                     text.replace(text.find("rscfile|8"), 9, "rscfile|2");
                     rewrite(p.script, text);
                 },
                 {},
                 std::string(kNotDescribed) + ": its offsets are out of order"},
        // The list changed since the compile: the sizes would give the old bytes the wrong names.
        PlanCase{"BlockOfAnotherList", true,
                 [](Compiled& p) {
                     std::vector<std::size_t> last{2};
                     p.project.moveUp(last);
                 },
                 kCompiled, "", kListChanged},
        PlanCase{
            "ResourceMissing", true, [](Compiled& p) { std::filesystem::remove(p.dest); }, {}, "Cannot open file "},
        // Killed between putting the resource and the script in place: the old
        // block with the new resource would give each file wrong bytes.
        PlanCase{"InterruptedCompile",
                 true,
                 [](Compiled& p) { interruptBetweenRenames(p); },
                 {},
                 std::string(": ") + kInterruptedCompile}),
    [](const auto& info) { return std::string(info.param.name); });

// Sizes just looked at (a load's) place the files as they are; otherwise each
// file is looked at again.
TEST(ExtractPlan, TakesTheRowsSizesOnlyWhenTheyAreFresh) {
    Compiled p(false);
    rewrite(p.a, "abcd");
    rewrite(p.c, "xy");
    EXPECT_EQ(shown(planExtract(p.project, RowSizes::Fresh)), kCompiled);
    EXPECT_EQ(shown(planExtract(p.project)), (std::vector<std::string>{"a.txt 0 4", "a1.txt 4 5", "c.txt 9 2"}));
    std::vector<std::size_t> first{0};
    p.project.removeFiles(first);
    p.project.addFiles({p.dir.path("missing")});
    try {
        planExtract(p.project, RowSizes::Fresh);
        FAIL() << "a file of unknown size placed";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), std::string(kNotDescribed) + ", and " + p.dir.path("missing") + " is missing");
    }
}

TEST(ExtractPlan, FromTheScriptAloneNamesTheFilesAfterTheirVariables) {
    Compiled p(true);
    const ExtractPlan plan = planExtract(p.script, p.dest);
    EXPECT_EQ(shown(plan), (std::vector<std::string>{"a_txt 0 3", "a_txt1 3 5", "c_txt 8 3"}));
    // Names the block repeats (a hand edit) stay distinct.
    rewrite(p.script, blockHeader("r.dsr") + "\r\n  %%x = %%rscfile|0\r\n  %%X = %%rscfile|4\r\n" + kBlockEnd + "\r\n");
    EXPECT_EQ(shown(planExtract(p.script, p.dest)), (std::vector<std::string>{"x 0 4", "X1 4 7"}));
}

TEST(ExtractPlan, FromTheScriptAloneRefusesAResourceNewerThanTheBlock) {
    Compiled p(true);
    interruptBetweenRenames(p);
    EXPECT_THROW(
        try { planExtract(p.script, p.dest); } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), p.dest + ": " + kInterruptedCompile);
            throw;
        },
        std::runtime_error);
}

TEST(ExtractPlan, FromTheScriptAloneRefusesWhatItCannotRead) {
    Compiled p(true);
    const auto refusal = [&] {
        try {
            planExtract(p.script, p.dest);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("not refused");
    };
    rewrite(p.script, "info no block\r\n");
    EXPECT_EQ(refusal(), p.script + ": the script has no block for r.dsr");
    // A name no compile writes (one that could climb out of the folder) is no line of the block's.
    rewrite(p.script, blockHeader("r.dsr") + "\r\n  %%../x = %%rscfile|0\r\n" + kBlockEnd + "\r\n");
    EXPECT_EQ(refusal(), "Cannot update script file " + p.script + ": the generated block for r.dsr has no end line");
    rewrite(p.script,
            blockHeader("r.dsr") + "\r\n  %%a = %%rscfile|0\r\n  %%b = %%rscfile|12\r\n" + kBlockEnd + "\r\n");
    EXPECT_EQ(refusal(), "the slice of b starts at 12, past the resource's end (11 bytes)");
}

struct RecordingLog : CompileLog {
    std::string text;
    int begun = 0, finished = 0;
    std::function<bool()> cancel = [] { return false; };
    std::function<void()> onStep = [] {};  // after each file's line
    std::function<void(std::uint64_t, std::uint64_t)> onProgress = [](std::uint64_t, std::uint64_t) {};
    std::function<void(std::size_t, std::size_t)> onFilesDone = [](std::size_t, std::size_t) {};
    void runStarted(RunKind) override {
        ++begun;
        text.clear();
    }
    void append(const std::string& t) override { text += t; }
    void stepLogged() override { onStep(); }
    void runFinished(RunEnd) override { ++finished; }
    void progress(std::uint64_t done, std::uint64_t total) override { onProgress(done, total); }
    void filesDone(std::size_t done, std::size_t count) override { onFilesDone(done, count); }
    bool cancelRequested() override { return cancel(); }
};

// The names in a folder.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct NameCase {
    const char* name;
    std::vector<std::string> listed;          // under the project's folder, "/" between folders
    std::vector<std::string> posix, windows;  // the names the files come back under
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ExtractNames : public ::testing::TestWithParam<NameCase> {};

// The names stay as listed; only a name that an earlier one is to the file
// system gets a suffix, one that no listed name has; and every file comes
// back into a file of its own.
TEST_P(ExtractNames, KeepTheListedNamesAndGiveEachFileItsOwn) {
    TempDir dir;
    Project project;
    std::vector<std::string> paths;
    for (std::string path : GetParam().listed) {
        std::replace(path.begin(), path.end(), '/', test::kSeparator);
        paths.push_back(dir.write(path, "file " + std::to_string(paths.size())));
    }
    project.addFiles(paths);
    project.setDestination(dir.path("r.dsr"));
    test::SilentLog silent;
    ASSERT_EQ(compile(project, silent), RunEnd::Succeeded);

    const ExtractPlan plan = planExtract(project);
    std::vector<std::string> names;
    for (const auto& slice : plan.slices) names.push_back(slice.name);
#ifdef _WIN32
    EXPECT_EQ(names, GetParam().windows);
#else
    EXPECT_EQ(names, GetParam().posix);
#endif
    RecordingLog log;
    extract(plan, dir.path("out"), Overwrite::Yes, log);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(slurp(dir.path("out") + test::kSeparator + names[i]), "file " + std::to_string(i)) << names[i];
    EXPECT_EQ(namesIn(dir.path("out")).size(), names.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtractNames,
                         ::testing::Values(NameCase{"DistinctNamesKeepTheirOrder",
                                                    {"x/b.txt", "y/a.txt", "z/B.txt.1"},
                                                    {"b.txt", "a.txt", "B.txt.1"},
                                                    {"b.txt", "a.txt", "B.txt.1"}},
                                           NameCase{"ListedNamesFirst",
                                                    {"x/logo.bmp", "y/logo.bmp", "x/logo1.bmp"},
                                                    {"logo.bmp", "logo2.bmp", "logo1.bmp"},
                                                    {"logo.bmp", "logo2.bmp", "logo1.bmp"}},
                                           NameCase{"LetterCase",
                                                    {"x/Logo.BMP", "y/logo.bmp", "z/LOGO1.bmp"},
                                                    {"Logo.BMP", "logo2.bmp", "LOGO1.bmp"},
                                                    {"Logo.BMP", "logo2.bmp", "LOGO1.bmp"}},
                                           // Windows compares letter case beyond ASCII ("\xC9" and "\xE9" are E
                                           // and e with an acute accent in its code page 1252).
                                           NameCase{"LetterCaseBeyondAscii",
                                                    {"x/\xC9T\xC9.txt", "y/\xE9t\xE9.txt"},
                                                    {"\xC9T\xC9.txt", "\xE9t\xE9.txt"},
                                                    {"\xC9T\xC9.txt",
                                                     "\xE9t\xE9"
                                                     "1.txt"}},
                                           // Windows drops trailing dots and spaces from every name.
                                           NameCase{"TrailingDotsAndSpaces",
                                                    {"x/a.txt", "y/a.txt.", "z/b "},
                                                    {"a.txt", "a.txt.", "b "},
                                                    {"a.txt", "a.txt1.", "b "}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Extract, CompileDeleteTheFolderExtractIntoItAndVerifySaysUpToDate) {
    TempDir dir;
    const std::string files = dir.path("files");
    Project project;
    project.addFiles({dir.write("files/Logo.BMP", "BM 1"), dir.write("files/click.wav", std::string(300000, 'c')),
                      dir.write("files/empty", "")});
    project.setDestination(dir.path("data.dsr"));
    project.setScript(dir.path("game.dsc"));
    test::SilentLog silent;
    ASSERT_EQ(compile(project, silent), RunEnd::Succeeded);
    std::filesystem::remove_all(files);
    ASSERT_FALSE(verify(verifyRequest(project)).upToDate());

    RecordingLog log;
    EXPECT_EQ(extract(planExtract(project), files, Overwrite::No, log), RunEnd::Succeeded);
    EXPECT_EQ(log.text,
              "extracted Logo.BMP (4 bytes, from 0)\r\n"
              "extracted click.wav (300000 bytes, from 4)\r\n"
              "extracted empty (0 bytes, from 300004)\r\n\r\n"
              "3 files, 300,004 bytes");
    EXPECT_EQ(log.begun, 1);
    EXPECT_EQ(log.finished, 1);
    EXPECT_TRUE(verify(verifyRequest(project)).upToDate());
    EXPECT_EQ(slurp(dir.path("files/Logo.BMP")), "BM 1");
}

// The progress numbers say "file 1 of 2" from a run's first byte on, not
// only once its first file is done.
TEST(Extract, CompileAndExtractTellTheFileCountBeforeTheFirstByte) {
    TempDir dir;
    Project project;
    project.addFiles({dir.write("files/a", std::string(300000, 'a')), dir.write("files/b", "b")});
    project.setDestination(dir.path("data.dsr"));
    for (const bool extracting : {false, true}) {
        SCOPED_TRACE(extracting ? "extract" : "compile");
        RecordingLog log;
        std::size_t count = 0;
        bool bytesBeforeCount = false;
        log.onFilesDone = [&](std::size_t, std::size_t n) { count = n; };
        log.onProgress = [&](std::uint64_t done, std::uint64_t) { bytesBeforeCount |= done > 0 && count == 0; };
        const RunEnd end =
            extracting ? extract(planExtract(project), dir.path("out"), Overwrite::No, log) : compile(project, log);
        ASSERT_EQ(end, RunEnd::Succeeded) << log.text;
        EXPECT_EQ(count, 2u);
        EXPECT_FALSE(bytesBeforeCount);
    }
}

TEST(Extract, NeverWritesOverAFileUnlessAskedTo) {
    Compiled p(false);
    TempDir out;
    const std::string kept = out.write("a1.txt", "mine");
    const ExtractPlan plan = planExtract(p.project);
    EXPECT_EQ(takenNames(plan, out.path("")), (std::vector<std::string>{kept}));
    RecordingLog log;
    EXPECT_THROW(extract(plan, out.path(""), Overwrite::No, log), std::runtime_error);
    EXPECT_EQ(slurp(kept), "mine");
    EXPECT_FALSE(std::filesystem::exists(out.path("a.txt")));  // nothing at all was written
    EXPECT_EQ(log.begun, 0);
    extract(plan, out.path(""), Overwrite::Yes, log);
    EXPECT_EQ(slurp(kept), "hello");
    EXPECT_EQ(slurp(out.path("a.txt")), "abc");
}

TEST(Extract, NeverWritesOverTheFilesItReads) {
    // A listed file that bears the resource's name, extracted into the resource's folder.
    TempDir dir;
    Project project;
    project.addFiles({dir.write("in/r.dsr", "inner"), dir.write("in/s.dsc", "x")});
    project.setDestination(dir.path("r.dsr"));
    test::SilentLog silent;
    compile(project, silent);
    RecordingLog log;
    for (const auto& folder : {dir.path(""), dir.path(".")})
        EXPECT_THROW(extract(planExtract(project), folder, Overwrite::Yes, log), std::runtime_error) << folder;
    EXPECT_EQ(slurp(dir.path("r.dsr")), "innerx");
}

// Into a new folder, a project file not saved there yet is still one of the
// files the extract never writes: its name is refused, not written.
TEST(Extract, NeverWritesWhereAFileItReadsIsToBeIntoANewFolder) {
    TempDir dir;
    Project project;
    project.addFiles({dir.write("in/p.rsc", "inner"), dir.write("in/s.dsc", "x")});
    project.setDestination(dir.path("r.dsr"));
    test::SilentLog silent;
    compile(project, silent);
    project.setProjectFileName(dir.path("new/p.rsc"));
    RecordingLog log;
    EXPECT_THROW(extract(planExtract(project), dir.path("new"), Overwrite::No, log), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir.path("new/p.rsc")));
    EXPECT_EQ(log.begun, 0);
}

// The look before the run and each file's commit are a whole copy apart:
// without leave to write over files, one that appears meanwhile stays.
TEST(Extract, NeverWritesOverAFileThatAppearsWhileItsSliceIsCopied) {
    Compiled p(true);
    TempDir out;
    const std::string appeared = out.path("c.txt");
    RecordingLog log;
    log.onProgress = [&](std::uint64_t done, std::uint64_t total) {
        if (done == total) out.write("c.txt", "mine");  // the last slice's copy is done
    };
    EXPECT_THROW(extract(planExtract(p.project), out.path(""), Overwrite::No, log), FileError);
    EXPECT_EQ(slurp(appeared), "mine");
    EXPECT_NE(log.text.find("Fatal error: Cannot create file " + appeared), std::string::npos) << log.text;
    EXPECT_EQ(namesIn(out.path("")), (std::set<std::string>{"a.txt", "a1.txt", "c.txt"}));
}

// Two files never end up in one, even where two names of a plan are one to
// the file system: forced or not, the later one is refused.
TEST(Extract, NeverPutsTwoFilesIntoOne) {
    Compiled p(true);
    ExtractPlan plan = planExtract(p.project);
    plan.slices[1].name = plan.slices[0].name;
    TempDir out;
    RecordingLog log;
    try {
        extract(plan, out.path(""), Overwrite::Yes, log);
        ADD_FAILURE() << "not refused";
    } catch (const FileError& e) {
        EXPECT_EQ(e.reason(), file_errors::kNamedBefore) << e.what();
    }
    EXPECT_EQ(slurp(out.path("a.txt")), "abc");
    EXPECT_EQ(namesIn(out.path("")), (std::set<std::string>{"a.txt"}));
}

// Only something that goes by a file's name is "there already"; a folder
// that cannot be looked into says why.
TEST(Extract, AFolderThatCannotHoldTheFilesIsNotSaidToHoldThem) {
    Compiled p(true);
    TempDir out;
    const std::string notAFolder = out.write("file", "x");
    RecordingLog log;
    try {
        extract(planExtract(p.project), notAFolder, Overwrite::No, log);
        ADD_FAILURE() << "not refused";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()).find("exists already"), std::string::npos) << e.what();
        EXPECT_FALSE(e.reason().empty()) << e.what();
    }
    EXPECT_EQ(slurp(notAFolder), "x");
    EXPECT_EQ(log.begun, 0);
}

TEST(Extract, RefusesAResourceThatChangedSinceThePlan) {
    Compiled p(true);
    const ExtractPlan plan = planExtract(p.project);
    std::filesystem::resize_file(p.dest, 9);
    TempDir out;
    RecordingLog log;
    EXPECT_THROW(extract(plan, out.path("new"), Overwrite::No, log), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(out.path("new")));
}

TEST(Extract, CancelledKeepsTheFilesWrittenWhole) {
    Compiled p(true);
    TempDir out;
    RecordingLog log;
    int asked = 0;
    log.cancel = [&] { return ++asked > 2; };  // before the first file, after its one block, then stop
    EXPECT_EQ(extract(planExtract(p.project), out.path(""), Overwrite::No, log), RunEnd::Cancelled);
    EXPECT_EQ(log.text, "extracted a.txt (3 bytes, from 0)\r\n\r\nExtraction cancelled.");
    EXPECT_EQ(slurp(out.path("a.txt")), "abc");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.root()), {}), 1);
}

TEST(Extract, AFailureIsLoggedAndThrownAfterTheFilesBeforeIt) {
    Compiled p(true);
    TempDir out;
    std::filesystem::create_directory(out.path("a1.txt"));  // a folder where a file should go
    RecordingLog log;
    EXPECT_THROW(extract(planExtract(p.project), out.path(""), Overwrite::Yes, log), FileError);
    EXPECT_EQ(log.text.substr(0, log.text.find("\r\n\r\nFatal error: Cannot create file ")),
              "extracted a.txt (3 bytes, from 0)");
    EXPECT_EQ(log.finished, 1);
    EXPECT_FALSE(std::filesystem::exists(out.path("c.txt")));
}

#ifndef _WIN32
TEST(Extract, ALinkInTheFolderCountsAsTakenEvenWhenItLeadsNowhere) {
    Compiled p(true);
    TempDir out;
    const std::string elsewhere = out.path("elsewhere");
    std::filesystem::create_directory(out.path("into"));
    std::filesystem::create_symlink(elsewhere, out.path("into/c.txt"));
    RecordingLog log;
    EXPECT_THROW(extract(planExtract(p.project), out.path("into"), Overwrite::No, log), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
}

// Forced, the names in the folder are replaced, whatever goes by them: a
// link is never written through, and a planted file's mode is not taken over.
TEST(Extract, ForcedReplacesTheNamesNeverWhereALinkLeads) {
    Compiled p(true);
    TempDir out;
    const std::string outside = out.write("outside", "not yours");
    const std::string into = out.path("into");
    std::filesystem::create_directory(into);
    std::filesystem::create_symlink(outside, into + "/a.txt");
    std::filesystem::create_symlink(out.path("nowhere"), into + "/a1.txt");
    ::chmod(out.write("into/c.txt", "planted").c_str(), 0666);
    RecordingLog log;
    const mode_t mask = ::umask(027);
    extract(planExtract(p.project), into, Overwrite::Yes, log);
    ::umask(mask);
    EXPECT_EQ(slurp(outside), "not yours");
    EXPECT_FALSE(std::filesystem::exists(out.path("nowhere")));
    const std::vector<std::pair<std::string, std::string>> written{
        {"a.txt", "abc"}, {"a1.txt", "hello"}, {"c.txt", "xyz"}};
    for (const auto& [name, bytes] : written) {
        const std::string path = into + "/" + name;
        EXPECT_FALSE(std::filesystem::is_symlink(path)) << name;
        EXPECT_EQ(slurp(path), bytes) << name;
        struct stat st;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
    }
    EXPECT_EQ(namesIn(into).size(), 3u) << "nothing left beside them";
}

// The folder is opened once: whatever becomes of its path while the files go
// in (here it is moved and a link to another folder takes its name), they
// all land in it.
TEST(Extract, WritesOnlyIntoTheFolderItOpened) {
    Compiled p(true);
    TempDir out;
    const std::string into = out.path("into"), moved = out.path("moved"), elsewhere = out.path("elsewhere");
    std::filesystem::create_directory(elsewhere);
    RecordingLog log;
    log.onStep = [&] {
        if (std::filesystem::is_symlink(into)) return;
        std::filesystem::rename(into, moved);
        std::filesystem::create_symlink(elsewhere, into);
    };
    extract(planExtract(p.project), into, Overwrite::No, log);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_EQ(namesIn(moved), (std::set<std::string>{"a.txt", "a1.txt", "c.txt"}));
    EXPECT_EQ(slurp(moved + "/c.txt"), "xyz");
}
#endif

// A plan of many files is written on several threads at once; the log, the
// progress and what a cancel or a failure leaves must read as for one thread.
class ManySlices : public ::testing::Test {
protected:
    static constexpr std::size_t kFiles = 3000;
    static constexpr std::size_t kLarge = 1700;  // longer than a batch: copied on the run's own thread

    void SetUp() override {
        std::string bytes;
        for (std::size_t i = 0; i < kFiles; ++i) {
            const std::size_t size = i == kLarge ? (3u << 20) + 5 : i % 7 == 0 ? 0 : i % 300;
            plan.slices.push_back({"f" + std::to_string(i), bytes.size(), size});
            for (std::size_t b = 0; b < size; ++b) bytes += static_cast<char>('a' + (i + b) % 26);
        }
        plan.resource = dir.write("r.dsr", bytes);
        plan.length = bytes.size();
        resource = bytes;
    }
    std::string bytesOf(std::size_t i) const { return resource.substr(plan.slices[i].offset, plan.slices[i].size); }
    // The files the log says were extracted, in its order.
    std::vector<std::string> logged() const {
        std::vector<std::string> names;
        for (std::size_t at = 0; (at = log.text.find("extracted ", at)) != std::string::npos; at += 10)
            names.push_back(log.text.substr(at + 10, log.text.find(' ', at + 10) - at - 10));
        return names;
    }
    // Every file in out is one the log names, whole, and the log names no other.
    void expectLoggedFilesWhole() const {
        const std::vector<std::string> names = logged();
        std::set<std::string> inFolder = namesIn(out.path(""));
        inFolder.erase(blocked);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), inFolder);
        for (const auto& name : names) {
            const std::size_t i = std::stoul(name.substr(1));
            EXPECT_EQ(slurp(out.path(name)), bytesOf(i)) << name;
        }
    }

    TempDir dir, out;
    ExtractPlan plan;
    std::string resource;
    RecordingLog log;
    std::string blocked;  // a name taken by a folder, not a file of the run's
};

TEST_F(ManySlices, AreWrittenWholeAndLoggedInOrder) {
    std::uint64_t lastDone = 0;
    log.onProgress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_GE(done, lastDone);
        EXPECT_EQ(total, plan.length);
        lastDone = done;
    };
    ASSERT_EQ(extract(plan, out.path(""), Overwrite::No, log), RunEnd::Succeeded);
    std::vector<std::string> expected;
    for (const auto& slice : plan.slices) expected.push_back(slice.name);
    EXPECT_EQ(logged(), expected);
    EXPECT_EQ(lastDone, plan.length);
    EXPECT_EQ(log.text.substr(log.text.rfind("\r\n\r\n")), "\r\n\r\n3,000 files, " + grouped(plan.length) + " bytes");
    expectLoggedFilesWhole();
}

TEST_F(ManySlices, CancelledKeepsEveryFileItLogsWholeAndNoOther) {
    for (const int after : {40, 1500, 1710}) {  // early, just before the long file, after it
        SCOPED_TRACE(after);
        std::filesystem::remove_all(out.path(""));
        int steps = 0;
        log.onStep = [&] { ++steps; };
        log.cancel = [&] { return steps >= after; };
        ASSERT_EQ(extract(plan, out.path(""), Overwrite::No, log), RunEnd::Cancelled);
        EXPECT_LT(logged().size(), kFiles);
        EXPECT_NE(log.text.find("Extraction cancelled."), std::string::npos);
        expectLoggedFilesWhole();
    }
}

TEST_F(ManySlices, AFailureEndsTheRunWithEveryFileItLogsWhole) {
    blocked = "f900";
    std::filesystem::create_directories(out.path(blocked));  // a folder where a file should go
    EXPECT_THROW(extract(plan, out.path(""), Overwrite::Yes, log), FileError);
    EXPECT_NE(log.text.find("Fatal error: Cannot create file " + out.path(blocked)), std::string::npos) << log.text;
    const auto names = logged();
    EXPECT_EQ(std::count(names.begin(), names.end(), blocked), 0);
    EXPECT_EQ(names.front(), "f0");
    EXPECT_EQ(log.finished, 1);
    expectLoggedFilesWhole();
}

TEST(Extract, MakesTheFolderButNotTheOnesAboveIt) {
    Compiled p(true);
    TempDir out;
    RecordingLog log;
    EXPECT_THROW(extract(planExtract(p.project), out.path("no/such"), Overwrite::No, log), FileError);
    EXPECT_EQ(log.begun, 0);
    extract(planExtract(p.project), out.path("made"), Overwrite::No, log);
    EXPECT_EQ(slurp(out.path("made") + test::kSeparator + "c.txt"), "xyz");
}

}  // namespace
