#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "project/project.h"
#include "temp_dir.h"

using namespace ravelbox;
using ravelbox::test::TempDir;

namespace {

using Texts = std::vector<std::pair<std::string, std::string>>;

Texts offsetsAndSizes(const Project& p) {
    Texts out;
    for (const auto& e : p.entries()) out.emplace_back(e.offsetText, e.sizeText);
    return out;
}

std::vector<std::string> paths(const Project& p) {
    std::vector<std::string> out;
    for (const auto& e : p.entries()) out.push_back(e.path);
    return out;
}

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
    EXPECT_EQ(offsetsAndSizes(p), (Texts{{"0", "10"}, {"10", "0"}, {"10", "5"}, {"15", "10"}}));
    EXPECT_TRUE(p.modified());
}

TEST_F(ProjectTest, AMissingFileKeepsItsTextsAndTakesNoRoom) {
    p.addFiles({a, b, c});
    std::filesystem::remove(a);
    p.refreshOffsets();
    EXPECT_EQ(offsetsAndSizes(p), (Texts{{"0", "10"}, {"0", "0"}, {"0", "5"}}));
    p.addFiles({dir.path("never")});
    EXPECT_EQ(offsetsAndSizes(p).back(), (std::pair<std::string, std::string>{"", ""}));
}

TEST_F(ProjectTest, AnUnopenableFileStopsTheRefreshThere) {
    p.addFiles({a, c});
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::resize_file(a, 3);
    std::filesystem::resize_file(c, 7);
    EXPECT_THROW(p.addFiles({fifo, c}), FileError);
    EXPECT_EQ(offsetsAndSizes(p), (Texts{{"0", "3"}, {"3", "7"}, {"", ""}, {"", ""}}));
    EXPECT_TRUE(p.modified());
}

TEST_F(ProjectTest, MoveUpSwapsPathsAndRefreshes) {
    p.addFiles({a, b, c});
    p.setModified(false);
    EXPECT_TRUE(p.moveUp(2));
    EXPECT_EQ(paths(p), (std::vector<std::string>{a, c, b}));
    EXPECT_EQ(offsetsAndSizes(p), (Texts{{"0", "10"}, {"10", "5"}, {"15", "0"}}));
    EXPECT_TRUE(p.modified());
    EXPECT_TRUE(p.moveDown(1));
    EXPECT_EQ(paths(p), (std::vector<std::string>{a, b, c}));
}

TEST_F(ProjectTest, MovesPastTheEndsChangeNothing) {
    p.addFiles({a, b});
    p.setModified(false);
    EXPECT_FALSE(p.moveUp(0));
    EXPECT_FALSE(p.moveDown(1));
    EXPECT_FALSE(p.moveDown(5));
    EXPECT_EQ(paths(p), (std::vector<std::string>{a, b}));
    EXPECT_FALSE(p.modified());
}

TEST_F(ProjectTest, RemoveDeletesTheRowAndRefreshes) {
    p.addFiles({a, b, c});
    p.removeFile(0);
    EXPECT_EQ(paths(p), (std::vector<std::string>{b, c}));
    EXPECT_EQ(offsetsAndSizes(p), (Texts{{"0", "0"}, {"0", "5"}}));
    EXPECT_THROW(p.removeFile(2), std::out_of_range);
}

TEST_F(ProjectTest, ChangeRules) {
    p.setDestination("/x/r.dsr");
    EXPECT_TRUE(p.modified());
    p.setModified(false);
    p.setDestination("/x/r.dsr");  // the same path again still counts
    EXPECT_TRUE(p.modified());

    p.setModified(false);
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
    EXPECT_TRUE(p.modified());
}

TEST_F(ProjectTest, SizesPastThirtyTwoBitsAreShownTrue) {
    const std::string big = dir.path("big");
    std::filesystem::resize_file(dir.write("big", ""), 3ull << 30);  // sparse
    p.addFiles({big, big, a});
    EXPECT_EQ(offsetsAndSizes(p), (Texts{{"0", "3221225472"}, {"3221225472", "3221225472"}, {"6442450944", "10"}}));
}

}  // namespace
