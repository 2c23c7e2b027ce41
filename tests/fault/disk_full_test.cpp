// A disk that fills up while the resource, the script or the project is written.

#include <gtest/gtest.h>

#include "fault_support.h"
#include "packing/script_block.h"
#include "platform/files.h"
#include "project/project_file.h"
#include "temp_dir.h"

using namespace ravelbox;
using namespace ravelbox::test;

namespace {

// Fixture that mounts a 1 MiB tmpfs at disk for each test and unmounts it afterwards. The members
// are initialised in declaration order, so dir must come before disk, and disk before projectFile
// and script, which are built from it.
class DiskFull : public ::testing::Test {
public:
    TempDir dir;
    std::string disk = dir.path("disk");  // a 1 MiB tmpfs
    std::string projectFile = disk + "/game.rsc";
    std::string script = disk + "/game.dsc";
    // Script text that SetUp puts on the tmpfs. Its block names res.dsr, and the compile rewrites
    // the script file, so writing it needs room on the disk.
    std::string scriptText = joinLines({"  rem first line", rscfileLine("res.dsr"), blockHeader("res.dsr"),
                                        "  %%old = %%rscfile|0", kBlockEnd, "  info done"});
    Project project;
    FaultLog log;

    void SetUp() override {
        std::filesystem::create_directories(disk);
        // When no private tmpfs can be mounted, the test is skipped. TearDown's unmount then
        // fails, and that failure is ignored.
        if (const std::string why = mountTmpfs(disk, 1 << 20); !why.empty()) GTEST_SKIP() << why;
        // Written only after the mount, because a file written before it would lie hidden under
        // the tmpfs.
        dir.write("disk/game.dsc", scriptText);
    }
    void TearDown() override { unmount(disk); }

    // Packs "small" and big from folder (relative to the test folder) into destination.
    void arrange(const std::string& folder, const std::string& big, const std::string& destination) {
        // A small file and a big one, both under folder, are packed into destination. The project
        // file is saved onto the tmpfs.
        project.addFiles({dir.write(folder + "small", "abc"), dir.write(folder + "big", big)});
        project.setDestination(destination);
        project.setScript(script);
        saveProject(project, projectFile);
    }
    void expectFailure(const std::string& message) {
        EXPECT_EQ(compileError(project, log), message);
        // The fatal error must be the last text in the log, so no step is logged after it.
        EXPECT_TRUE(log.text.ends_with(kFatalError + message)) << log.text;
    }
};

struct SourcePlace {
    const char* name;
    const char* folder;  // relative to the test folder
    // For example, 768 << 10 bytes on the same 1 MiB disk leave under 256 KiB free, too little for
    // the copy. 2 << 20 bytes is more than the whole tmpfs holds.
    std::size_t size;    // more than the disk has left
};
// Gives gtest a readable name for the parameter in its output.
void PrintTo(const SourcePlace& c, std::ostream* os) { *os << c.name; }

class DiskFullDuringResourceWrite : public DiskFull, public ::testing::WithParamInterface<SourcePlace> {};

// Both ways of copying meet the full disk: the kernel's own copy within one
// file system, plain reads and writes across two.
TEST_P(DiskFullDuringResourceWrite, FailsWithAWriteErrorAndLeavesEveryFileAlone) {
    const std::string destination = dir.write("disk/res.dsr", "previous resource");
    arrange(GetParam().folder, std::string(GetParam().size, 'x'), destination);
    // Taken after arrange, so the project file and any source placed on the disk are part of the
    // picture.
    const auto before = snapshot(disk);

    expectFailure("Write error on file " + destination);
    EXPECT_EQ(snapshot(disk), before) << "resource, script and project as they were, nothing left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, DiskFullDuringResourceWrite,
                         ::testing::Values(SourcePlace{"SourceOnTheSameDisk", "disk/", 768 << 10},
                                           SourcePlace{"SourceOnAnotherDisk", "", 2 << 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiskFull, DuringTheScriptUpdateLeavesTheResourceAndTheScriptAsTheyWere) {
    const std::string destination = dir.write("out/res.dsr", "previous resource");
    arrange("", std::string(5000, 'y'), destination);
    // Filled after arrange, so the script and project are already saved. The resource goes to
    // out/, off the tmpfs, so only the script write runs out of room.
    fillUp(disk);
    const auto before = snapshot(disk);
    const auto resourceBefore = snapshot(dir.path("out"));

    expectFailure("Write error on file " + script);
    // The old resource outside the disk is unchanged, so no new resource stays behind when the
    // script cannot be written.
    EXPECT_EQ(snapshot(dir.path("out")), resourceBefore);
    EXPECT_EQ(snapshot(disk), before);
}

TEST_F(DiskFull, DuringAProjectSaveKeepsTheOldFileAndCountsAsNotSaved) {
    project.addFiles({dir.write("a", "1")});
    saveProject(project, projectFile);
    project.setDestination(dir.path("changed.dsr"));
    fillUp(disk);
    const auto before = snapshot(disk);

    // Fails both when overwriting the existing project file and when saving under a new name.
    for (const std::string& target : {projectFile, disk + "/renamed.rsc"}) {
        try {
            saveProject(project, target);
            ADD_FAILURE() << target << " was saved on a full disk";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Write error on file " + target);
        }
        // A failed save must not change the project's file name or clear its modified flag.
        EXPECT_EQ(project.projectFileName(), projectFile);
        EXPECT_TRUE(project.modified());
        EXPECT_EQ(snapshot(disk), before);
    }
}

}  // namespace
