// A second local user against a compile: links planted in a shared folder, a
// script that user owns there, the lock folder taken over in /tmp; and root
// compiling over a user's set-user-ID file. Run as root with users made for
// the test; skipped, with the reason, where users cannot be made.

#include <gtest/gtest.h>

#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fault_support.h"
#include "packing/compiler.h"
#include "platform/files.h"
#include "project/project_file.h"
#include "temp_dir.h"

using namespace ravelbox;
using namespace ravelbox::test;
namespace fs = std::filesystem;

namespace {

// A shared folder like /tmp (root's, mode 1777), a victim with a home and a
// private folder, and an intruder.
class SharedFolder : public ::testing::Test {
public:
    TempDir dir;
    std::string shared = dir.path("shared");
    std::string own = dir.path("victim");
    LocalUser victim{"v", dir.path("home")};
    LocalUser intruder{"i"};

    void SetUp() override {
        if (!victim.unavailable().empty()) GTEST_SKIP() << victim.unavailable();
        if (!intruder.unavailable().empty()) GTEST_SKIP() << intruder.unavailable();
        fs::create_directories(shared);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        fs::create_directories(own);
        victim.give(own);
    }
    // A file of user's in folder.
    std::string fileOf(const LocalUser& user, const std::string& path, const std::string& bytes, mode_t mode) {
        std::ofstream(path, std::ios::binary) << bytes;
        ::chmod(path.c_str(), mode);
        user.give(path);
        return path;
    }
    // The victim's project packing one file of the victim's into destination.
    std::string project(const std::string& destination, const std::string& script = {}) {
        const std::string packed = fileOf(victim, own + "/a.bin", "packed bytes", 0644);
        return fileOf(victim, own + "/game.rsc",
                      destination + "\r\n" + (script.empty() ? "0" : "1") + "\r\n" + script + "\r\n" + packed + "\r\n",
                      0644);
    }
};

// The system's own rule for links in sticky folders, set for one test and put
// back after it. Tests running at once take turns (a lock on the setting's
// file), so that each puts back what was there before any of them.
class ProtectedSymlinks {
public:
    explicit ProtectedSymlinks(int value) : turn_(::open(kSetting, O_RDONLY | O_CLOEXEC)) {
        if (turn_ >= 0) ::flock(turn_, LOCK_EX);
        std::ifstream(kSetting) >> saved_;
        std::ofstream set(kSetting);
        set << value << std::flush;
        int now = -1;
        std::ifstream(kSetting) >> now;
        if (!set || now != value)
            unavailable_ = "cannot set fs.protected_symlinks to " + std::to_string(value) + " here";
    }
    ~ProtectedSymlinks() {
        if (saved_ >= 0) std::ofstream(kSetting) << saved_;
        if (turn_ >= 0) ::close(turn_);
    }
    const std::string& unavailable() const { return unavailable_; }

private:
    static constexpr const char* kSetting = "/proc/sys/fs/protected_symlinks";
    int turn_;
    int saved_ = -1;
    std::string unavailable_;
};

enum class LinkOwner { Intruder, Victim, FolderOwner };
struct LinkCase {
    const char* name;
    LinkOwner owner;
    int protectedSymlinks;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class PlantedLink : public SharedFolder, public ::testing::WithParamInterface<LinkCase> {};

// The destination, not there yet, is a link in the shared folder to a private
// file of the victim's: followed only when the victim or the folder's owner
// made it, whatever the system's own setting.
TEST_P(PlantedLink, IsFollowedOnlyWhereTheSystemWouldFollowIt) {
    ProtectedSymlinks setting(GetParam().protectedSymlinks);
    if (!setting.unavailable().empty()) GTEST_SKIP() << setting.unavailable();
    const std::string secret = fileOf(victim, own + "/secret", "the victim's own text", 0600);
    const std::string link = shared + "/res.dsr";
    fs::create_symlink(secret, link);
    if (GetParam().owner == LinkOwner::Intruder) intruder.give(link);
    if (GetParam().owner == LinkOwner::Victim) victim.give(link);

    const CliRun run = runCliAs(victim, {"compile", project(link)});
    EXPECT_TRUE(fs::is_symlink(link));
    if (GetParam().owner == LinkOwner::Intruder) {
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("Cannot create file " + link), std::string::npos) << run.output;
        EXPECT_EQ(slurp(secret), "the victim's own text");
    } else {
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(slurp(secret), "packed bytes");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedLink,
    ::testing::Values(LinkCase{"IntruderLinkProtected", LinkOwner::Intruder, 1},
                      LinkCase{"IntruderLinkUnprotected", LinkOwner::Intruder, 0},
                      LinkCase{"OwnLinkProtected", LinkOwner::Victim, 1},
                      LinkCase{"OwnLinkUnprotected", LinkOwner::Victim, 0},
                      LinkCase{"FolderOwnersLinkProtected", LinkOwner::FolderOwner, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The script is the intruder's, writable by all, in the shared folder: the
// kernel would refuse its rename, so the compile fails before the resource is
// replaced, and both files stay as they were.
TEST_F(SharedFolder, AScriptOfAnotherUsersInAStickyFolderFailsWithBothFilesAsBefore) {
    const std::string resource = fileOf(victim, shared + "/res.dsr", "previous resource", 0644);
    const std::string script = fileOf(intruder, shared + "/game.dsc", "  rem shared\r\n", 0666);
    const std::string projectFile = project(resource, script);
    const auto before = snapshot(shared);
    const CliRun run = runCliAs(victim, {"compile", projectFile});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Cannot create file " + script), std::string::npos) << run.output;
    EXPECT_EQ(snapshot(shared), before) << "both files as before, nothing left behind";
}

// The victim extracts with --force into a folder of the intruder's that all
// may write to, where the intruder planted a link to the victim's own file
// and a file open to all: both names are replaced, the link never written
// through, and the files are the victim's, with the victim's umask.
TEST_F(SharedFolder, ExtractForcedReplacesPlantedLinksAndNeverTakesTheirModes) {
    const std::string settings = fileOf(victim, dir.path("home") + "/.bashrc", "the victim's own settings", 0644);
    const std::string a = fileOf(victim, own + "/a.bin", "packed bytes", 0644);
    const std::string b = fileOf(victim, own + "/b.bin", "more bytes", 0644);
    const std::string projectFile =
        fileOf(victim, own + "/game.rsc", own + "/res.dsr\r\n0\r\n\r\n" + a + "\r\n" + b + "\r\n", 0644);
    const CliRun compiled = runCliAs(victim, {"compile", projectFile});
    ASSERT_EQ(compiled.status, 0) << compiled.output;
    const std::string restore = dir.path("restore");
    fs::create_directories(restore);
    ASSERT_EQ(::chmod(restore.c_str(), 0777), 0);
    intruder.give(restore);
    fs::create_symlink(settings, restore + "/a.bin");
    intruder.give(restore + "/a.bin");
    fileOf(intruder, restore + "/b.bin", "planted", 0666);

    const mode_t mask = ::umask(077);
    const CliRun run = runCliAs(victim, {"extract", "--force", projectFile, restore});
    ::umask(mask);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(slurp(settings), "the victim's own settings");
    const std::vector<std::pair<std::string, std::string>> written{{"a.bin", "packed bytes"}, {"b.bin", "more bytes"}};
    for (const auto& [name, bytes] : written) {
        struct stat st;
        ASSERT_EQ(::lstat((restore + "/" + name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_EQ(st.st_uid, victim.uid()) << name;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
        EXPECT_EQ(slurp(restore + "/" + name), bytes) << name;
    }
}

enum class Planted { Nothing, ForeignFolder, Link };
struct LockCase {
    const char* name;
    bool victimHasHome;
    Planted planted;
};
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class TakenLockFolder : public ::testing::TestWithParam<LockCase> {};

// The intruder makes, before the victim's compile, the names in /tmp a lock
// folder could have. A victim with a home never looks there; one without a
// home is refused with the reason, never given a lock someone else controls.
TEST_P(TakenLockFolder, NeitherBlocksNorFakesTheLockOfAUserWithAHome) {
    TempDir dir;
    LocalUser victim("v", GetParam().victimHasHome ? dir.path("home") : std::string());
    LocalUser intruder("i");
    if (!victim.unavailable().empty()) GTEST_SKIP() << victim.unavailable();
    if (!intruder.unavailable().empty()) GTEST_SKIP() << intruder.unavailable();
    const std::string own = dir.path("victim");
    fs::create_directories(own);
    victim.give(own);
    const std::string folder = "/tmp/ravelbox-" + std::to_string(victim.uid());
    if (GetParam().planted == Planted::ForeignFolder) {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0777);
        intruder.give(folder);
    }
    if (GetParam().planted == Planted::Link) {
        fs::create_symlink(dir.path(""), folder);
        intruder.give(folder);
    }
    std::ofstream(own + "/a.bin") << "packed bytes";
    std::ofstream(own + "/game.rsc") << own + "/res.dsr\r\n0\r\n\r\n" + own + "/a.bin\r\n";
    for (const auto& path : {own + "/a.bin", own + "/game.rsc"}) victim.give(path);

    const CliRun run = runCliAs(victim, {"compile", own + "/game.rsc"});
    if (GetParam().victimHasHome || GetParam().planted == Planted::Nothing) {
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(slurp(own + "/res.dsr"), "packed bytes");
    } else {
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("Cannot create file " + folder), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(own + "/res.dsr"));
    }
    std::error_code ec;
    fs::remove(folder, ec);  // the planted link or folder
}

INSTANTIATE_TEST_SUITE_P(Cases, TakenLockFolder,
                         ::testing::Values(LockCase{"HomeForeignFolder", true, Planted::ForeignFolder},
                                           LockCase{"HomeLink", true, Planted::Link},
                                           LockCase{"NoHomeNothing", false, Planted::Nothing},
                                           LockCase{"NoHomeForeignFolder", false, Planted::ForeignFolder},
                                           LockCase{"NoHomeLink", false, Planted::Link}),
                         [](const auto& info) { return std::string(info.param.name); });

enum class Written { Resource, Script, Project };
struct ModeCase {
    const char* name;
    Written written;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class RootOverAUsersFile : public ::testing::TestWithParam<ModeCase> {};

// A user's set-user-ID, set-group-ID file that root replaces (through sudo, a
// build run as root) keeps its permission bits only: root's new file of
// bytes the user chose must not run with root's rights.
TEST_P(RootOverAUsersFile, KeepsOnlyThePermissionBits) {
    if (::geteuid() != 0) GTEST_SKIP() << "replacing another user's file needs root";
    TempDir dir;
    LocalUser user("u");
    if (!user.unavailable().empty()) GTEST_SKIP() << user.unavailable();
    Project project;
    project.addFiles({dir.write("a", "chosen bytes")});
    project.setDestination(dir.write("res.dsr", "old"));
    project.setScript(dir.write("game.dsc", "  rem old\r\n"));
    const std::string projectFile = dir.write("game.rsc", "");
    const std::string written = GetParam().written == Written::Resource ? project.destination()
                                : GetParam().written == Written::Script ? project.script()
                                                                        : projectFile;
    user.give(written);
    ASSERT_EQ(::chmod(written.c_str(), 06755), 0);
    if (GetParam().written == Written::Project) {
        saveProject(project, projectFile);
    } else {
        FaultLog log;
        ASSERT_EQ(compileError(project, log), "");
    }
    struct stat st;
    ASSERT_EQ(::stat(written.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RootOverAUsersFile,
                         ::testing::Values(ModeCase{"Resource", Written::Resource}, ModeCase{"Script", Written::Script},
                                           ModeCase{"Project", Written::Project}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
