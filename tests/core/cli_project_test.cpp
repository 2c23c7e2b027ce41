// ravelbox-cli new, add and remove, run as a build script runs them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_run.h"
#include "platform/files.h"
#include "temp_dir.h"

using namespace ravelbox::test;

namespace {

#ifdef _WIN32
constexpr const char* kUp = "..\\";
#else
constexpr const char* kUp = "../";
#endif

// A folder with two files to pack and one below it, where each command runs.
class CliProjectTest : public ::testing::Test {
public:
    TempDir dir;
    std::string a = dir.write("a.txt", "a"), b = dir.write("b.txt", "bb");
    std::string c = dir.write(std::string("sub") + kSeparator + "c.txt", "ccc");
    std::string projectFile = dir.path("p.rsc");
    std::string errors = dir.path("stderr");

    // The command run in dir; its standard error kept in errors.
    CliRun run(const std::string& args) { return cli(args + " 2>" + q(errors), inFolder(dir.path(""))); }
    // The lines a project holds, each ended by CR LF.
    static std::string lines(const std::vector<std::string>& fields) {
        std::string text;
        for (const auto& field : fields) text += field + "\r\n";
        return text;
    }
    std::string said() const { return slurp(errors); }
};

TEST_F(CliProjectTest, NewWritesFullPathsAndNeverWritesOverWithoutForce) {
    const CliRun made = run("new p.rsc --resource out" + std::string(1, kSeparator) + "r.dsr --script s.dsc a.txt sub" +
                            kSeparator + "c.txt " + kUp + dir.root().filename().string() + kSeparator + "b.txt");
    ASSERT_EQ(made.status, 0) << said();
    EXPECT_EQ(made.out, "");
    EXPECT_EQ(said(), "");
    const std::string first = lines({dir.path("out") + kSeparator + "r.dsr", "1", dir.path("s.dsc"), a, c, b});
    EXPECT_EQ(slurp(projectFile), first);

    const CliRun again = run("new p.rsc a.txt");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(said(), "ravelbox-cli: " + projectFile + " exists already (--force writes over it)" + kLineEnd);
    EXPECT_EQ(slurp(projectFile), first);

    ASSERT_EQ(run("new --force --no-mapping --script s.dsc p.rsc a.txt").status, 0) << said();
    EXPECT_EQ(slurp(projectFile), lines({"", "", dir.path("s.dsc"), a}));
    ASSERT_EQ(run("new --force p.rsc").status, 0) << said();
    EXPECT_EQ(slurp(projectFile), lines({"", "", ""}));
}

// What is no project (a script, here) is never written over, --force or not,
// nor added to or taken from.
TEST_F(CliProjectTest, AFileThatIsNoProjectIsRefusedByEveryCommand) {
    const std::string text = "title Game\r\n\r\n  dialog create,Game,-1,0,240,160\r\n:evloop\r\nwait event\r\n";
    const std::string script = dir.write("game.dsc", text);
    for (const std::string command : {"new --force game.dsc a.txt", "add game.dsc a.txt", "remove game.dsc a.txt"}) {
        EXPECT_EQ(run(command).status, 1) << command;
        EXPECT_EQ(said(), "ravelbox-cli: " + script + " is not a Ravelbox project." + kLineEnd) << command;
        EXPECT_EQ(slurp(script), text) << command;
    }
}

struct AddCase {
    const char* name;
    std::string args;                // after "add p.rsc"
    std::vector<std::string> files;  // the list after it, by name in dir
};
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class AddTest : public CliProjectTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddTest, PutsTheFilesWhereAsked) {
    dir.write("list.txt", std::string("b.txt\r\n\r\nsub") + kSeparator + "c.txt\n");
    ASSERT_EQ(run("new p.rsc --resource r.dsr a.txt b.txt").status, 0) << said();
    const CliRun added = run("add p.rsc " + GetParam().args);
    ASSERT_EQ(added.status, 0) << said();
    EXPECT_EQ(said(), "");
    std::vector<std::string> fields{dir.path("r.dsr"), "", ""};
    for (const auto& name : GetParam().files) fields.push_back(dir.path(name));
    EXPECT_EQ(slurp(projectFile), lines(fields));
}

