// A second local user against a compile: links planted in a shared folder, a
// script that user owns there, files named like a compile's leftovers, the
// lock folder taken over in /tmp; and root compiling over a user's file. Run as
// root with users made for the test; skipped, with the reason, where users
// cannot be made.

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

INSTANTIATE_TEST_SUITE_P(Cases, PlantedLink,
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
// The victim's home: none, a home of the victim's own, one whose .cache sudo
// left to root, one the victim cannot write to.
enum class Home { None, Own, RootsCache, ReadOnly };
struct LockCase {
    const char* name;
    Home home;
    Planted planted;
};
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class TakenLockFolder : public ::testing::TestWithParam<LockCase> {};

// The intruder makes, before the victim's compile, the names in /tmp a lock
// folder could have. A victim whose home holds the lock never looks there;
// one without a home, or whose home cannot hold it, takes the lock in /tmp
// where nobody took that first, and is otherwise refused with the places and
// their reasons, never given a lock someone else controls.
TEST_P(TakenLockFolder, NeitherBlocksNorFakesTheLockOfAUserWithAHome) {
    TempDir dir;
    const Home home = GetParam().home;
    LocalUser victim("v", home == Home::None ? std::string() : dir.path("home"));
    LocalUser intruder("i");
    if (!victim.unavailable().empty()) GTEST_SKIP() << victim.unavailable();
    if (!intruder.unavailable().empty()) GTEST_SKIP() << intruder.unavailable();
    if (home == Home::RootsCache) fs::create_directories(dir.path("home/.cache"));
    if (home == Home::ReadOnly) ::chmod(dir.path("home").c_str(), 0500);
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
    if (home == Home::Own || GetParam().planted == Planted::Nothing) {
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(slurp(own + "/res.dsr"), "packed bytes");
        if (GetParam().planted == Planted::Nothing) {
            EXPECT_EQ(fs::is_directory(fs::symlink_status(folder)), home != Home::Own) << "the lock's place";
        }
    } else {
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string places = (home == Home::None ? "" : dir.path("home/.cache/ravelbox") + " or ") + folder;
        EXPECT_NE(run.output.find("Cannot create the compile lock in " + places + ": "), std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists(own + "/res.dsr"));
    }
    std::error_code ec;
    fs::remove_all(folder, ec);  // the planted link or folder, or the victim's
}

INSTANTIATE_TEST_SUITE_P(Cases, TakenLockFolder,
                         ::testing::Values(LockCase{"HomeNothing", Home::Own, Planted::Nothing},
                                           LockCase{"HomeForeignFolder", Home::Own, Planted::ForeignFolder},
                                           LockCase{"HomeLink", Home::Own, Planted::Link},
                                           LockCase{"NoHomeNothing", Home::None, Planted::Nothing},
                                           LockCase{"NoHomeForeignFolder", Home::None, Planted::ForeignFolder},
                                           LockCase{"NoHomeLink", Home::None, Planted::Link},
                                           LockCase{"RootsCacheNothing", Home::RootsCache, Planted::Nothing},
                                           LockCase{"RootsCacheForeignFolder", Home::RootsCache,
                                                    Planted::ForeignFolder},
                                           LockCase{"ReadOnlyHomeNothing", Home::ReadOnly, Planted::Nothing},
                                           LockCase{"ReadOnlyHomeLink", Home::ReadOnly, Planted::Link}),
                         [](const auto& info) { return std::string(info.param.name); });

// Files named as a compile's hidden files name its leftovers, beside the
// resource and the script: the victim's own in the victim's folder, or the
// intruder's planted in the shared one. None was staged by a compile, so none
// is removed, and none makes a check find an interrupted compile.
class NamedLikeALeftover : public SharedFolder, public ::testing::WithParamInterface<bool> {};

TEST_P(NamedLikeALeftover, IsKeptAndNeverTakenForOne) {
    const bool intruders = GetParam();
    const std::string folder = intruders ? shared : own;
    const std::string resource = folder + "/res.dsr",
                      script = fileOf(victim, folder + "/game.dsc", "  rem game\r\n", 0644);
    const std::string projectFile = project(resource, script);
    ASSERT_EQ(runCliAs(victim, {"compile", projectFile}).status, 0);
    const LocalUser& owner = intruders ? intruder : victim;
    for (const char* name : {".res.dsr.ravelbox", ".res.dsr.ravelbox-old", ".game.dsc.ravelbox"})
        fileOf(owner, folder + "/" + name, std::string("  rem a script named ") + name + "\r\n", 0644);
    const auto before = snapshot(folder);

    const CliRun verified = runCliAs(victim, {"verify", projectFile});
    EXPECT_EQ(verified.status, 0) << verified.output;
    const CliRun ifChanged = runCliAs(victim, {"compile", "--if-changed", projectFile});
    EXPECT_EQ(ifChanged.status, 0) << ifChanged.output;
    EXPECT_NE(ifChanged.output.find("Up to date: " + resource), std::string::npos) << ifChanged.output;
    const CliRun compiled = runCliAs(victim, {"compile", projectFile});
    EXPECT_EQ(compiled.status, 0) << compiled.output;
    EXPECT_EQ(snapshot(folder), before) << "a file of such a name removed or changed";
    EXPECT_EQ(runCliAs(victim, {"verify", projectFile}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Owners, NamedLikeALeftover, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "IntrudersInASharedFolder" : "VictimsOwn"; });

enum class Written { Resource, Script, Project };
struct ModeCase {
    const char* name;
    Written written;
    bool usersFile;  // else root's own
    mode_t before;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class RootOverAFile : public ::testing::TestWithParam<ModeCase> {};

// Root (through sudo, a build run as root) replacing a file keeps the file's
// permission bits only where the file is root's own: a user's file, one planted
// writable by all in a shared folder above all, gives root's new file the
// mode of root's umask, and set-user-ID and the like never pass on.
TEST_P(RootOverAFile, KeepsTheModeOnlyOfItsOwnFile) {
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
    if (GetParam().usersFile) user.give(written);
    ASSERT_EQ(::chmod(written.c_str(), GetParam().before), 0);
    if (GetParam().written == Written::Project) {
        saveProject(project, projectFile);
    } else {
        FaultLog log;
        ASSERT_EQ(compileError(project, log), "");
    }
    const mode_t umaskNow = ::umask(0);
    ::umask(umaskNow);
    struct stat st;
    ASSERT_EQ(::stat(written.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, GetParam().usersFile ? 0666 & ~umaskNow : GetParam().before & 0777)
        << std::oct << st.st_mode;
    EXPECT_EQ(st.st_uid, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RootOverAFile,
                         ::testing::Values(ModeCase{"UsersWritableByAllResource", Written::Resource, true, 0666},
                                           ModeCase{"UsersWritableByAllScript", Written::Script, true, 0666},
                                           ModeCase{"UsersWritableByAllProject", Written::Project, true, 0666},
                                           ModeCase{"UsersSetUserIdResource", Written::Resource, true, 06755},
                                           ModeCase{"OwnPrivateResource", Written::Resource, false, 0640},
                                           ModeCase{"OwnSetUserIdScript", Written::Script, false, 06750}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
