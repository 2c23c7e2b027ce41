// A compile that would fail for want of a permission fails before it creates
// or copies anything, in the words the run would use at the end: a read-only
// script, folders that take no new file; as root with its power to ignore
// permissions dropped, and as a second user through ravelbox-cli.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "fault_support.h"
#include "platform/files.h"
#include "project/project_file.h"
#include "temp_dir.h"

using namespace ravelbox;
using namespace ravelbox::test;

namespace {

struct Denied {
    const char* name;
    const char* locked;   // made read-only, below the test's folder
    const char* failing;  // the file the run could not create
};
void PrintTo(const Denied& d, std::ostream* os) { *os << d.name; }

class PermissionPreflight : public ::testing::TestWithParam<Denied> {
public:
    TempDir dir;
    std::string script = dir.write("scripts/game.dsc", "title Game\r\n");
    std::string destination = dir.write("out/res.dsr", "previous resource");
    Project project;

    void SetUp() override {
        project.addFiles({dir.write("big.bin", std::string(4u << 20, 'b'))});
        project.setDestination(destination);
        project.setScript(script);
    }
    void lock() const { ASSERT_EQ(::chmod(dir.path(GetParam().locked).c_str(), 0555), 0); }
    void TearDown() override { ::chmod(dir.path(GetParam().locked).c_str(), 0755); }
};

TEST_P(PermissionPreflight, RefusesBeforeAnythingIsCreated) {
    lock();
    const auto before = snapshot(dir.root().string());
    FaultLog log;
    std::string error;
    {
        PermissionsEnforced enforced;
        if (!enforced.unavailable().empty()) GTEST_SKIP() << enforced.unavailable();
        error = compileError(project, log);
    }
    EXPECT_EQ(error, "Cannot create file " + dir.path(GetParam().failing));
    EXPECT_EQ(log.text, "Ravelbox V1.3\r\n" + (kFatalError + error)) << "nothing created, nothing copied";
    EXPECT_EQ(snapshot(dir.root().string()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, PermissionPreflight,
                         ::testing::Values(Denied{"ReadOnlyScript", "scripts/game.dsc", "scripts/game.dsc"},
                                           Denied{"ReadOnlyScriptFolder", "scripts", "scripts/game.dsc"},
                                           Denied{"ReadOnlyResourceFolder", "out", "out/res.dsr"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A user compiles a project of theirs whose script is root's: ravelbox-cli
// says why at once, before the resource is even made.
TEST(SecondUserPreflight, AScriptTheUserMayNotWriteIsRefusedAtOnce) {
    TempDir dir;
    LocalUser user{"pf"};
    if (!user.unavailable().empty()) GTEST_SKIP() << user.unavailable();
    const std::string folder = dir.path("game");
    const std::string script = dir.write("game/game.dsc", "title Game\r\n");  // root's, 0644
    const std::string packed = dir.write("game/a.bin", "packed bytes");
    const std::string projectFile =
        dir.write("game/game.rsc", folder + "/res.dsr\r\n1\r\n" + script + "\r\n" + packed + "\r\n");
    for (const auto& path : {folder, packed, projectFile}) user.give(path);
    const auto before = snapshot(folder);

    const CliRun run = runCliAs(user, {"compile", projectFile});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Ravelbox V1.3\n\n\nFatal error: Cannot create file " + script + "\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("ravelbox-cli: Cannot create file " + script + ": Permission denied\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(snapshot(folder), before);

    // Nor may the user change a project in a folder of root's: the old file stays.
    const std::string rootsProject = dir.write("roots/game.rsc", "\r\n\r\n\r\n");
    user.give(rootsProject);
    const CliRun added = runCliAs(user, {"add", rootsProject, packed});
    EXPECT_EQ(added.status, 1) << added.output;
    EXPECT_NE(added.output.find("ravelbox-cli: Cannot create file " + rootsProject + ": Permission denied"),
              std::string::npos)
        << added.output;
    EXPECT_EQ(slurp(rootsProject), "\r\n\r\n\r\n");
}

}  // namespace
