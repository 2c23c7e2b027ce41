// Properties of compiles and project files over projects made up from seeds.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

#include "packing/compiler.h"
#include "packing/script_block.h"
#include "packing/var_names.h"
#include "platform/files.h"
#include "project/project_file.h"
#include "silent_log.h"
#include "temp_dir.h"

using namespace ravelbox;
using ravelbox::test::SilentLog;
using ravelbox::test::slurp;
using ravelbox::test::TempDir;

namespace {

constexpr unsigned kCases = 300;

// Pieces of file names that collide in every way the variable names allow:
// letter case, bytes that all become "_" (UTF-8 and other bytes >= 128 too),
// and digits that look like the suffix of another name.
const std::vector<std::string> kNamePieces = {"a", "A", "b",        "B",        "1",    "2",    "_",  ".",
                                              "-", " ", "\xc3\xa9", "\xc3\x89", "\xff", "\x80", "a1", "A_1"};
// Windows drops a name's trailing dots and spaces: "a." is the file "a".
bool nameable(const std::string& name) {
#ifdef _WIN32
    return name.back() != '.' && name.back() != ' ';
#else
    (void)name;
    return true;
#endif
}
// Sizes that matter: empty, tiny, and some repeated.
const std::vector<std::size_t> kSizes = {0, 0, 1, 2, 3, 7, 100, 4096};

struct Warnings : WarningSink {
    std::vector<std::string> seen;
    void warning(const std::string& text) override { seen.push_back(text); }
};

// One project made up from a seed, with its files on disk.
class MadeUpProject {
public:
    TempDir dir;
    Project project;
    std::vector<std::string> scriptBefore;  // the script's lines before the compile

