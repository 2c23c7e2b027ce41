// Listed files that change after the offsets were shown: just before their
// copy starts, or while it runs.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fault_support.h"
#include "packing/script_block.h"
#include "packing/var_names.h"
#include "platform/files.h"
#include "project/project_file.h"
#include "temp_dir.h"

using namespace ravelbox;
using namespace ravelbox::test;
namespace fs = std::filesystem;

namespace {

// More than one chunk of either way of copying, so a change can land mid-copy.
constexpr std::uint64_t kVictimSize = 9u << 20;

struct ChangeCase {
    const char* name;
    bool duringCopy;          // else just before the copy opens the file
    bool destinationOnTmpfs;  // another file system: plain reads and writes instead of the kernel's copy
    std::function<void(const std::string&)> change;
    std::string error;  // "%s" stands for the changed file; empty when the compile succeeds
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class FileChangesMidRun : public ::testing::TestWithParam<ChangeCase> {
public:
    TempDir dir;
    std::string prog = dir.path("prog");
    std::string disk = dir.path("disk");
    std::string script = prog + "/game.dsc";
    std::string scriptText = joinLines({"  rem mine", "  info ready"});
    std::string victimBytes = std::string(kVictimSize / 2, 'v') + std::string(kVictimSize / 2, 'w');
    std::string first = dir.write("first", "12345"), victim = dir.write("victim", victimBytes),
                last = dir.write("last", "end");
    Project project;
    FaultLog log;

    void SetUp() override {
        fs::create_directories(disk);
        if (GetParam().destinationOnTmpfs)
            if (const std::string why = mountTmpfs(disk, 32u << 20); !why.empty()) GTEST_SKIP() << why;
        dir.write("prog/game.dsc", scriptText);
        dir.write("disk/res.dsr", "previous resource");
        project.addFiles({first, victim, last});
        project.setDestination(disk + "/res.dsr");
        project.setScript(script);
        saveProject(project, prog + "/game.rsc");
    }
    void TearDown() override { unmount(disk); }
};

TEST_P(FileChangesMidRun, FailsWithTheFilesMessageOrPacksWhatWasMeasured) {
    const ChangeCase& c = GetParam();
    const std::string victimStep = "\r\nCompiling resource file \"" + victim + "\"... ";
    bool changed = false;
    const auto changeOnce = [&] {
        if (changed || !log.text.ends_with(victimStep)) return;
        changed = true;
        c.change(victim);
    };
    (c.duringCopy ? log.onProgress : log.onFlush) = changeOnce;
    const auto before = snapshot(prog);
    const auto resourceBefore = snapshot(disk);
    std::string error;
    {
        PermissionsEnforced enforced;
        if (!enforced.unavailable().empty()) GTEST_SKIP() << enforced.unavailable();
        error = compileError(project, log);
    }
    ASSERT_TRUE(changed) << "the change never ran";

    if (c.error.empty()) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(slurp(project.destination()), "12345" + victimBytes + "end") << "exactly the measured bytes";
        EXPECT_EQ(slurp(script), joinLines({rscfileLine("res.dsr"), blockHeader("res.dsr"),
                                            mappingLine("first", 0), mappingLine("victim", 5),
                                            mappingLine("last", 5 + kVictimSize), kBlockEnd, "", "  rem mine",
                                            "  info ready"}));
        return;
    }
    std::string expected = c.error;
    if (const auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, victim);
    EXPECT_EQ(error, expected);
    EXPECT_TRUE(log.text.ends_with(kFatalError + expected)) << log.text;
    EXPECT_EQ(snapshot(prog), before) << "script and project untouched, no temporary file";
    EXPECT_EQ(snapshot(disk), resourceBefore) << "the previous resource untouched, no temporary file";
}

void shrinkToHalf(const std::string& path) { fs::resize_file(path, kVictimSize / 2); }
void growByAMiB(const std::string& path) { fs::resize_file(path, kVictimSize + (1u << 20)); }

INSTANTIATE_TEST_SUITE_P(
    Cases, FileChangesMidRun,
    ::testing::Values(
        ChangeCase{"DeletedBeforeItsCopy", false, false, [](const std::string& p) { fs::remove(p); },
                   "Cannot open file %s"},
        ChangeCase{"MadeUnreadableBeforeItsCopy", false, false,
                   [](const std::string& p) { fs::permissions(p, fs::perms::none); }, "Cannot open file %s"},
        ChangeCase{"ReplacedByAFolderBeforeItsCopy", false, false,
                   [](const std::string& p) {
                       fs::remove(p);
                       fs::create_directory(p);
                   },
                   "Cannot open file %s"},
        ChangeCase{"GrownPastTheLimitBeforeItsCopy", false, false,
                   [](const std::string& p) { fs::resize_file(p, kMaxResourceSize); }, kTooLarge},
        ChangeCase{"ShrunkDuringTheKernelsCopy", true, false, shrinkToHalf, "Read error on file %s"},
        ChangeCase{"ShrunkDuringAReadWriteCopy", true, true, shrinkToHalf, "Read error on file %s"},
        ChangeCase{"GrownDuringTheKernelsCopy", true, false, growByAMiB, ""},
        ChangeCase{"GrownDuringAReadWriteCopy", true, true, growByAMiB, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