const std::string kC = std::string("sub") + kSeparator + "c.txt";
INSTANTIATE_TEST_SUITE_P(
    Cases, AddTest,
    ::testing::Values(AddCase{"AtTheEnd", kC, {"a.txt", "b.txt", kC}},
                      AddCase{"First", "--at 0 " + kC + " a.txt", {kC, "a.txt", "a.txt", "b.txt"}},
                      AddCase{"Between", "--at 1 " + kC, {"a.txt", kC, "b.txt"}},
                      AddCase{"AtTheEndByNumber", "--at 2 " + kC, {"a.txt", "b.txt", kC}},
                      AddCase{"FromAList", "--files-from list.txt a.txt", {"a.txt", "b.txt", "a.txt", "b.txt", kC}},
                      AddCase{
                          "FromStandardInput", "--at 0 --files-from - < list.txt", {"b.txt", kC, "a.txt", "b.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Refused: nothing written, the reason on standard error.
TEST_F(CliProjectTest, WhatCannotBeDoneLeavesTheProjectAsItWas) {
    ASSERT_EQ(run("new p.rsc --resource r.dsr a.txt b.txt").status, 0) << said();
    const std::string before = slurp(projectFile);
    struct Case {
        std::string args;
        int status;
        std::string said;  // the first line, without "ravelbox-cli: "
    };
    const Case cases[] = {
        {"add --at 3 p.rsc sub" + std::string(1, kSeparator) + "c.txt", 1, "--at 3: the project has 2 files"},
        {"add p.rsc a.txt sub", 1, dir.path("sub") + " is a folder: name the files in it"},
        {"add p.rsc --files-from none.txt", 1, "Cannot open file none.txt"},
        {"remove p.rsc a.txt c.txt", 1, "c.txt is not in the project"},
        {"add p.rsc", 2, ""},
        {"remove p.rsc", 2, ""},
        {"add --at x p.rsc a.txt", 2, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args).status, c.status) << c.args;
        if (!c.said.empty()) {
            EXPECT_TRUE(said().starts_with("ravelbox-cli: " + c.said)) << c.args << ": " << said();
        }
        EXPECT_EQ(slurp(projectFile), before) << c.args;
    }
}

// The destination, the script and the project file are left out with a
// warning, by identity or, for one not made yet, by spelling; the rest is added.
TEST_F(CliProjectTest, TheProjectsOwnFilesAreLeftOut) {
    dir.write("s.dsc", "title x\r\n");
    ASSERT_EQ(
        run("new p.rsc --resource r.dsr --script s.dsc a.txt r.dsr ." + std::string(1, kSeparator) + "s.dsc").status,
        0);
    EXPECT_EQ(said(), "Warning: These are the project's own files and were not added: \"" + dir.path("r.dsr") +
                          "\", \"" + dir.path("s.dsc") + "\"." + kLineEnd);
    ASSERT_EQ(run("add p.rsc p.rsc b.txt").status, 0);
    EXPECT_EQ(said(),
              "Warning: These are the project's own files and were not added: \"" + projectFile + "\"." + kLineEnd);
    EXPECT_EQ(slurp(projectFile), lines({dir.path("r.dsr"), "1", dir.path("s.dsc"), a, b}));
}

TEST_F(CliProjectTest, RemoveTakesOutEveryRowThatNamesTheFileHoweverSpelled) {
    ASSERT_EQ(run("new p.rsc a.txt b.txt a.txt sub" + std::string(1, kSeparator) + "c.txt").status, 0);
    ASSERT_EQ(run("remove p.rsc sub" + std::string(1, kSeparator) + ".." + kSeparator + "a.txt").status, 0) << said();
    EXPECT_EQ(slurp(projectFile), lines({"", "", "", b, c}));
    // A file gone since it was added is named by its path.
    std::filesystem::remove(c);
    ASSERT_EQ(run("remove p.rsc " + q(c)).status, 0) << said();
    EXPECT_EQ(slurp(projectFile), lines({"", "", "", b}));
}

TEST_F(CliProjectTest, AMissingFileIsAddedWithAWarning) {
    ASSERT_EQ(run("new p.rsc later.bin").status, 0);
    EXPECT_EQ(said(), "Warning: The file \"" + dir.path("later.bin") + "\" does not exist." + kLineEnd);
    EXPECT_EQ(slurp(projectFile), lines({"", "", "", dir.path("later.bin")}));
}

#ifndef _WIN32
// A path holding a line break would be two lines of the project file: a file
// is left out with the desktop program's warning, a resource or script refused.
TEST_F(CliProjectTest, APathWithALineBreakIsRefused) {
    const std::string broken = dir.write("two\nlines", "x");
    ASSERT_EQ(run("new p.rsc a.txt " + q(broken)).status, 0);
    EXPECT_EQ(said(), "Warning: The name of " + broken + " holds a line break; a project file cannot hold it.\n");
    EXPECT_EQ(slurp(projectFile), lines({"", "", "", a}));
    for (const std::string option : {"--resource", "--script"}) {
        EXPECT_EQ(run("new --force p.rsc " + option + " " + q(broken)).status, 1) << option;
        EXPECT_EQ(said(),
                  "ravelbox-cli: The name of " + broken + " holds a line break; a project file cannot hold it.\n");
        EXPECT_EQ(slurp(projectFile), lines({"", "", "", a}));
    }
}
#endif

TEST(CliHelp, TellsEachProjectCommand) {
    const CliRun help = cli("--help");
    for (const char* command : {"new", "add", "remove"})
        EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << command << help.out;
    EXPECT_NE(cli("new --help").out.find("--no-mapping"), std::string::npos);
    EXPECT_NE(cli("add --help").out.find("--files-from"), std::string::npos);
}

}  // namespace
