// A destination that is also a listed file or the script, however spelled,
// existing or still to be created.

#include <gtest/gtest.h>

#include "fault_support.h"
#include "packing/script_block.h"
#include "platform/files.h"
#include "temp_dir.h"

using namespace ravelbox;
using namespace ravelbox::test;
namespace fs = std::filesystem;

namespace {

// One row of the tables below: reason is the message expected after kFatalError, destinationExists
// decides whether out/res.dsr is written before the alias is built, and mapping stays true in
// every row but SameSpellingWithoutMapping.
struct IdentityCase {
    const char* name;
    const char* reason;
    bool destinationExists;
    // Spells the destination another way, given the test folder.
    std::function<std::string(const TempDir&)> alias;
    bool asScript;  // else listed
    bool mapping = true;
};
// Prints only the name, so a failing case is reported by it and not by the bytes of the struct and
// its std::function.
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

class DestinationIdentity : public ::testing::TestWithParam<IdentityCase> {};

// The linked-out folder is a directory link to out, so aliases can reach out/res.dsr through it;
// each case must be refused with exactly the banner and its reason, and leave the tree as it was.
TEST_P(DestinationIdentity, IsRefusedBeforeAnythingIsCreated) {
    const IdentityCase& c = GetParam();
    TempDir dir;
    fs::create_directories(dir.path("out"));
    fs::create_directory_symlink(dir.path("out"), dir.path("linked-out"));
    if (c.destinationExists) dir.write("out/res.dsr", "previous resource");
    // The script is set first so the listed cases keep a script apart from the destination; script
    // cases then replace it with the alias.
    const std::string script = dir.write("game.dsc", joinLines({"  rem mine"}));
    Project project;
    project.addFiles({dir.write("a", "1")});
    project.setDestination(dir.path("out/res.dsr"));
    project.setScript(script);
    // The alias is built only after the destination may have been written, since the file-link and
    // hard-link aliases need an existing target; both appear only in rows with destinationExists
    // true.
    if (c.asScript) {
        project.setScript(c.alias(dir));
    } else {
        project.addFiles({c.alias(dir)});
    }
    project.setMapping(c.mapping);
    // Taken after the aliases made their links, so only what the compile itself creates or changes
    // shows up as a difference.
    const auto before = snapshot(dir.root().string());

    FaultLog log;
    EXPECT_EQ(compile(project, log), RunEnd::Refused);
    EXPECT_EQ(log.text, std::string(kBanner) + kFatalError + c.reason);
    EXPECT_EQ(snapshot(dir.root().string()), before);
}

std::string sameSpelling(const TempDir& d) { return d.path("out/res.dsr"); }
// The same path lexically: out/../out/./res.dsr collapses to out/res.dsr without following any
// link.
std::string throughDotDot(const TempDir& d) { return d.path("out/../out/./res.dsr"); }
// Built by string concatenation on root() rather than path(), so the doubled slashes stay in the
// spelling.
std::string withDoubledSlashes(const TempDir& d) { return d.root().string() + "//out//res.dsr"; }
std::string throughLinkedFolder(const TempDir& d) { return d.path("linked-out/res.dsr"); }
std::string throughFileLink(const TempDir& d) {
    fs::create_symlink(d.path("out/res.dsr"), d.path("alias"));
    return d.path("alias");
}
// A chain of two links: alias points to linked-out/alias, which lands in out because linked-out
// links to out, and its relative target ../out/./res.dsr resolves from out back to out/res.dsr;
// while the destination does not exist the chain dangles.
std::string throughDanglingLink(const TempDir& d) {
    fs::create_symlink("../out/./res.dsr", d.path("linked-out/alias"));  // relative, through a linked folder
    fs::create_symlink(d.path("linked-out/alias"), d.path("alias"));
    return d.path("alias");
}
// A second name for the same file with no link to follow, so neither spelling nor link resolution
// leads from it to out/res.dsr.
std::string throughHardLink(const TempDir& d) {
    fs::create_hard_link(d.path("out/res.dsr"), d.path("alias"));
    return d.path("alias");
}

// The alias is added as a packed file beside a; every row expects kDestinationListed.
INSTANTIATE_TEST_SUITE_P(
    Listed, DestinationIdentity,
    ::testing::Values(IdentityCase{"SameSpelling", kDestinationListed, true, sameSpelling, false},
                      IdentityCase{"ThroughDotDot", kDestinationListed, true, throughDotDot, false},
                      IdentityCase{"WithDoubledSlashes", kDestinationListed, true, withDoubledSlashes, false},
                      IdentityCase{"ThroughLinkedFolder", kDestinationListed, true, throughLinkedFolder, false},
                      IdentityCase{"ThroughFileLink", kDestinationListed, true, throughFileLink, false},
                      IdentityCase{"ThroughHardLink", kDestinationListed, true, throughHardLink, false},
                      IdentityCase{"NotYetCreated", kDestinationListed, false, sameSpelling, false},
                      IdentityCase{"NotYetCreatedThroughDotDot", kDestinationListed, false, throughDotDot, false},
                      IdentityCase{"NotYetCreatedThroughLinkedFolder", kDestinationListed, false, throughLinkedFolder,
                                   false},
                      IdentityCase{"NotYetCreatedThroughLinks", kDestinationListed, false, throughDanglingLink, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The alias replaces the script; every row expects kScriptIsDestination.
INSTANTIATE_TEST_SUITE_P(
    Script, DestinationIdentity,
    ::testing::Values(
        IdentityCase{"SameSpelling", kScriptIsDestination, true, sameSpelling, true},
        IdentityCase{"SameSpellingWithoutMapping", kScriptIsDestination, true, sameSpelling, true, false},
        IdentityCase{"ThroughFileLink", kScriptIsDestination, true, throughFileLink, true},
        IdentityCase{"ThroughHardLink", kScriptIsDestination, true, throughHardLink, true},
        IdentityCase{"NotYetCreatedThroughDotDot", kScriptIsDestination, false, throughDotDot, true},
        IdentityCase{"NotYetCreatedThroughLinkedFolder", kScriptIsDestination, false, throughLinkedFolder, true},
        IdentityCase{"NotYetCreatedThroughLinks", kScriptIsDestination, false, throughDanglingLink, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A project that is its own destination or script would be written over by
// its own compile: refused, however the project file is spelled, nothing written.
TEST(ProjectFileIdentity, IsNeitherTheDestinationNorTheScript) {
    using Alias = std::string (*)(const TempDir&);
    // The project file stands where the destination's aliases lead: out/res.dsr.
    for (const Alias alias : {sameSpelling, throughDotDot, throughLinkedFolder, throughFileLink, throughHardLink}) {
        // With asScript false the project file is the destination itself; with it true the
        // destination moves to r.dsr and the project file becomes the script.
        for (const bool asScript : {false, true}) {
            TempDir dir;
            fs::create_directories(dir.path("out"));
            fs::create_directory_symlink(dir.path("out"), dir.path("linked-out"));
            // The project file exists at out/res.dsr before any alias is built, so the file-link
            // and hard-link aliases have a target.
            const std::string projectFile = dir.write("out/res.dsr", "project\r\n");
            Project project;
            project.addFiles({dir.write("a", "1")});
            // Only the project file name goes through the alias; destination and script keep the
            // plain spelling, so the check must match across spellings.
            project.setProjectFileName(alias(dir));
            project.setDestination(asScript ? dir.path("r.dsr") : projectFile);
            if (asScript) project.setScript(projectFile);
            const auto before = snapshot(dir.root().string());

            FaultLog log;
            EXPECT_EQ(compile(project, log), RunEnd::Refused);
            EXPECT_EQ(log.text,
                      std::string(kBanner) + kFatalError + (asScript ? kProjectIsScript : kProjectIsDestination))
                << project.projectFileName();
            EXPECT_EQ(snapshot(dir.root().string()), before);
        }
    }
}

}  // namespace
