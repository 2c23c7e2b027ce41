/*
 * Runs the ravelbox-cli program end to end through the shell helpers of cli_run.h and checks its
 * exit status, its standard output, the standard error it is sent into a file, and the files it
 * leaves on disk. Each test builds its own project in a fresh TempDir: the destination, the
 * mapping flag ("1" or empty), the script, then one packed file per line, each line ended by CR
 * LF. The POSIX-only tests fork the program themselves to control its standard output and its
 * signals. The Windows-only tests feed it names outside the ANSI code page or names from
 * double-byte code pages.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>

#include "double_byte_names.h"
#include "platform/code_page.h"
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "cli_run.h"
#include "packing/compiler.h"
#include "packing/extract.h"
#include "platform/files.h"
#include "project/project_file.h"
#include "temp_dir.h"

using namespace ravelbox::test;

using namespace std::string_literals;

namespace {

TEST(Cli, CompilesAProjectAndPrintsTheLogWithNewlines) {
    TempDir dir;
    const std::string a = dir.write("a.txt", "hello"), b = dir.write("b.txt", "!");
    const std::string dest = dir.path("r.dsr"), script = dir.path("s.dsc");
    // The mapping flag "1" makes the compile update the script; the log is compared with bare
    // newlines because cli_run reads the Windows output in text mode.
    const std::string project = dir.write("p.rsc", dest + "\r\n1\r\n" + script + "\r\n" + a + "\r\n" + b + "\r\n");
    const CliRun run = cli("compile " + q(project));
    EXPECT_EQ(run.status, 0);
    // The log creates the destination first, packs each file in project order, and updates the
    // script last.
    EXPECT_EQ(run.out, "Ravelbox V1.3\n\nCreating \"" + dest + "\"... done.\nCompiling resource file \"" + a +
                           "\"... done.\nCompiling resource file \"" + b + "\"... done.\nUpdating script file \"" +
                           script + "\"... done.\n\nCompilation succeeded.\n");
    // The resource is the files joined in project order: "hello" then "!", six bytes.
    EXPECT_EQ(slurp(dest), "hello!");
    // Each packed file gets a variable named from its file name with the dot turned into "_",
    // pointing into %%rscfile at its offset: b.txt follows a.txt's five bytes, so its offset is 5.
    EXPECT_NE(slurp(script).find("  %%b_txt = %%rscfile|5\r\n"), std::string::npos);

    const CliRun list = cli("list " + q(project));
    EXPECT_EQ(list.status, 0);
    // list prints offset, size and path, separated by tabs: a at 0 for 5 bytes, then b at 5 for 1
    // byte.
    EXPECT_EQ(list.out, "0\t5\t" + a + "\n5\t1\t" + b + "\n");
}

TEST(Cli, ExitCodes) {
    TempDir dir;
    const std::string fifo = dir.nonRegularFile();
    // A project whose only packed file is not a regular file, with the mapping and script lines
    // left empty.
    const std::string withFifo = dir.write("fifo.rsc", dir.path("r.dsr") + "\r\n\r\n\r\n" + fifo + "\r\n");
    // Three empty lines give a project with no destination, which the compile refuses.
    const std::string refused = dir.write("refused.rsc", "\r\n\r\n\r\n");
    // The single packed file named here does not exist.
    const std::string missingFile =
        dir.write("missing.rsc", dir.path("r.dsr") + "\r\n\r\n\r\n" + dir.path("nope") + "\r\n");
    struct Case {
        std::string args;
        int status;
    };
    // Status 1 is a project that cannot be compiled, listed or verified, and 2 is a usage error:
    // no command, a missing project, an unknown command or an unknown option. A missing packed
    // file only warns, so list still ends with 0.
    for (const Case& c :
         {Case{"compile " + q(refused), 1}, Case{"compile " + q(missingFile), 1},
          Case{"compile " + q(dir.path("none.rsc")), 1}, Case{"list " + q(dir.path("none.rsc")), 1},
          Case{"list " + q(missingFile), 0}, Case{"compile " + q(withFifo), 1}, Case{"list " + q(withFifo), 1},
          Case{"", 2}, Case{"compile", 2}, Case{"frobnicate x", 2}, Case{"--help", 0}, Case{"--version", 0},
          Case{"verify", 2}, Case{"verify " + q(dir.path("none.rsc")), 1}, Case{"verify " + q(refused), 1},
          Case{"verify " + q(missingFile), 1}, Case{"list --json " + q(dir.path("none.rsc")), 1},
          Case{"compile --if-changed " + q(refused), 1}, Case{"list --frob " + q(missingFile), 2}})
        EXPECT_EQ(cli(c.args).status, c.status) << c.args;
    // A missing file is listed with empty offset and size columns.
    EXPECT_EQ(cli("list " + q(missingFile)).out, "\t\t" + dir.path("nope") + "\n");
    EXPECT_EQ(cli("compile " + q(withFifo)).out, "") << "a file that cannot be opened stops the run before the log";
    // The refused compile still prints the log's header and blank lines before its fatal error.
    EXPECT_EQ(cli("compile " + q(refused)).out,
              "Ravelbox V1.3\n\n\nFatal error: you should specify a destination file!\n");
}

// A file that is no project, or a corrupted one, is refused by every command
// that reads a project: exit 1, the reason on standard error, nothing written
// (a script's first line was once taken for the resource to create).
TEST(Cli, WhatIsNoProjectOrIsCorruptedIsRefusedByEveryCommand) {
    // An empty error stands for the corrupted-project warning, which then replaces the whole line;
    // otherwise the line is the program name, the path, and this text.
    struct File {
        const char* name;
        std::string text;
        std::string error;  // after the path
    };
    // game.dsc is a script and no project at all; short.rsc stops after its second line, so it
    // reads as a corrupted project.
    const File files[] = {
        {"game.dsc", "title Game\r\n\r\n  dialog create,Game,-1,0,240,160\r\n:evloop\r\nwait event\r\n",
         " is not a Ravelbox project."},
        {"short.rsc", "out.dsr\r\n1\r\n", ""},
    };
    for (const File& f : files) {
        for (const std::string command :
             {"list", "list --json", "compile", "compile --if-changed", "verify", "extract --list"}) {
            TempDir dir;
            const std::string path = dir.write(f.name, f.text), errors = dir.path("stderr");
            // The arguments hold "2>", so cli adds no stderr discard of its own and the messages
            // land in the errors file.
            const CliRun run = cli(command + " " + q(path) + " 2>" + q(errors));
            EXPECT_EQ(run.status, 1) << command << " " << f.name;
            EXPECT_EQ(run.out, "") << command << " " << f.name;
            const std::string said =
                f.error.empty() ? "Warning: This project file is corrupted." : "ravelbox-cli: " + path + f.error;
            EXPECT_EQ(slurp(errors), said + kLineEnd) << command << " " << f.name;
            EXPECT_EQ(slurp(path), f.text);
            // Only the project and the errors file may be in the folder, so the count must be
            // exactly 2.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.root()), {}), 2) << "nothing was written";
        }
    }
}

// Another process holding a compile's lock (as a second compile would): the
// compile is refused before it creates anything, and runs once the lock is gone.
TEST(Cli, ACompileWritingTheSameResourceOrScriptAsAnotherIsRefused) {
    TempDir dir;
    const std::string a = dir.write("a.txt", "hello");
    std::filesystem::create_directories(dir.path("out"));
    const std::string dest = dir.path("out/r.dsr"), script = dir.path("out/s.dsc");
    const std::string project = dir.write("p.rsc", dest + "\r\n1\r\n" + script + "\r\n" + a + "\r\n");
    const std::string errors = dir.path("stderr");
    // The second target spells the script through "out/..", so the lock has to match the file and
    // not its spelling; the message still names the script as the project writes it.
    for (const std::string& target : {dest, dir.path("out/../out/s.dsc")}) {
        // held lives only for one pass of the loop; when it goes out of scope the lock is released
        // before the next pass.
        auto held = ravelbox::WriteLock::tryLock(target);
        ASSERT_TRUE(held);
        EXPECT_FALSE(ravelbox::WriteLock::tryLock(target)) << "one holder at a time";
        const std::string message = "another compile is writing " + (target == dest ? dest : script) + "!";
        // The compile starts only after the lock is taken, so it meets a held lock and refuses.
        const CliRun run = cli("compile " + q(project) + " 2>" + q(errors));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "Ravelbox V1.3\n\n\nFatal error: " + message + "\n");
        EXPECT_EQ(slurp(errors), "ravelbox-cli: " + message + kLineEnd);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path("out"))) << "nothing created";
    }
    // Both locks are gone by now, so the same project compiles.
    EXPECT_EQ(cli("compile " + q(project)).status, 0);
    EXPECT_EQ(slurp(dest), "hello");
    // The out folder holds just the resource and the script.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("out")), {}), 2);
}

TEST(Cli, VerifyPrintsEachDifferenceAndCompileIfChangedSkipsAnUpToDateResource) {
    TempDir dir;
    const std::string a = dir.write("a.txt", "abc"), b = dir.write("b.txt", "hello");
    const std::string dest = dir.path("r.dsr"), script = dir.path("s.dsc");
    const std::string project = dir.write("p.rsc", dest + "\r\n1\r\n" + script + "\r\n" + a + "\r\n" + b + "\r\n");

    // Nothing has been compiled yet: the resource and the script's block are both missing, two
    // differences, exit 1.
    CliRun run = cli("verify " + q(project));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, dest + ": the resource is missing\n" + script + ": the script has no block\n2 differences\n");

    // The project is out of date, so --if-changed runs a full compile.
    run = cli("compile --if-changed " + q(project));
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Compilation succeeded."), std::string::npos) << run.out;
    run = cli("verify " + q(project));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "up to date\n");

    std::filesystem::remove(dest);
    std::filesystem::copy_file(a, dest);  // stands for a resource nobody should overwrite
    std::ofstream(dest, std::ios::binary | std::ios::app) << "hello";
    // The resource built by hand holds exactly "abc" then "hello", what a compile would write, so
    // --if-changed writes nothing and reports it up to date.
    run = cli("compile --if-changed " + q(project));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Up to date: " + dest + "\n");

    // a grows by one byte: verify reports the size change, and the script's block differs because
    // b's offset moves from 3 to 4.
    std::ofstream(a, std::ios::binary) << "abcd";
    run = cli("verify " + q(project));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, a + ": size 3 -> 4\n" + script + ": the script's block differs\n2 differences\n");
    run = cli("compile --if-changed " + q(project));
    EXPECT_EQ(run.status, 0);
    // The compile rebuilds the resource from "abcd" and "hello".
    EXPECT_EQ(slurp(dest), "abcdhello");
}

// The files lost, the resource and the script kept: extract gives them back,
// and verify finds the project as the compile left it.
TEST(Cli, ExtractGivesBackLostFilesAndRefusesToWriteOverAny) {
    TempDir dir;
    // sep is the one-character path separator that the extract messages put between folder and
    // name.
    const std::string files = dir.path("files"), sep(1, ravelbox::test::kSeparator);
    const std::string a = dir.write("files/a.txt", "abc"), b = dir.write("files/b.txt", "hello");
    const std::string dest = dir.path("r.dsr"), script = dir.path("s.dsc");
    const std::string project = dir.write("p.rsc", dest + "\r\n1\r\n" + script + "\r\n" + a + "\r\n" + b + "\r\n");
    ASSERT_EQ(cli("compile " + q(project)).status, 0);
    // The packed files are gone; the resource, the script and the project remain.
    std::filesystem::remove_all(dir.root() / "files");

    // extract --list reads offsets and sizes from the project and shows each file's name part
    // only.
    EXPECT_EQ(cli("extract --list " + q(project)).out, "0\t3\ta.txt\n3\t5\tb.txt\n");
    // Each file is written into the folder under the name part of its project path.
    CliRun run = cli("extract " + q(project) + " " + q(files));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "extracted a.txt (3 bytes, from 0)\nextracted b.txt (5 bytes, from 3)\n\n2 files, 8 bytes\n");
    // The extracted files equal the originals, so verify finds the project up to date.
    EXPECT_EQ(cli("verify " + q(project)).out, "up to date\n");

    const std::string errors = dir.path("stderr");
    // b now differs; extract checks every target before it writes any, so both files are reported,
    // nothing is written, and b keeps "mine".
    std::ofstream(b, std::ios::binary) << "mine";
    run = cli("extract " + q(project) + " " + q(files) + " 2>" + q(errors));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(slurp(errors), "ravelbox-cli: " + files + sep + "a.txt exists already" + kLineEnd +
                                 "ravelbox-cli: " + files + sep + "b.txt exists already" + kLineEnd +
                                 "ravelbox-cli: nothing was written (--force writes over them)" + kLineEnd);
    EXPECT_EQ(slurp(b), "mine");
    // --force writes over both files, so b returns to "hello".
    EXPECT_EQ(cli("extract --force " + q(project) + " " + q(files)).status, 0);
    EXPECT_EQ(slurp(b), "hello");

    // The project lost too: the script's block names the files after their variables.
    run = cli("extract --script " + q(script) + " " + q(dest) + " " + q(dir.path("again")));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "extracted a_txt (3 bytes, from 0)\nextracted b_txt (5 bytes, from 3)\n\n2 files, 8 bytes\n");
    EXPECT_EQ(slurp(dir.path("again") + sep + "b_txt"), "hello");

    // A block that no longer goes with the resource, and no files to measure.
    std::ofstream(dest, std::ios::binary | std::ios::app) << "grown";
    // The resource is cut to its first 2 bytes, while the block still places b at 3.
    std::filesystem::resize_file(dest, 2);
    // The slices are checked before anything is made, so the target folder "none" is never
    // created.
    run = cli("extract " + q(project) + " " + q(dir.path("none")) + " 2>" + q(errors));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(slurp(errors), "ravelbox-cli: the slice of b.txt starts at 3, past the resource's end (2 bytes)" +
                                 std::string(kLineEnd));
    EXPECT_FALSE(std::filesystem::exists(dir.root() / "none"));

    // No project, no target folder, an unknown option and an extra argument are all usage errors,
    // status 2.
    for (const std::string& usage : {std::string("extract"), "extract " + q(project),
                                     "extract --frob " + q(project) + " x", "extract " + q(project) + " x y"})
        EXPECT_EQ(cli(usage).status, 2) << usage;
}

// Without a block to go by, the slices come from the files' sizes now, which
// standard error tells before the list or the files.
TEST(Cli, ExtractWarnsWhenTheSlicesComeFromTheFilesSizes) {
    TempDir dir;
    const std::string a = dir.write("a.txt", "abc"), dest = dir.path("r.dsr"), errors = dir.path("stderr");
    // The mapping and script lines are empty, so there is no block to read the slices from.
    const std::string project = dir.write("p.rsc", dest + "\r\n0\r\n\r\n" + a + "\r\n");
    ASSERT_EQ(cli("compile " + q(project)).status, 0);
    for (const std::string& command :
         {"extract --list " + q(project), "extract " + q(project) + " " + q(dir.path("out"))}) {
        EXPECT_EQ(cli(command + " 2>" + q(errors)).status, 0) << command;
        // The warning goes to standard error both for the listing and for the extraction.
        EXPECT_EQ(slurp(errors), std::string("Warning: ") + ravelbox::kSlicesFromSizes + kLineEnd) << command;
    }
}

#ifndef _WIN32
// list measures each file, warning of every missing one before it refuses one
// it cannot open; extract places the files by their sizes without opening any.
TEST(Cli, ListRefusesAFileItCannotOpenAfterTheWarningsAndExtractNever) {
    TempDir dir;
    // e.bin is empty, so its slice has size 0.
    const std::string a = dir.write("a.txt", "abc"), e = dir.write("e.bin", ""), dest = dir.path("r.dsr");
    const std::string missing = dir.path("missing"), errors = dir.path("stderr");
    const std::string project = dir.write("p.rsc", dest + "\r\n\r\n\r\n" + a + "\r\n" + e + "\r\n");
    ASSERT_EQ(cli("compile " + q(project)).status, 0);
    std::filesystem::remove(e);
    ASSERT_EQ(dir.nonRegularFile(), dir.path("fifo"));
    // e.bin is now a FIFO: opening it would block, yet extract --list still reports it without
    // opening it.
    std::filesystem::rename(dir.path("fifo"), e);
    CliRun run = cli("extract --list " + q(project) + " 2>" + q(errors));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "0\t3\ta.txt\n3\t0\te.bin\n");

    const std::string listed =
        dir.write("l.rsc", dest + "\r\n\r\n\r\n" + missing + "\r\n" + e + "\r\n" + missing + "\r\n");
    run = cli("list " + q(listed) + " 2>" + q(errors));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string warning = "Warning: " + ravelbox::missingFileWarning(missing) + kLineEnd;
    // rfind at position 0 tests that the text starts with this prefix; the system's reason after
    // the last ": " is left unchecked.
    EXPECT_EQ(slurp(errors).rfind(warning + warning + "ravelbox-cli: Cannot open file " + e + ": ", 0), 0u)
        << slurp(errors);
}
#endif

TEST(Cli, ListAsJson) {
    TempDir dir;
    const std::string a = dir.write("Logo.BMP", "abc"), missing = dir.path("logo.bmp.gone");
    const std::string dest = dir.path("r.dsr"), script = dir.path("s.dsc");
    // a is listed twice, with a missing file between its two entries.
    const std::string project =
        dir.write("p.rsc", dest + "\r\n1\r\n" + script + "\r\n" + a + "\r\n" + missing + "\r\n" + a + "\r\n");
    const CliRun run = cli("list --json " + q(project));
    EXPECT_EQ(run.status, 0);
    using nlohmann::json;
    // The missing file has null offset and size and takes no room, so the second a starts at 3;
    // that second a gets the suffix 1 because Logo_BMP is already in use.
    const json expected = {
        {"project", project},
        {"destination", dest},
        {"script", script},
        {"mapping", true},
        {"entries",
         {{{"path", a}, {"exists", true}, {"offset", 0}, {"size", 3}, {"variable", "Logo_BMP"}},
          {{"path", missing}, {"exists", false}, {"offset", nullptr}, {"size", nullptr}, {"variable", "logo_bmp_gone"}},
          {{"path", a}, {"exists", true}, {"offset", 3}, {"size", 3}, {"variable", "Logo_BMP1"}}}}};
    // The JSON values are compared whatever their order; the next check pins the order and the
    // two-space indent.
    EXPECT_EQ(json::parse(run.out), expected);
    EXPECT_EQ(run.out.find("{\n  \"project\""), 0u) << "keys in the documented order";
}

// What verify and compile --if-changed do with a project a compile refuses: the
// compile's own refusal, exit 1, nothing written; before, each said "up to date"
// where the files happened to match.
TEST(Cli, VerifyAndIfChangedRefuseWhatACompileRefuses) {
    struct Case {
        const char* name;
        const char* reason;
        // Writes the project (destination, mapping, script, files) into the folder; returns its path.
        std::function<std::string(const TempDir&)> project;
    };
    // An empty mapping line turns the mapping off; files must carry its own line ends.
    const auto projectFile = [](const TempDir& d, const std::string& dest, const std::string& mapping,
                                const std::string& script, const std::string& files) {
        return d.write("p.rsc", dest + "\r\n" + mapping + "\r\n" + script + "\r\n" + files);
    };
    const Case cases[] = {
        {"ScriptIsDestinationWithMappingOff", ravelbox::kScriptIsDestination,
         [&](const TempDir& d) {
             const std::string dest = d.write("r.dsr", "abc");
             return projectFile(d, dest, "", dest, d.write("a", "abc") + "\r\n");
         }},
        {"DestinationListed", ravelbox::kDestinationListed,
         [&](const TempDir& d) {
             const std::string dest = d.write("r.dsr", "abc");
             return projectFile(d, dest, "", "", d.write("a", "abc") + "\r\n" + dest + "\r\n");
         }},
        {"LargerThanAResourceCanBe", ravelbox::kTooLarge,
         [&](const TempDir& d) {
             const std::string big = d.write("big", "");
             // One byte over the largest resource allowed.
             std::filesystem::resize_file(big, ravelbox::kMaxResourceSize + 1);  // sparse: no disk taken
             return projectFile(d, d.path("r.dsr"), "", "", big + "\r\n");
         }},
        {"ProjectIsDestination", ravelbox::kProjectIsDestination,
         [&](const TempDir& d) { return projectFile(d, d.path("p.rsc"), "", "", d.write("a", "abc") + "\r\n"); }},
        {"ProjectIsScript", ravelbox::kProjectIsScript,
         [&](const TempDir& d) {
             // With the mapping on, the script is the project file itself.
             return projectFile(d, d.path("r.dsr"), "1", d.path("p.rsc"), d.write("a", "abc") + "\r\n");
         }},
        {"ScriptListed", ravelbox::kScriptListed,
         [&](const TempDir& d) {
             const std::string script = d.write("s.dsc", "title x\r\n");
             return projectFile(d, d.path("r.dsr"), "1", script, d.write("a", "abc") + "\r\n" + script + "\r\n");
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string project = c.project(dir);
        // The project and the resource are read first so the checks below can show neither was
        // changed.
        const std::string before = slurp(project), errors = dir.path("stderr");
        const std::string resource = slurp(dir.path("r.dsr"));

        // verify prints nothing on standard output; the compile's reason goes to standard error.
        CliRun run = cli("verify " + q(project) + " 2>" + q(errors));
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(slurp(errors), "ravelbox-cli: " + std::string(c.reason) + kLineEnd) << c.name;

        // --if-changed refuses just as a plain compile does: the log ends in the fatal error and
        // standard error repeats the reason.
        run = cli("compile --if-changed " + q(project) + " 2>" + q(errors));
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out, "Ravelbox V1.3\n\n\nFatal error: " + std::string(c.reason) + "\n") << c.name;
        EXPECT_EQ(slurp(errors), "ravelbox-cli: " + std::string(c.reason) + kLineEnd) << c.name;
        EXPECT_EQ(slurp(project), before) << c.name;
        EXPECT_EQ(slurp(dir.path("r.dsr")), resource) << c.name;
    }
}

// A script holding a NUL byte (a binary file, a UTF-16 text) would be cut at
// it: it is not updated, the compile fails with both files as they were, and
// verify fails the same way rather than saying "up to date".
TEST(Cli, AScriptHoldingANulByteIsNeverUpdatedNorUpToDate) {
    // The s suffix keeps the embedded NUL bytes; a plain literal would end the string at the first
    // one.
    const std::string texts[] = {"  rem mine\r\n\0and the rest\r\n"s, "\xFF\xFE r\0e\0m\0\r\0\n\0"s};
    for (const std::string& text : texts) {
        TempDir dir;
        const std::string a = dir.write("a", "abc"), dest = dir.write("r.dsr", "old"),
                          script = dir.write("s.dsc", text);
        const std::string project = dir.write("p.rsc", dest + "\r\n1\r\n" + script + "\r\n" + a + "\r\n");
        const std::string message =
            "Cannot update script file " + script + ": it holds a NUL byte (is it a text file?)";
        const std::string errors = dir.path("stderr");

        CliRun run = cli("compile " + q(project) + " 2>" + q(errors));
        EXPECT_EQ(run.status, 1);
        // Only the text after the log's last blank line is compared, where the fatal error stands.
        EXPECT_EQ(run.out.substr(run.out.rfind("\n\n") + 2), "Fatal error: " + message + "\n");
        EXPECT_EQ(slurp(errors), "ravelbox-cli: " + message + kLineEnd);
        // The resource keeps "old", so the failure comes before anything is replaced.
        EXPECT_EQ(slurp(dest), "old");
        EXPECT_EQ(slurp(script), text);

        // verify refuses with the same message rather than comparing the files.
        run = cli("verify " + q(project) + " 2>" + q(errors));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(slurp(errors), "ravelbox-cli: " + message + kLineEnd);
    }
}

// A failure on standard error names the system's reason after the message;
// the compile's log keeps the message alone.
TEST(Cli, FailuresNameTheSystemsReason) {
    TempDir dir;
    // The destination's folder does not exist, so creating the resource fails.
    const std::string a = dir.write("a", "abc"), dest = dir.path("no-such-folder/r.dsr");
    const std::string project = dir.write("p.rsc", dest + "\r\n\r\n\r\n" + a + "\r\n");
    const std::string errors = dir.path("stderr");
#ifdef _WIN32
    const std::string notFound = "";  // the words differ between versions of the system
#else
    const std::string notFound = "No such file or directory";
#endif
    struct Case {
        std::string args, message;
    };
    for (const Case& c : {Case{"compile " + q(project), "Cannot create file " + dest},
                          Case{"list " + q(dir.path("none.rsc")), "Cannot open file " + dir.path("none.rsc")}}) {
        const CliRun run = cli(c.args + " 2>" + q(errors));
        EXPECT_EQ(run.status, 1) << c.args;
        const std::string line = slurp(errors), start = "ravelbox-cli: " + c.message + ": ";
        EXPECT_EQ(line.substr(0, start.size()), start) << line;
        // At least one character must sit between the prefix and the line end, which is the
        // system's reason.
        EXPECT_GT(line.size(), start.size() + std::string(kLineEnd).size()) << "a reason follows: " << line;
        if (!notFound.empty()) {
            EXPECT_EQ(line, start + notFound + kLineEnd);
        }
        // Only compile writes a log, and there the message appears without the system's reason.
        if (c.args.rfind("compile", 0) == 0) {
            EXPECT_EQ(run.out.substr(run.out.rfind("\n\n") + 2), "Fatal error: " + c.message + "\n")
                << "the log keeps its text";
        }
    }
}

// The block's own variable is %%rscfile: a file of that name takes the next one.
TEST(Cli, AFileNamedRscfileTakesTheNextName) {
    TempDir dir;
    // Both names clash with %%rscfile, the second differing only in letter case.
    const std::string a = dir.write("rscfile", "abc"), b = dir.write("sub/RscFile", "d");
    const std::string dest = dir.path("r.dsr"), script = dir.path("s.dsc");
    const std::string project = dir.write("p.rsc", dest + "\r\n1\r\n" + script + "\r\n" + a + "\r\n" + b + "\r\n");
    ASSERT_EQ(cli("compile " + q(project)).status, 0);
    const std::string text = slurp(script);
    // The first file becomes rscfile1 at offset 0 and the second RscFile2 at offset 3, keeping its
    // own letter case.
    EXPECT_NE(text.find("\r\n  %%rscfile1 = %%rscfile|0\r\n  %%RscFile2 = %%rscfile|3\r\n"), std::string::npos) << text;
    const auto list = nlohmann::json::parse(cli("list --json " + q(project)).out);
    EXPECT_EQ(list["entries"][0]["variable"], "rscfile1");
    EXPECT_EQ(list["entries"][1]["variable"], "RscFile2");
}

#ifndef _WIN32
// Runs ravelbox-cli with its standard output on out and its standard error
// into errors; SIGPIPE ignored (as a parent may leave it) or at its default.
CliRun cliWithStdout(int out, bool ignorePipeSignal, const std::vector<std::string>& args, const std::string& errors) {
    // The child sets SIGPIPE to ignored or default before execv, and both dispositions carry over
    // into the program; a handler would not.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGPIPE, ignorePipeSignal ? SIG_IGN : SIG_DFL);
        ::dup2(out, 1);
        // The errors file is truncated on every run, so each check reads only this run's messages.
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        // argv[0] is the program's path, and the list ends with the null pointer execv needs.
        std::vector<char*> argv{const_cast<char*>(RAVELBOX_CLI)};
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(RAVELBOX_CLI, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A death by signal is reported as 128 plus the signal number, as shells report it; nothing is
    // captured, since standard output went to out.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1, {}};
}

// Output that cannot be written is a failure (exit 1, the reason on standard
// error), as in the system's own tools; a reader that stops early (| head)
// ends the program quietly through SIGPIPE.
TEST(Cli, OutputThatCannotBeWrittenIsAFailure) {
    TempDir dir;
    const std::string a = dir.write("a", "abc");
    const std::string project = dir.write("p.rsc", dir.path("r.dsr") + "\r\n\r\n\r\n" + a + "\r\n");
    const std::string errors = dir.path("stderr");
    const std::vector<std::vector<std::string>> commands = {
        {"list", project}, {"list", "--json", project}, {"compile", project}, {"verify", project}, {"--help"}};
    for (const auto& args : commands) {
        // For a single-argument command 1 % 1 is 0, so the name repeats it: "--help --help".
        const std::string name = args.front() + " " + args[1 % args.size()];
        // Every write to /dev/full fails with "No space left on device".
        const int full = ::open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        CliRun run = cliWithStdout(full, false, args, errors);
        ::close(full);
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(slurp(errors), "ravelbox-cli: write error: No space left on device\n") << name;

        // The read end is closed before the program starts, so every write to the pipe fails with
        // EPIPE.
        for (const bool ignored : {true, false}) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            ::close(ends[0]);  // nobody reads
            run = cliWithStdout(ends[1], ignored, args, errors);
            ::close(ends[1]);
            if (ignored) {
                // With SIGPIPE ignored, the failed write reaches the program as an error, and it
                // reports it and exits 1.
                EXPECT_EQ(run.status, 1) << name;
                EXPECT_EQ(slurp(errors), "ravelbox-cli: write error: Broken pipe\n") << name;
            } else {
                // At its default, SIGPIPE ends the program before it can print anything.
                EXPECT_EQ(run.status, 128 + SIGPIPE) << name;
                EXPECT_EQ(slurp(errors), "") << name << ": quiet";
            }
        }
    }
}

// Runs ravelbox-cli with signal already pending: it arrives as soon as the
// program stops blocking it, which is before any work, so the test needs no timing.
CliRun cliWithPendingSignal(int signal, const std::string& projectPath) {
    int out[2];
    // With no pipe to read from, -1 is returned without starting the program.
    if (::pipe(out) != 0) return {-1, {}};
    const pid_t child = ::fork();
    if (child == 0) {
        // The signal is blocked and then raised, so it stays pending; both the mask and the
        // pending signal carry over through execl, and the program gets the signal as soon as it
        // unblocks it.
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, signal);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        ::raise(signal);
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execl(RAVELBOX_CLI, RAVELBOX_CLI, "compile", projectPath.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent closed its write end, so read returns 0 once the child exits and the loop ends.
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

TEST(Cli, InterruptCancelsTheCompileLeavingTheLastResourceAndScript) {
    for (const int signal : {SIGINT, SIGTERM}) {
        TempDir dir;
        const std::string a = dir.write("a.txt", "abc");
        // The resource and the script already hold content the cancelled compile must leave
        // untouched.
        const std::string dest = dir.write("out/r.dsr", "old"), script = dir.write("out/s.dsc", "mine\r\n");
        const std::string project = dir.write("p.rsc", dest + "\r\n1\r\n" + script + "\r\n" + a + "\r\n");
        const CliRun run = cliWithPendingSignal(signal, project);
        EXPECT_EQ(run.status, 1) << signal;
        // The log shows the destination being created and then the cancellation, with no resource
        // or script step after it.
        EXPECT_EQ(run.out, "Ravelbox V1.3\n\nCreating \"" + dest + "\"... done.\n\nCompilation cancelled.\n") << signal;
        EXPECT_EQ(slurp(dest), "old");
        EXPECT_EQ(slurp(script), "mine\r\n");
        // The out folder holds only the two original files: no partial file is left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("out")), {}), 2) << "nothing left behind";
    }
}
#endif

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// A build step starts the program for every compile: the system's loader maps
// the C library and nothing of the C++ runtime (the sanitizers bring their own).
TEST(Cli, StartsWithoutLoadingTheCppRuntime) {
    // With LD_TRACE_LOADED_OBJECTS set, the glibc loader lists the libraries the program would
    // load and exits without running it.
    const CliRun run = finish(startShell("LD_TRACE_LOADED_OBJECTS=1 " + q(program())));
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("libc.so"), std::string::npos) << run.out;
    for (const char* library : {"libstdc++", "libgcc_s", "libm.so"})
        EXPECT_EQ(run.out.find(library), std::string::npos) << run.out;
}
#endif

#ifdef _WIN32
// A letter the ANSI code page lacks is refused, never read as its look-alike:
// the project "\u0142.rsc" is not taken for "l.rsc".
TEST(Cli, RefusesAnArgumentTheCodePageCannotName) {
    TempDir dir;
    // l.rsc is a real project, so reading the argument as its look-alike would find it and list
    // it.
    dir.write("l.rsc", dir.path("r.dsr") + "\r\n\r\n\r\n" + dir.write("a", "x") + "\r\n");
    const std::wstring project = ravelbox::toWide(dir.path("")) + L"\u0142.rsc";
    // The command is built in UTF-16 directly and passed as a whole; q would pass through a narrow
    // string, which cannot hold the letter.
    const CliRun run = finish(startShell(ravelbox::toWide(q(program())) + L" list \"" + project + L"\"" + L" 2>NUL"));
    // The argument cannot be named in the code page, so it is a usage error, status 2.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
}

// Destination, script, packed files and project named with letters whose
// second byte is "\": the block names the whole destination, each variable is
// the rule's form of the whole name's bytes.
TEST(DoubleByteCodePage, TheCliCompileWritesTheWholeNames) {
    const auto* names = ravelbox::test::doubleByteNames();
    // doubleByteNames returns null unless the code page is double-byte.
    if (!names) GTEST_SKIP() << "runs under a double-byte code page";
    const std::string a = names->firstBytes, b = names->secondBytes;
    TempDir dir;
    const std::string one = dir.path(a + ".txt"), two = dir.path(b + a + ".bin");
    const std::string dest = dir.path(a + ".dsr"), script = dir.path(b + ".dsc");
    ravelbox::replaceFile(one, "one");
    ravelbox::replaceFile(two, "two");
    ravelbox::replaceFile(script, "title x\r\n");
    const std::string project = dir.path(a + b + ".rsc");
    // The project names the double-byte destination and script, with the mapping on.
    ravelbox::replaceFile(project, dest + "\r\n1\r\n" + script + "\r\n" + one + "\r\n" + two + "\r\n");

    const CliRun run = cli("compile " + q(project));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ravelbox::readFile(dest), "onetwo");
    // The script must match expectedScript's text: the block names the whole destination, and each
    // variable is built from the whole name's bytes.
    EXPECT_EQ(ravelbox::readFile(script), ravelbox::test::expectedScript(*names, "title x\r\n"));
    // list prints each whole path with its offset and size: "one" at 0, "two" at 3.
    EXPECT_EQ(cli("list " + q(project)).out, "0\t3\t" + one + "\n3\t3\t" + two + "\n");
}
#endif

}  // namespace
