// Files the program may not read, folders it may not write in.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "fault_support.h"
#include "packing/script_block.h"
#include "platform/files.h"
#include "project/project_file.h"
#include "temp_dir.h"

using namespace ravelbox;
using namespace ravelbox::test;

namespace {

// Chooses how SetUp locks the folder holding the project file and the script.
enum class Lock {
    ReadOnlyFolder,  // nothing can be created: fails before writing
    // Anyone may create files but only their owner may replace them: the
    // temporary file is written in full and the rename over the old one fails.
    StickyFolderOfAnotherUser,
};
struct LockCase {
    const char* name;
    Lock lock;
};
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

// Owner and group given to the locked folder and its files in the sticky case, so the test's own
// root process is not their owner.
constexpr uid_t kNobody = 65534;

// Members initialise in declaration order, so dir must stay first: folder, projectFile and script
// are built from it.
class LockedFolder : public ::testing::TestWithParam<LockCase> {
public:
    TempDir dir;
    std::string folder = dir.path("locked");
    std::string projectFile = folder + "/game.rsc";
    std::string script = folder + "/game.dsc";
    std::string destination = dir.path("res.dsr");
    Project project;
    FaultLog log;

    void SetUp() override {
        dir.write("locked/game.dsc", joinLines({"  rem mine", "  info ready"}));
        dir.write("res.dsr", "previous resource");
        project.addFiles({dir.write("a", "12345")});
        project.setDestination(destination);
        project.setScript(script);
        // Saved while the folder is still writable, so the later save in the test replaces an
        // existing file.
        saveProject(project, projectFile);
        project.setDestination(dir.path("changed.dsr"));
        project.setDestination(destination);  // modified, and compiles where it did

        // The read-only case needs no root and returns here; only the sticky case below changes
        // owners.
        if (GetParam().lock == Lock::ReadOnlyFolder) {
            ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
            return;
        }
        if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
        // The destination res.dsr stays outside the locked folder, so only the script's and
        // project file's replacement meet the sticky rule.
        for (const auto& path : {folder, projectFile, script}) ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    }
    // Restores a writable mode, clearing the sticky bit too, so the temporary folder can be
    // removed.
    void TearDown() override { ::chmod(folder.c_str(), 0755); }
};

TEST_P(LockedFolder, AProjectSaveKeepsTheOldFileAndCountsAsNotSaved) {
    const auto before = snapshot(folder);
    {
        // The guard lives only for this block, so the checks after it run without it.
        PermissionsEnforced enforced;
        if (!enforced.unavailable().empty()) GTEST_SKIP() << enforced.unavailable();
        try {
            saveProject(project, projectFile);
            FAIL() << "saved in a locked folder";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + projectFile);
        }
    }
    // A failed save keeps the project's name and modified flag, and the equal snapshot shows no
    // temporary file left in the folder.
    EXPECT_EQ(project.projectFileName(), projectFile);
    EXPECT_TRUE(project.modified());
    EXPECT_EQ(snapshot(folder), before);
}

TEST_P(LockedFolder, AScriptUpdateKeepsTheOldScriptAndResource) {
    const auto before = snapshot(dir.root().string());
    std::string error;
    {
        PermissionsEnforced enforced;
        if (!enforced.unavailable().empty()) GTEST_SKIP() << enforced.unavailable();
        error = compileError(project, log);
    }
    // The error names the script, and the whole tree, resource included, is unchanged: a script
    // that cannot be written stops the resource from being replaced.
    EXPECT_EQ(error, "Cannot create file " + script);
    EXPECT_TRUE(log.text.ends_with(kFatalError + error)) << log.text;
    EXPECT_EQ(snapshot(dir.root().string()), before) << "resource and script as they were, nothing left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, LockedFolder,
                         ::testing::Values(LockCase{"ReadOnlyFolder", Lock::ReadOnlyFolder},
                                           LockCase{"StickyFolderOfAnotherUser", Lock::StickyFolderOfAnotherUser}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both destination and script sit in the read-only folder; the error names the destination, so
// that failure is the one reported.
TEST(ReadOnlyFolder, TheResourceIsNotReplacedAndNothingElseChanges) {
    TempDir dir;
    const std::string folder = dir.path("locked");
    const std::string script = dir.write("locked/game.dsc", "  rem mine\r\n");
    const std::string destination = dir.write("locked/res.dsr", "previous resource");
    Project project;
    project.addFiles({dir.write("a", "1")});
    project.setDestination(destination);
    project.setScript(script);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const auto before = snapshot(folder);
    FaultLog log;
    std::string error;
    {
        PermissionsEnforced enforced;
        if (!enforced.unavailable().empty()) GTEST_SKIP() << enforced.unavailable();
        error = compileError(project, log);
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(error, "Cannot create file " + destination);
    EXPECT_EQ(snapshot(folder), before);
}

// Mode 0200 lets the owner write but not read, so measureFile must fail at opening.
TEST(UnreadableFile, CannotBeMeasured) {
    TempDir dir;
    const std::string path = dir.write("secret", "12345");
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    PermissionsEnforced enforced;
    if (!enforced.unavailable().empty()) GTEST_SKIP() << enforced.unavailable();
    try {
        measureFile(path);
        FAIL() << "an unreadable file was measured";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
    }
}

}  // namespace
