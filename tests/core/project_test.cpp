/*
 * Tests for the file list in `Project`. `addFiles` measures each new file and lays the rows end to
 * end, so a row's offset is the sum of the known sizes before it, and a missing file gets neither
 * size nor offset and takes no room. `offsetsAndSizes` turns those optional numbers into text,
 * with "" for unknown, so one comparison covers a whole list. Other tests cover moving rows up,
 * down and to a position, removal, which setters mark the project modified, `reset`, sizes past 32
 * bits, and `assign` with its journal and variable names.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/files.h"
#include "project/project.h"
#include "temp_dir.h"

using namespace ravelbox;
using ravelbox::test::TempDir;

namespace {

using Texts = std::vector<std::pair<std::string, std::string>>;

Texts offsetsAndSizes(const Project& p) {
    Texts out;
    // An empty string stands for an unknown number, so "" versus "0" tells a missing file from an
    // empty one.
    const auto text = [](const std::optional<std::uint64_t>& n) { return n ? std::to_string(*n) : std::string(); };
    for (const auto& e : p.entries()) out.emplace_back(text(e.offset), text(e.size));
    return out;
}

std::vector<std::string> paths(const Project& p) {
    std::vector<std::string> out;
    for (const auto& e : p.entries()) out.push_back(e.path);
    return out;
}

// Members start in declaration order, so `dir` exists before the files are written into it: a is
// 10 bytes, b 0 and c 5.
class ProjectTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string a = dir.write("a", std::string(10, 'a'));
    std::string b = dir.write("b", "");
    std::string c = dir.write("c", std::string(5, 'c'));
    Project p;
};

TEST_F(ProjectTest, OffsetsFollowTheSizesInListOrder) {
    p.addFiles({a, b, c, a});
    // Offsets run 0, 10, 10, 15. The empty b leaves c at 10, and the repeated a is placed again
    // after c.
    EXPECT_EQ(offsetsAndSizes(p), (Texts{{"0", "10"}, {"10", "0"}, {"10", "5"}, {"15", "10"}}));
    EXPECT_TRUE(p.modified());
}

TEST_F(ProjectTest, AMissingFileHasNoNumbersAndTakesNoRoom) {
    p.addFiles({a, b, c});
    std::filesystem::remove(a);
    // After a's removal, refreshing measures again. The rows after it move down to 0, since an
    // unknown size takes no room.
    p.refreshOffsets();
    EXPECT_EQ(offsetsAndSizes(p), (Texts{{"", ""}, {"0", "0"}, {"0", "5"}}));
    // `unknownSizes` counts rows without a size, here only the missing a.
    EXPECT_EQ(p.unknownSizes(), 1u);
    // A path that never existed is added as an empty row rather than throwing.
    p.addFiles({dir.path("never")});
    EXPECT_EQ(offsetsAndSizes(p).back(), (std::pair<std::string, std::string>{"", ""}));
}

TEST_F(ProjectTest, AddMeasuresOnlyItsFilesAndAnUnopenableOneStopsThere) {
    p.addFiles({a, c});
    const std::string fifo = dir.nonRegularFile();
    // The files shrink after being measured, to show below which calls measure again.
    std::filesystem::resize_file(a, 3);
    std::filesystem::resize_file(c, 7);
    EXPECT_THROW(p.addFiles({fifo, c}), FileError);
    // The earlier rows keep 10 and 5, so adding measures only new rows. Both new rows are listed,
    // the c after the fifo included, but left unknown.
    EXPECT_EQ(offsetsAndSizes(p), (Texts{{"0", "10"}, {"10", "5"}, {"", ""}, {"", ""}}));
    EXPECT_TRUE(p.modified());
    // `refreshOffsets` measures again and throws at the fifo, but the rows before it already hold
    // their new sizes 3 and 7.
    EXPECT_THROW(p.refreshOffsets(), FileError);
    EXPECT_EQ(offsetsAndSizes(p), (Texts{{"0", "3"}, {"3", "7"}, {"", ""}, {"", ""}}));
}

TEST_F(ProjectTest, MoveUpSwapsPathsAndRefreshes) {
    p.addFiles({a, b, c});
    p.setModified(false);
    // Rows are indices, updated in place to where the moved rows now sit.
    std::vector<std::size_t> rows{2};
    EXPECT_TRUE(p.moveUp(rows));
    EXPECT_EQ(rows, std::vector<std::size_t>{1});
    EXPECT_EQ(paths(p), (std::vector<std::string>{a, c, b}));
    // Offsets are recomputed after the move: c at 10 and the empty b at 15.
    EXPECT_EQ(offsetsAndSizes(p), (Texts{{"0", "10"}, {"10", "5"}, {"15", "0"}}));
    EXPECT_TRUE(p.modified());
    EXPECT_TRUE(p.moveDown(rows));
    EXPECT_EQ(paths(p), (std::vector<std::string>{a, b, c}));
}

// Rows of "0".."5" moved by each operation: the paths' order afterwards and
// where the moved rows are.
struct RowsCase {
    const char* name;
    // Receives a copy of the selected rows and returns where they ended up.
    std::function<std::vector<std::size_t>(Project&, std::vector<std::size_t>)> move;
    std::vector<std::size_t> rows;
    std::string order;
    std::vector<std::size_t> now;
};
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class MoveRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(MoveRows, KeepTheirOrderAmongThemselves) {
    Project p;
    p.addFiles({"0", "1", "2", "3", "4", "5"});  // missing files: only the order matters
    const std::vector<std::size_t> now = GetParam().move(p, GetParam().rows);
    std::string order;
    // The paths are single digits, so joining them spells the order.
    for (const auto& entry : p.entries()) order += entry.path;
    EXPECT_EQ(order, GetParam().order);
    EXPECT_EQ(now, GetParam().now);
}

// `up` and `down` drop the bool result and return the rows as updated by the move.
const auto up = [](Project& p, std::vector<std::size_t> rows) {
    p.moveUp(rows);
    return rows;
};
const auto down = [](Project& p, std::vector<std::size_t> rows) {
    p.moveDown(rows);
    return rows;
};
// `before(row)` moves the selected rows to just before position `row`, which can be one past the
// end. For example, with {0, 5} and 3, taking out 0 and 5 leaves 1234, and inserting them before
// "3" gives 120534, now at rows 2 and 3.
const auto before = [](std::size_t row) {
    return [row](Project& p, std::vector<std::size_t> rows) { return p.moveTo(rows, row); };
};

// When a selected row is already at the top (or bottom), none move, not even row 3 in
// "UpFromTheTopStays". Otherwise each row swaps with its neighbour, so apart rows 2 and 4 moving
// up give 021435.
INSTANTIATE_TEST_SUITE_P(Cases, MoveRows,
                         ::testing::Values(RowsCase{"UpApart", up, {2, 4}, "021435", {1, 3}},
                                           RowsCase{"UpTogether", up, {2, 3}, "023145", {1, 2}},
                                           RowsCase{"UpFromTheTopStays", up, {0, 3}, "012345", {0, 3}},
                                           RowsCase{"DownApart", down, {0, 3}, "102435", {1, 4}},
                                           RowsCase{"DownFromTheBottomStays", down, {1, 5}, "012345", {1, 5}},
                                           RowsCase{"DragToTheTop", before(0), {2, 4}, "240135", {0, 1}},
                                           RowsCase{"DragIntoTheMiddle", before(3), {0, 5}, "120534", {2, 3}},
                                           RowsCase{"DragToTheEnd", before(6), {1, 2}, "034512", {4, 5}},
                                           RowsCase{"DragOntoItself", before(2), {2}, "012345", {2}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectTest, MovesPastTheEndsChangeNothing) {
    p.addFiles({a, b});
    p.setModified(false);
    std::vector<std::size_t> first{0}, last{1}, none{};
    EXPECT_FALSE(p.moveUp(first));
    EXPECT_FALSE(p.moveDown(last));
    EXPECT_FALSE(p.moveUp(none));
    EXPECT_EQ(paths(p), (std::vector<std::string>{a, b}));
    // A move that does nothing returns false and leaves the project unmodified, as does an empty
    // selection.
    EXPECT_FALSE(p.modified());
    std::vector<std::size_t> beyond{5};
    // A row index past the end throws `std::out_of_range`.
    EXPECT_THROW(p.moveDown(beyond), std::out_of_range);
}

TEST_F(ProjectTest, RemoveDeletesTheRowsAndRefreshes) {
    p.addFiles({a, b, c, a});
    p.removeFiles({0, 2});
    EXPECT_EQ(paths(p), (std::vector<std::string>{b, a}));
    // Removing rows 0 and 2 of a, b, c, a leaves b and a. The empty b keeps a's offset at 0.
    EXPECT_EQ(offsetsAndSizes(p), (Texts{{"0", "0"}, {"0", "10"}}));
    EXPECT_THROW(p.removeFiles({2}), std::out_of_range);
    // A failed removal leaves the list as it was.
    EXPECT_EQ(paths(p), (std::vector<std::string>{b, a}));
}

TEST_F(ProjectTest, ChangeRules) {
    p.setDestination("/x/r.dsr");
    EXPECT_TRUE(p.modified());
    p.setModified(false);
    // Setting the destination marks the project modified even when the value does not change.
    p.setDestination("/x/r.dsr");  // the same path again still counts
    EXPECT_TRUE(p.modified());

    p.setModified(false);
    // Mapping differs: setting it to the value it already has does not mark a change.
    p.setMapping(false);  // no change
    EXPECT_FALSE(p.modified());
    p.setScript("/x/s.dsc");  // picking a script turns mapping on
    EXPECT_TRUE(p.mapping());
    EXPECT_TRUE(p.modified());
    p.setModified(false);
    p.setMapping(false);
    EXPECT_TRUE(p.modified());
}

TEST_F(ProjectTest, ResetEmptiesEverythingButLeavesModifiedAlone) {
    p.addFiles({a});
    p.setScript("/x/s.dsc");
    p.setDestination("/x/r.dsr");
    p.setProjectFileName("/x/p.rsc");
    p.reset();
    EXPECT_TRUE(p.entries().empty());
    EXPECT_EQ(p.destination(), "");
    EXPECT_EQ(p.script(), "");
    EXPECT_FALSE(p.mapping());
    EXPECT_EQ(p.projectFileName(), "");
    // `reset` leaves the modified mark as the earlier setters left it.
    EXPECT_TRUE(p.modified());
}

TEST_F(ProjectTest, SizesPastThirtyTwoBitsAreShownTrue) {
    const std::string big = dir.path("big");
    // 3ull << 30 is 3221225472 bytes, and two of them put the third row at 6442450944, beyond the
    // 4294967295 that 32 bits can hold.
    std::filesystem::resize_file(dir.write("big", ""), 3ull << 30);  // sparse
    p.addFiles({big, big, a});
    EXPECT_EQ(offsetsAndSizes(p), (Texts{{"0", "3221225472"}, {"3221225472", "3221225472"}, {"6442450944", "10"}}));
}

}  // namespace

// A loaded list is made in place; it is named and laid out as added rows
// are, and taking the load back takes every row out.
TEST(ProjectAssign, NamesEveryRowAndItsUndoTakesThemAllOut) {
    Project project;
    // From here on, changes are recorded so that they can be taken back.
    project.keepJournal();
    // The paths do not exist and `assign` measures nothing, so all three rows start with no size
    // or offset.
    project.assign("r.dsr", false, "", {"a/x.bmp", "b/X.bmp", "c/y.wav"});
    std::vector<std::string> variables;
    for (const auto& entry : project.entries()) {
        variables.push_back(entry.variable);
        EXPECT_FALSE(entry.size);
        EXPECT_FALSE(entry.offset);
    }
    // Each variable is "%%" plus the file name with '.' as '_'. "X.bmp" gets a suffix 1, so names
    // differing only in case are treated as taken.
    EXPECT_EQ(variables, (std::vector<std::string>{"%%x_bmp", "%%X_bmp1", "%%y_wav"}));
    EXPECT_EQ(project.entries()[1].path, "b/X.bmp");
    EXPECT_EQ(project.unknownSizes(), 3u);
    auto journal = project.takeJournal();
    ASSERT_FALSE(journal.empty());
    // The first recorded change is the undo of the load: a `Remove` of every loaded row.
    EXPECT_EQ(journal.front().kind, ProjectChange::Kind::Remove);
    EXPECT_EQ(journal.front().rows, (std::vector<std::size_t>{0, 1, 2}));
    // Applying the recorded changes last to first takes the project back to empty, destination
    // included.
    for (auto change = journal.rbegin(); change != journal.rend(); ++change) project.apply(std::move(*change));
    EXPECT_TRUE(project.entries().empty());
    EXPECT_EQ(project.destination(), "");
}

// A project that never shows its variables (the command line's) gives none,
// and its rows move and go as a named project's do.
TEST(ProjectAssign, AnUnnamedProjectGivesNoVariables) {
    TempDir dir;
    Project project(Project::Variables::Unnamed);
    // The rows are sized 2, then 1 and 3 bytes for the two added next.
    project.assign("r.dsr", false, "", {dir.write("x.bmp", "ab")});
    project.addFiles({dir.write("X.BMP", "c"), dir.write("y.wav", "def")});
    std::vector<std::size_t> last{2};
    ASSERT_TRUE(project.moveUp(last));
    project.removeFiles({0});
    ASSERT_EQ(project.entries().size(), 2u);
    EXPECT_EQ(namePart(project.entries()[0].path), "y.wav");
    // After moving y.wav up and removing x.bmp, the list is y.wav then X.BMP, so X.BMP's offset is
    // y.wav's size, 3.
    EXPECT_EQ(project.entries()[1].offset, 3u);
    for (const auto& entry : project.entries()) EXPECT_EQ(entry.variable, "") << entry.path;
}
