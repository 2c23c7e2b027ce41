/*
 * Tests for saving and loading project files. `saveProject` writes the destination, the mapping
 * mark and the script, then one listed path per line, each ended by CR LF. `loadProject` reads
 * such text back into a `Project`, resolving relative paths against the project file's folder and
 * reporting missing files in list order through a `WarningSink`. `Collect` records those warnings
 * so each test can compare the exact list. A successful load leaves the project unmodified and
 * named after the file, while a `NotAProject` refusal leaves it exactly as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/files.h"
#include "project/project_file.h"
#include "temp_dir.h"

using namespace ravelbox;
using ravelbox::test::slurp;
using ravelbox::test::TempDir;

using namespace std::string_literals;

namespace {

struct Collect : WarningSink {
    std::vector<std::string> seen;
    // Warnings are kept in arrival order, so tests also check the order the loader gives them in.
    void warning(const std::string& text) override { seen.push_back(text); }
};

std::vector<std::string> paths(const Project& p) {
    std::vector<std::string> out;
    for (const auto& e : p.entries()) out.push_back(e.path);
    return out;
}

TEST(SaveProject, WritesOneFieldPerLineAndTitlesTheWindow) {
    TempDir dir;
    Project p;
    const std::string empty = dir.path("empty.rsc");
    saveProject(p, empty);
    // An empty project is three empty lines: destination, mapping mark (empty when off) and
    // script, with no path lines after them.
    EXPECT_EQ(slurp(empty), "\r\n\r\n\r\n");

    const std::string a = dir.write("A", "aa"), b = dir.write("B", "b");
    p.setDestination("D");
    p.setScript("S");
    // "aa" is two bytes, so b's offset comes out as 2, checked at the end of this test.
    p.addFiles({a, b});
    const std::string path = dir.path("sub dir/My Project.rsc");
    std::filesystem::create_directories(dir.path("sub dir"));
    // A successful save names the project after the new file and clears the modified mark.
    saveProject(p, path);
    // The mapping line reads "1" because `setScript` turned mapping on.
    EXPECT_EQ(slurp(path), "D\r\n1\r\nS\r\n" + a + "\r\n" + b + "\r\n");
    EXPECT_EQ(p.projectFileName(), path);
    EXPECT_FALSE(p.modified());

    Project q;
    Collect warnings;
    loadProject(q, path, warnings);
    EXPECT_TRUE(warnings.seen.empty());
    EXPECT_EQ(q.destination(), dir.path("sub dir/D")) << "a relative path is taken from the project's folder";
    EXPECT_TRUE(q.mapping());
    EXPECT_EQ(q.script(), dir.path("sub dir/S"));
    EXPECT_EQ(paths(q), (std::vector<std::string>{a, b}));
    // The second row's offset is the first file's size: 0 + 2 = 2.
    EXPECT_EQ(q.entries()[1].offset, 2u);
}

TEST(SaveProject, AFailedSaveCountsAsNotSaved) {
    TempDir dir;
    Project p;
    saveProject(p, dir.path("old.rsc"));
    p.setDestination("D");
    const std::string bad = dir.path("missing-folder/new.rsc");
    // The folder does not exist, so the write fails. The old name and the modified mark must
    // survive, or the unsaved change would look saved.
    EXPECT_THROW(saveProject(p, bad), FileError);
    EXPECT_EQ(p.projectFileName(), dir.path("old.rsc"));
    EXPECT_TRUE(p.modified());
}

struct LoadCase {
    const char* name;
    std::string bytes;
    std::string destination;
    bool mapping;
    std::string script;
    std::vector<std::string> entries;  // "$" stands for the test folder's existing file, "@" for the folder
    std::vector<std::string> warnings;
};
// GoogleTest prints this name for a failing parameter instead of its raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadProject : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadProject, ReadsWhatTheFileSays) {
    TempDir dir;
    const std::string existing = dir.write("f.bin", "xyz");
    const std::string folder = folderPart(existing);
    // Only the first '$' and the first '@' are replaced, which is all any case uses. "@D" becomes
    // the existing file's folder part followed by "D".
    auto expand = [&](std::string s) {
        if (auto at = s.find('$'); at != std::string::npos) s.replace(at, 1, existing);
        if (auto at = s.find('@'); at != std::string::npos) s.replace(at, 1, folder);
        return s;
    };
    const std::string path = dir.write("p.rsc", expand(GetParam().bytes));
    Project p;
    // A stale destination and a cleared mark show that loading overwrites old fields and ends
    // unmodified.
    p.setDestination("stale");
    p.setModified(false);
    Collect warnings;
    loadProject(p, path, warnings);
    EXPECT_EQ(p.destination(), expand(GetParam().destination));
    EXPECT_EQ(p.mapping(), GetParam().mapping);
    EXPECT_EQ(p.script(), expand(GetParam().script));
    std::vector<std::string> want;
    for (const auto& e : GetParam().entries) want.push_back(expand(e));
    EXPECT_EQ(paths(p), want);
    std::vector<std::string> wantWarnings;
    for (const auto& w : GetParam().warnings) wantWarnings.push_back(expand(w));
    EXPECT_EQ(warnings.seen, wantWarnings);
    EXPECT_FALSE(p.modified());
    EXPECT_EQ(p.projectFileName(), path);
}

// An empty mapping line keeps mapping off even with a script, unlike `setScript`. CR LF, lone LF
// and lone CR all end a line, and a missing final break still ends the last path. An empty line
// after the last break is an entry with an empty path, warned as missing. Missing files stay
// listed, and "f.bin" resolves beside the project file. Fewer than three lines is corrupted, and
// then none of the fields are kept: "D" in "TwoLinesAreCorrupted" is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadProject,
    ::testing::Values(
        LoadCase{"ThreeLines", "D\r\n1\r\nS\r\n", "@D", true, "@S", {}, {}},
        LoadCase{"EmptyMarkKeepsItOffEvenWithAScript", "D\r\n\r\nS\r\n$\r\n", "@D", false, "@S", {"$"}, {}},
        LoadCase{"NoFinalBreak", "D\r\n1\r\nS\r\n$", "@D", true, "@S", {"$"}, {}},
        LoadCase{"LoneLf", "D\n1\nS\n$\n", "@D", true, "@S", {"$"}, {}},
        LoadCase{"LoneCr", "D\r1\rS\r$\r", "@D", true, "@S", {"$"}, {}},
        LoadCase{"BlankLineAtEndIsAnEntry",
                 "D\r\n1\r\nS\r\n$\r\n\r\n",
                 "@D",
                 true,
                 "@S",
                 {"$", ""},
                 {"The file \"\" no longer exists!"}},
        LoadCase{"MissingFilesWarnInOrderAndStay",
                 "\r\n\r\n\r\n/no/1\r\n$\r\n/no/2\r\n",
                 "",
                 false,
                 "",
                 {"/no/1", "$", "/no/2"},
                 {"The file \"/no/1\" no longer exists!", "The file \"/no/2\" no longer exists!"}},
        LoadCase{"RelativePathsAreTakenFromTheProjectFolder",
                 "out.dsr\r\n1\r\nsub/s.dsr\r\nf.bin\r\nno.bin\r\n",
                 "@out.dsr",
                 true,
                 "@sub/s.dsr",
                 {"$", "@no.bin"},
                 {"The file \"@no.bin\" no longer exists!"}},
        LoadCase{"EmptyFileIsCorrupted", "", "", false, "", {}, {"This project file is corrupted."}},
        LoadCase{"TwoLinesAreCorrupted", "D\r\n1\r\n", "", false, "", {}, {"This project file is corrupted."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadProject, CanLeaveTheOffsetsToACompile) {
    TempDir dir;
    const std::string missing = dir.path("missing");
    // Empty mapping and script lines, then an existing three-byte file and a path that does not
    // exist.
    const std::string path = dir.write("p.rsc", "D\r\n\r\n\r\n" + dir.write("f", "xyz") + "\r\n" + missing + "\r\n");
    Project p;
    Collect warnings;
    // With `LeaveToCompile` no size is recorded, yet missing files are still warned of.
    loadProject(p, path, warnings, LoadOffsets::LeaveToCompile);
    ASSERT_EQ(p.entries().size(), 2u);
    EXPECT_EQ(p.entries()[0].size, std::nullopt) << "measured although left to the compile";
    EXPECT_EQ(warnings.seen, std::vector<std::string>{missingFileWarning(missing)});
    EXPECT_FALSE(p.modified());
}

// Each way of loading warns of the same missing files (a folder is none), in
// list order, before anything else; only Measure refuses a file it cannot open,
// after the warnings, the rows from it on of unknown size.
TEST(LoadProject, EveryWayOfLookingWarnsOfTheSameFiles) {
#ifdef _WIN32
    GTEST_SKIP() << "no file there both exists and cannot be opened for reading";
#endif
    TempDir dir;
    const std::string a = dir.write("a", "xyz"), folder = dir.path("sub"), b = dir.write("b", "hi");
    std::filesystem::create_directories(folder);
    // `nonRegularFile` gives a path that exists but is not a regular file, the one kind `Measure`
    // fails to open.
    const std::string fifo = dir.nonRegularFile(), missing = dir.path("missing"), gone = dir.path("gone");
    const std::string path = dir.write("p.rsc", "D\r\n\r\n\r\n" + a + "\r\n" + missing + "\r\n" + folder + "\r\n" +
                                                    fifo + "\r\n" + gone + "\r\n" + b + "\r\n");
    // The folder is warned of as missing, in list order between the two missing paths.
    const std::vector<std::string> warned{missingFileWarning(missing), missingFileWarning(folder),
                                          missingFileWarning(gone)};
    using Sizes = std::vector<std::optional<std::uint64_t>>;
    struct Case {
        LoadOffsets offsets;
        Sizes sizes;
        bool refused;
    };
    const auto none = std::nullopt;
    // `Measure` sizes "a" as 3, then throws at the fifo, after all warnings, leaving it and "b"
    // unknown, yet all six rows are still listed. `LeaveToCompile` sizes nothing. `Look` gives the
    // fifo a size of 0 and "b" its 2 bytes without refusing anything.
    for (const Case& c : {Case{LoadOffsets::Measure, {3, none, none, none, none, none}, true},
                          Case{LoadOffsets::LeaveToCompile, {none, none, none, none, none, none}, false},
                          Case{LoadOffsets::Look, {3, none, none, 0, none, 2}, false}}) {
        Project p;
        Collect warnings;
        bool refused = false;
        try {
            loadProject(p, path, warnings, c.offsets);
        } catch (const FileError& e) {
            refused = true;
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + fifo);
        }
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(warnings.seen, warned);
        Sizes sizes;
        for (const auto& entry : p.entries()) sizes.push_back(entry.size);
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_FALSE(p.modified());
    }
}

TEST(LoadProject, AnUnreadableFileLeavesAnEmptyProjectTitledAfterIt) {
    TempDir dir;
    Project p;
    // A row already in the project shows that a failed load empties the list instead of keeping
    // it.
    p.addFiles({dir.write("x", "x")});
    p.setModified(false);
    Collect warnings;
    const std::string path = dir.path("gone.rsc");
    try {
        loadProject(p, path, warnings);
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
    }
    EXPECT_TRUE(p.entries().empty());
    // The unreadable path still becomes the project's name.
    EXPECT_EQ(p.projectFileName(), path);
}

// What the loader makes of a file that is not quite a project: a NUL byte ends
// the text (a warning says so, once); a line longer than any path a project
// can hold makes it corrupted, read no further than that line.
TEST(LoadProject, ANulByteEndsTheTextAndALongLineMakesItCorrupted) {
    // This line is exactly `kLongestProjectLine` bytes long, the longest accepted. One more byte
    // makes the file corrupted.
    const std::string longest = "/" + std::string(kLongestProjectLine - 1, 'x');
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> warnings;
        std::string destination;
        std::vector<std::string> files;
        bool corrupted, heldNul;
    };
    // The `s` suffix keeps bytes after an embedded NUL, which a plain C string literal would cut
    // off. In "NulInAPath" the text ends at the NUL, so the path is "/fi", "lost" is never read,
    // and the NUL warning comes before the missing-file one. "OneHugeLine" is 4u << 20 = 4194304
    // bytes with no break. A corrupted file keeps no destination and no files.
    const Case cases[] = {
        {"NulInAPath",
         "/D\r\n\r\n\r\n/fi\0le\r\nlost\r\n"s,
         {kNulWarning, missingFileWarning("/fi")},
         "/D",
         {"/fi"},
         false,
         true},
        {"LongestLine",
         "/D\r\n\r\n\r\n" + longest + "\r\n",
         {missingFileWarning(longest)},
         "/D",
         {longest},
         false,
         false},
        {"LineTooLong", "/D\r\n\r\n\r\n" + longest + "x\r\nmore\r\n", {kCorruptedWarning}, "", {}, true, false},
        {"OneHugeLine", std::string(4u << 20, 'y'), {kCorruptedWarning}, "", {}, true, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Project p;
        Collect warnings;
        // Besides the warnings, `loadProject` returns `LoadFindings` flags for a corrupted file
        // and for text cut at a NUL.
        const LoadFindings found = loadProject(p, dir.write("p.rsc", c.text), warnings);
        EXPECT_EQ(warnings.seen, c.warnings) << c.name;
        EXPECT_EQ(p.destination(), c.destination) << c.name;
        EXPECT_EQ(paths(p), c.files) << c.name;
        EXPECT_EQ(found.corrupted, c.corrupted) << c.name;
        EXPECT_EQ(found.heldNul, c.heldNul) << c.name;
    }
}

// Files that show themselves to be something else: a project's writer never
// writes VDS code, a mapping line other than "1", or bytes with a NUL among the
// fields. Loading one would list its lines as files and a save would write over it.
struct OtherFile {
    const char* name;
    std::string bytes;
};
void PrintTo(const OtherFile& c, std::ostream* os) { *os << c.name; }

class NoProject : public ::testing::TestWithParam<OtherFile> {};

TEST_P(NoProject, IsRefusedAndTheProjectStaysAsItWas) {
    TempDir dir;
    const std::string path = dir.write("file", GetParam().bytes);
    const std::string kept = dir.write("kept.bin", "kept");
    Project p;
    // Destination, one row and a name are set so that each can be checked as unchanged after the
    // refusal.
    p.setDestination("/kept.dsr");
    p.addFiles({kept});
    p.setProjectFileName("/kept.rsc");
    Collect warnings;
    try {
        loadProject(p, path, warnings);
        FAIL() << "loaded";
    } catch (const NotAProject& e) {
        EXPECT_EQ(std::string(e.what()), path + " is not a Ravelbox project.");
    }
    // The refusal comes before any missing-file check, so nothing is warned of.
    EXPECT_TRUE(warnings.seen.empty());
    EXPECT_EQ(p.destination(), "/kept.dsr");
    EXPECT_EQ(paths(p), std::vector<std::string>{kept});
    EXPECT_EQ(p.projectFileName(), "/kept.rsc");
    // The mark set by the setters above is kept: a refused load touches nothing.
    EXPECT_TRUE(p.modified());
}

// Scripts as VDS authors write them: commands at the margin or indented,
// labels, comments, variables, with and without a generated block, CR LF or LF.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoProject,
    ::testing::Values(
        OtherFile{"ScriptCrLf",
                  "title Clock\r\n  DIALOG CREATE,Clock,-1,0,200,80\r\n  DIALOG SHOW\r\n:Evloop\r\n"
                  "  wait event\r\n  goto @event()\r\n:Close\r\n  exit\r\n"},
        OtherFile{"ScriptLfWithAnEmptySecondLine",
                  "title Clock\n\ndialog create,Clock,-1,0,200,80\ndialog show\n:evloop\nwait event\ngoto @event()\n"},
        OtherFile{
            "ScriptStartingWithItsBlock",
            "  %%rscfile = @path(%0)data.dsr\r\n  rem *** Generated by Ravelbox - do not modify *** [data.dsr]\r\n"
            "  %%logo_bmp = @path(%0)data.dsr|0\r\n  rem *** End of code generated by Ravelbox ***\r\n\r\n"
            "title Clock\r\n"},
        OtherFile{"ScriptWithAnEmptySecondLineAndABlockBelow",
                  "rem a clock\n\n  %%rscfile = @path(%0)data.dsr\n"
                  "  rem *** Generated by Ravelbox - do not modify *** [data.dsr]\n"
                  "  %%logo_bmp = @path(%0)data.dsr|0\n  rem *** End of code generated by Ravelbox ***\n"},
        OtherFile{"CommentsLabelsAndVariables", "#define COMMAND,TICK\r\n1\r\n:Start\r\n%%n = 1\r\n"},
        OtherFile{"CommandsOnly", "warn Stop\r\n\r\nexit\r\n"},
        OtherFile{"MappingLineOtherThanOne", "D\r\nyes\r\n\r\n"},
        OtherFile{"PngHeader", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s},
        OtherFile{"NulAmongTheFields", "/D\r\n\0\r\n\r\nlost\r\n"s}),
    [](const auto& info) { return std::string(info.param.name); });

// What writers write and people type by hand loads as a project.
TEST(LoadProject, TakesEveryProjectAWriterOrAPersonWrites) {
    TempDir dir;
    const std::string a = dir.write("file list.txt", "a"), b = dir.write("My Game/logo.bmp", "bb");
    // Three empty lines; LF breaks with relative paths; backslash paths that do not exist here;
    // and absolute paths including a missing file. Each must load without throwing, since missing
    // files only warn.
    const std::string texts[] = {
        "\r\n\r\n\r\n",
        "out.dsr\n1\ngame.dsc\nfile list.txt\nMy Game/logo.bmp\n",
        "C:\\Game\\out.dsr\r\n1\r\nC:\\Game\\game.dsc\r\nC:\\Game\\pics\\logo.bmp\r\n",
        dir.path("out.dsr") + "\r\n\r\n\r\n" + a + "\r\n" + b + "\r\n" + dir.path("gone.wav") + "\r\n",
    };
    for (const std::string& text : texts) {
        Project p;
        Collect warnings;
        const std::string path = dir.write("p.rsc", text);
        EXPECT_NO_THROW(loadProject(p, path, warnings)) << text;
        EXPECT_EQ(p.projectFileName(), path);
    }
    Project saved;
    saved.setDestination(dir.path("out.dsr"));
    saved.setScript(dir.path("game.dsc"));
    saved.addFiles({a, b, dir.path("gone.wav")});
    // A save followed by a load must give back the same paths, the missing one included.
    saveProject(saved, dir.path("saved.rsc"));
    Project p;
    Collect warnings;
    loadProject(p, dir.path("saved.rsc"), warnings);
    EXPECT_EQ(paths(p), paths(saved));
}

}  // namespace
