#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "packing/compiler.h"
#include "packing/extract.h"
#include "packing/script_block.h"
#include "packing/verify.h"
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

struct PlanCase {
    const char* name;
    bool mapping;
    std::function<void(Compiled&)> change;
    std::vector<std::string> slices;  // "name offset size", or empty when refused
    std::string refusal;              // the start of the refusal's message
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
        EXPECT_TRUE(GetParam().refusal.empty());
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, GetParam().refusal.size()), GetParam().refusal) << e.what();
        EXPECT_FALSE(GetParam().refusal.empty()) << e.what();
    }
}

const std::vector<std::string> kCompiled{"a.txt 0 3", "a1.txt 3 5", "c.txt 8 3"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractPlanTest,
    ::testing::Values(
        PlanCase{"BlockWithTheFilesLost", true, removeFiles, kCompiled, ""},
        PlanCase{"SizesWithoutBlock", false, [](Compiled&) {}, kCompiled, ""},
        // A block that does not go with this resource is not one to go by.
        PlanCase{"SizesWhenTheScriptHasNoBlock", true, [](Compiled& p) { rewrite(p.script, "info hi\r\n"); },
                 kCompiled, ""},
        PlanCase{"NoBlockAndAFileMissing", false, [](Compiled& p) { std::filesystem::remove(p.b); }, {},
                 std::string(kNotDescribed) + ", and "},
        // The block says where the last file starts; the resource's end is its end.
        PlanCase{"GrownResourceWithBlock", true, [](Compiled& p) {
                     std::ofstream(p.dest, std::ios::binary | std::ios::app) << "!!";
                     removeFiles(p);
                 },
                 {"a.txt 0 3", "a1.txt 3 5", "c.txt 8 5"}, ""},
        PlanCase{"GrownResourceWithoutBlock", false,
                 [](Compiled& p) { std::ofstream(p.dest, std::ios::binary | std::ios::app) << "!!"; }, {},
                 std::string(kNotDescribed) + ", and the listed files' 11 bytes are not the resource's 13"},
        PlanCase{"SlicePastTheEnd", true, [](Compiled& p) { std::filesystem::resize_file(p.dest, 5); }, {},
                 "the slice of c.txt starts at 8, past the resource's end (5 bytes)"},
        PlanCase{"BlockOutOfOrder", true, [](Compiled& p) {
                     std::string text = slurp(p.script);
                     text.replace(text.find("rscfile|8"), 9, "rscfile|2");
                     rewrite(p.script, text);
                 },
                 {}, std::string(kNotDescribed) + ": its offsets are out of order"},
        // The list changed since the compile: the sizes would give the old bytes the wrong names.
        PlanCase{"BlockOfAnotherList", true, [](Compiled& p) {
                     std::vector<std::size_t> last{2};
                     p.project.moveUp(last);
                 },
                 {}, kNotDescribed},
        PlanCase{"ResourceMissing", true, [](Compiled& p) { std::filesystem::remove(p.dest); }, {},
                 "Cannot open file "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtractPlan, FromTheScriptAloneNamesTheFilesAfterTheirVariables) {
    Compiled p(true);
    const ExtractPlan plan = planExtract(p.script, p.dest);
    EXPECT_EQ(shown(plan), (std::vector<std::string>{"a_txt 0 3", "a_txt1 3 5", "c_txt 8 3"}));
    // Names the block repeats (a hand edit) stay distinct.
    rewrite(p.script, blockHeader("r.dsr") + "\r\n  %%x = %%rscfile|0\r\n  %%X = %%rscfile|4\r\n" + kBlockEnd +
                          "\r\n");
    EXPECT_EQ(shown(planExtract(p.script, p.dest)), (std::vector<std::string>{"x 0 4", "X1 4 7"}));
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
    rewrite(p.script, blockHeader("r.dsr") + "\r\n  %%a = %%rscfile|0\r\n  %%b = %%rscfile|12\r\n" + kBlockEnd + "\r\n");
    EXPECT_EQ(refusal(), "the slice of b starts at 12, past the resource's end (11 bytes)");
}

struct RecordingLog : CompileLog {
    std::string text;
    int begun = 0, finished = 0;
    std::function<bool()> cancel = [] { return false; };
    void begin() override { ++begun; }
    void set(const std::string& t) override { text = t; }
    void append(const std::string& t) override { text += t; }
    void flush() override {}
    void finish() override { ++finished; }
    bool cancelRequested() override { return cancel(); }
};

TEST(Extract, CompileDeleteTheFolderExtractIntoItAndVerifySaysUpToDate) {
    TempDir dir;
    const std::string files = dir.path("files");
    Project project;
    project.addFiles({dir.write("files/Logo.BMP", "BM 1"), dir.write("files/click.wav", std::string(300000, 'c')),
                      dir.write("files/empty", "")});
    project.setDestination(dir.path("data.dsr"));
    project.setScript(dir.path("game.dsc"));
    test::SilentLog silent;
    ASSERT_EQ(compile(project, silent), CompileResult::Succeeded);
    std::filesystem::remove_all(files);
    ASSERT_FALSE(verify(verifyRequest(project)).upToDate());

    RecordingLog log;
    EXPECT_EQ(extract(planExtract(project), files, Overwrite::No, log), ExtractResult::Succeeded);
    EXPECT_EQ(log.text,
              "extracted Logo.BMP (4 bytes, from 0)\r\n"
              "extracted click.wav (300000 bytes, from 4)\r\n"
              "extracted empty (0 bytes, from 300004)");
    EXPECT_EQ(log.begun, 1);
    EXPECT_EQ(log.finished, 1);
    EXPECT_TRUE(verify(verifyRequest(project)).upToDate());
    EXPECT_EQ(slurp(dir.path("files/Logo.BMP")), "BM 1");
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
    EXPECT_EQ(extract(planExtract(p.project), out.path(""), Overwrite::No, log), ExtractResult::Cancelled);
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
#endif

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
