#pragma once
// What the fault tests need to break a real file system on purpose: a small
// tmpfs, steps run without root's power to ignore permissions, a compile log
// that changes files at a chosen step, and a before/after picture of a folder.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "packing/compiler.h"

namespace ravelbox::test {

// Mounts a tmpfs of the given size on folder, in a mount namespace of this
// process alone, so that the mount never outlives the test. Returns why it
// cannot be done here, or an empty string when mounted.
std::string mountTmpfs(const std::string& folder, std::uint64_t bytes);
void unmount(const std::string& folder);
// Writes a file into folder until its file system has no room left.
void fillUp(const std::string& folder);

// While alive, permissions hold for this process even when it runs as root
// (the capabilities that override them are dropped from the effective set and
// given back at the end). unavailable() tells why when they cannot be dropped.
class PermissionsEnforced {
public:
    PermissionsEnforced();
    ~PermissionsEnforced();
    PermissionsEnforced(const PermissionsEnforced&) = delete;
    PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;
    const std::string& unavailable() const { return unavailable_; }

private:
    std::string unavailable_;
    bool dropped_ = false;
    std::uint32_t savedEffective_ = 0;
};

// Every file, folder and link under root with its bytes or target, by path
// relative to root. A leftover temporary file shows as an extra entry.
std::map<std::string, std::string> snapshot(const std::string& root);

// A compile log that runs a fault at a chosen moment: onStep runs after
// every step line of the log, onProgress
// after each chunk of a copy; text tells which step the run is at.
struct FaultLog : CompileLog {
    std::string text;
    std::function<void()> onStep = [] {};
    std::function<void()> onProgress = [] {};
    void runStarted(RunKind) override { text.clear(); }
    void append(const std::string& t) override { text += t; }
    void stepLogged() override { onStep(); }
    void runFinished(RunEnd) override {}
    void progress(std::uint64_t, std::uint64_t) override { onProgress(); }
};

// A local user made for one test (useradd) and removed after it (userdel).
// unavailable() tells why when no user can be made here (not root, no
// useradd). home, when given, becomes the user's own home folder.
class LocalUser {
public:
    explicit LocalUser(const std::string& role, const std::string& home = {});
    ~LocalUser();
    LocalUser(const LocalUser&) = delete;
    LocalUser& operator=(const LocalUser&) = delete;
    const std::string& unavailable() const { return unavailable_; }
    const std::string& name() const { return name_; }
    unsigned uid() const { return uid_; }
    unsigned gid() const { return gid_; }
    // Gives path (not following a link at it) to this user.
    void give(const std::string& path) const;

private:
    std::string name_, unavailable_;
    unsigned uid_ = 0, gid_ = 0;
    bool made_ = false;
};

// ravelbox-cli run as user through setpriv: its exit status and all it wrote
// to standard output and standard error.
struct CliRun {
    int status = -1;
    std::string output;
};
CliRun runCliAs(const LocalUser& user, const std::vector<std::string>& arguments);

// The message of the error compile() throws, or "" when it succeeds.
std::string compileError(Project& project, CompileLog& log);

}  // namespace ravelbox::test