    explicit MadeUpProject(unsigned seed) : random_(seed) {
        std::vector<std::string> files;
        const int fileCount = pick(1, 8);
        for (int i = 0; i < fileCount; ++i) files.push_back(makeFile());
        std::vector<std::string> listed;
        const int entryCount = pick(1, 12);
        for (int i = 0; i < entryCount; ++i) listed.push_back(files[pick(0, fileCount - 1)]);  // repeats likely
        std::filesystem::create_directories(dir.path("out"));
        project.addFiles(listed);
        project.setDestination(dir.path(pick(0, 1) ? "out/res.dsr" : "out/Res \xc3\xa9\xff.dsr"));
        const std::string script = dir.path("prog \xe2\x82\xac.dsc");
        project.setScript(script);
        if (pick(0, 3) > 0) {
            scriptBefore = makeScript(namePart(project.destination()));
            writeLines(script, scriptBefore);
        }
        project.setMapping(pick(0, 4) > 0);
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::string makeFile() {
        std::string name;
        do {
            name.clear();
            for (int n = pick(1, 3); n > 0; --n) name += kNamePieces[pick(0, int(kNamePieces.size()) - 1)];
        } while (name == "." || name == ".." || !nameable(name));
        const std::string folder = "d" + std::to_string(pick(0, 2)) + "/";
        std::size_t size = kSizes[pick(0, int(kSizes.size()) - 1)];
        if (pick(0, 3) == 0) size = pick(0, 5000);
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(pick(0, 255));
        return dir.write(folder + name, bytes);
    }

    // Lines around (sometimes) an old block for resname, and a block of another resource.
    std::vector<std::string> makeScript(const std::string& resname) {
        std::vector<std::string> lines = {"  rem before", "", blockHeader("other.dsr"), "  %%x = %%rscfile|9",
                                          kBlockEnd};
        if (pick(0, 1)) {
            lines.push_back(rscfileLine(resname));
            lines.push_back(blockHeader(resname));
            for (int n = pick(0, 3); n > 0; --n) lines.push_back("  %%stale = %%rscfile|" + std::to_string(n));
            lines.push_back(kBlockEnd);
        }
        lines.push_back("  info after \xff");
        return lines;
    }

    std::mt19937 random_;
};

struct Mapping {
    std::string name;
    std::uint64_t offset;
};

// The mapping lines of resname's block, and the script's lines outside it.
std::vector<Mapping> readBlock(const std::vector<std::string>& lines, const std::string& resname,
                               std::vector<std::string>& outside) {
    const auto header = std::find(lines.begin(), lines.end(), blockHeader(resname));
    const auto end = std::find(header, lines.end(), kBlockEnd);
    if (end == lines.end()) throw std::runtime_error("no block");
    outside.assign(lines.begin(), header + 1);
    outside.insert(outside.end(), end, lines.end());
    std::vector<Mapping> block;
    const std::string middle = " = %%rscfile|";
    for (auto line = header + 1; line != end; ++line) {
        const auto cut = line->find(middle);
        if (!line->starts_with("  %%") || cut == std::string::npos) throw std::runtime_error("bad line " + *line);
        block.push_back({line->substr(4, cut - 4), std::stoull(line->substr(cut + middle.size()))});
    }
    return block;
}

std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

TEST(CompileProperties, ResourceAndMappingLocateEveryFileExactly) {
    for (unsigned seed = 1; seed <= kCases; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MadeUpProject made(seed);
        Project& p = made.project;
        SilentLog log;
        ASSERT_EQ(compile(p, log), RunEnd::Succeeded);

        std::string concatenation;
        for (const auto& entry : p.entries()) concatenation += slurp(entry.path);
        const std::string resource = slurp(p.destination());
        ASSERT_EQ(resource, concatenation);

        if (!p.mapping()) {
            EXPECT_EQ(fileExists(p.script()) ? readLines(p.script()) : std::vector<std::string>{}, made.scriptBefore);
            continue;
        }
        const std::vector<std::string> script = readLines(p.script());
        const std::string resname = namePart(p.destination());
        std::vector<std::string> outside;
        const auto block = readBlock(script, resname, outside);
        ASSERT_EQ(block.size(), p.entries().size());
        std::set<std::string> lowerNames;
        for (std::size_t i = 0; i < block.size(); ++i) {
            const auto& entry = p.entries()[i];
            const std::string bytes = slurp(entry.path);
            EXPECT_EQ(resource.substr(block[i].offset, bytes.size()), bytes) << entry.path;
            EXPECT_EQ(block[i].offset, entry.offset);
            EXPECT_EQ(bytes.size(), entry.size);

            const std::string base = MakeVarName(namePart(entry.path));
            const std::string& name = block[i].name;
            EXPECT_TRUE(name.starts_with(base)) << name;
            const std::string suffix = name.substr(std::min(base.size(), name.size()));
            EXPECT_EQ(suffix.find_first_not_of("0123456789"), std::string::npos) << name;
            EXPECT_FALSE(suffix.starts_with("0")) << name;
            EXPECT_TRUE(lowerNames.insert(asciiLower(name)).second) << "repeated name " << name;
        }
        // The lines outside the block are the old script's, a new block going on top.
        std::vector<std::string> expected = made.scriptBefore;
        if (std::find(expected.begin(), expected.end(), blockHeader(resname)) == expected.end()) {
            expected.insert(expected.begin(), {rscfileLine(resname), blockHeader(resname), kBlockEnd, ""});
        } else {
            std::vector<std::string> oldOutside;
            readBlock(expected, resname, oldOutside);
            expected = oldOutside;
        }
        EXPECT_EQ(outside, expected);

        ASSERT_EQ(compile(p, log), RunEnd::Succeeded);
        EXPECT_EQ(readLines(p.script()), script) << "a second compile changes nothing";
        EXPECT_EQ(slurp(p.destination()), resource);
    }
}

TEST(ProjectFileProperties, SaveThenLoadGivesTheSameProject) {
    for (unsigned seed = 1; seed <= kCases; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MadeUpProject made(seed);
        const Project& saved = made.project;
        const std::string path = made.dir.path("game \xc3\xa9\xfe.rsc");
        saveProject(made.project, path);

        Project loaded;
        Warnings warnings;
        loadProject(loaded, path, warnings);
        EXPECT_TRUE(warnings.seen.empty());
        EXPECT_EQ(loaded.destination(), saved.destination());
        EXPECT_EQ(loaded.mapping(), saved.mapping());
        EXPECT_EQ(loaded.script(), saved.script());
        ASSERT_EQ(loaded.entries().size(), saved.entries().size());
        for (std::size_t i = 0; i < saved.entries().size(); ++i) {
            EXPECT_EQ(loaded.entries()[i].path, saved.entries()[i].path);
            EXPECT_EQ(loaded.entries()[i].offset, saved.entries()[i].offset);
            EXPECT_EQ(loaded.entries()[i].size, saved.entries()[i].size);
        }
        EXPECT_EQ(loaded.projectFileName(), saved.projectFileName());
        EXPECT_FALSE(loaded.modified());
    }
}

// Random edits of a list whose file names collide in every way the variable
// names allow, each kept as its journal and taken back and forth as Undo and
// Redo take it: the variables given only to the rows an edit may rename are
// those a compile gives the whole list, and each step back or forth restores
// the list as it was.
class EditedProject {
public:
    explicit EditedProject(unsigned seed) : random_(seed) {
        // Names that meet through case, "_" and suffix digits, with or without leading zeros.
        const std::vector<std::string> pieces = {"a",  "A",  "a1",      "A_1", "1",       "0",
                                                 "01", "10", "rscfile", "-",   "\xc3\xa9"};
        for (int i = pick(2, 10); i > 0; --i) {
            std::string name;
            for (int n = pick(1, 3); n > 0; --n) name += pieces[pick(0, int(pieces.size()) - 1)];
            names_.push_back(name);
            if (pick(0, 3) > 0) dir.write(name, std::string(std::size_t(pick(0, 9)), 'x'));
        }
        states_.push_back(state());
    }

    // One edit, Undo or Redo chosen at random.
    void step() {
        switch (pick(0, 7)) {
            case 0:
                edit([&] { project.addFiles(paths(pick(1, pick(0, 4) ? 3 : 20))); });
                break;
            case 1:
                edit([&] {
                    if (!project.entries().empty()) project.removeFiles(someRows());
                });
                break;
            case 2:
                edit([&] {
                    if (auto rows = someRows(); !rows.empty()) project.moveUp(rows);
                });
                break;
            case 3:
                edit([&] {
                    if (auto rows = someRows(); !rows.empty()) project.moveDown(rows);
                });
                break;
            case 4:
                edit([&] {
                    if (auto rows = someRows(); !rows.empty())
                        project.moveTo(rows, std::size_t(pick(0, int(project.entries().size()))));
                });
                break;
            case 5:
                edit([&] { project.setDestination("d" + std::to_string(pick(0, 2))); });
                break;
            case 6:
                if (now_ > 0) back(undo_, redo_, --now_);
                break;
            default:
                if (!redo_.empty()) back(redo_, undo_, ++now_);
                break;
        }
    }

    // Each row's variable against a compile's run over the whole list.
    void expectNamesOfAFullRun() const {
        UniqueNames names(project.entries().size());
        for (const FileEntry& entry : project.entries())
            ASSERT_EQ(entry.variable, "%%" + names.take(namePart(entry.path))) << entry.path;
    }

    TempDir dir;
    Project project;

private:
    using State =
        std::vector<std::tuple<std::string, std::string, std::optional<std::uint64_t>, std::optional<std::uint64_t>>>;
    State state() const {
        State rows;
        for (const FileEntry& e : project.entries()) rows.emplace_back(e.path, e.variable, e.offset, e.size);
        return rows;
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::vector<std::string> paths(int count) {
        std::vector<std::string> chosen;
        for (int i = 0; i < count; ++i) chosen.push_back(dir.path(names_[pick(0, int(names_.size()) - 1)]));
        return chosen;
    }

    // Ascending, sometimes every row.
    std::vector<std::size_t> someRows() {
        std::vector<std::size_t> rows;
        const bool all = pick(0, 5) == 0;
        for (std::size_t row = 0; row < project.entries().size(); ++row)
            if (all || pick(0, 2) == 0) rows.push_back(row);
        return rows;
    }

    template <class Change>
    void edit(Change&& change) {
        project.keepJournal();
        change();
        std::vector<ProjectChange> journal = project.takeJournal();
        if (journal.empty()) return;
        undo_.push_back(std::move(journal));
        redo_.clear();
        states_.resize(++now_);
        states_.push_back(state());
    }

    // Applies the last journal of from, last change first, keeping what takes it back in to.
    void back(std::vector<std::vector<ProjectChange>>& from, std::vector<std::vector<ProjectChange>>& to,
              std::size_t state) {
        std::vector<ProjectChange> journal = std::move(from.back());
        from.pop_back();
        std::vector<ProjectChange> undo;
        for (auto change = journal.rbegin(); change != journal.rend(); ++change)
            undo.push_back(project.apply(std::move(*change)));
        to.push_back(std::move(undo));
        EXPECT_EQ(this->state(), states_[state]);
    }

    std::mt19937 random_;
    std::vector<std::string> names_;
    std::vector<std::vector<ProjectChange>> undo_, redo_;
    std::vector<State> states_;  // after each edit kept, the first before any
    std::size_t now_ = 0;        // which of them the project is in
};

TEST(ProjectProperties, EditsRenameOnlyWhatAFullRunRenamesAndStepBackExactly) {
    for (unsigned seed = 1; seed <= kCases; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        EditedProject edited(seed);
        for (int i = 0; i < 40; ++i) {
            edited.step();
            ASSERT_NO_FATAL_FAILURE(edited.expectNamesOfAFullRun()) << "after step " << i;
        }
    }
}

}  // namespace
