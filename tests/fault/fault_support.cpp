/*
 * Helpers that make file-system faults real on Linux. A mount namespace private to the process,
 * made once, lets mountTmpfs put small tmpfs disks in place, and fillUp uses up their space.
 * snapshot records a folder tree so it can be compared before and after. PermissionsEnforced
 * removes root's permission-override capabilities for its lifetime. LocalUser creates and deletes
 * a throwaway account, running useradd and userdel through posix_spawn, and runCliAs runs the CLI
 * as that account through setpriv.
 */
#include "fault_support.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

extern char** environ;

namespace ravelbox::test {

namespace {

// Reads errno when it is called, so it must come straight after the failing call, before anything
// else can change errno.
std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// Leaves the machine's mount table alone: mounts made after this vanish with the process.
const std::string& privateMountsUnavailable() {
    // The static lambda runs only on the first call. Later calls get the same result without
    // unsharing again.
    static const std::string reason = []() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0)
            return failed("cannot mount a tmpfs here (needs root with CAP_SYS_ADMIN): unshare");
        // Making "/" private, recursively, keeps later mounts from spreading back to the mount
        // namespace this process left.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return failed("cannot make mounts private");
        return {};
    }();
    return reason;
}

// These capability numbers are all below 32, so the mask works on the first of the two 32-bit
// capability words.
constexpr std::uint32_t kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

// Version 3 headers use two data structs, which hold 64 capabilities. A pid of 0 means the calling
// thread. set chooses capset over capget.
bool capabilities(__user_cap_data_struct (&data)[2], bool set) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

}  // namespace

std::string mountTmpfs(const std::string& folder, std::uint64_t bytes) {
    if (const auto& reason = privateMountsUnavailable(); !reason.empty()) return reason;
    // For bytes = 1 << 20, the options are "size=1048576,mode=0755".
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return failed("mount tmpfs");
    return {};
}

// MNT_DETACH unmounts even while files on the tmpfs are still open. A failure is ignored.
void unmount(const std::string& folder) { ::umount2(folder.c_str(), MNT_DETACH); }

void fillUp(const std::string& folder) {
    const std::string path = folder + "/filler";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error(failed("open " + path));
    const std::vector<char> block(64 * 1024, 'f');
    std::size_t size = block.size();
    // Smaller and smaller writes take the last partial blocks too.
    while (size > 0) {
        if (::write(fd, block.data(), size) < 0) {
            if (errno != ENOSPC) break;
            size /= 2;
        }
    }
    ::close(fd);
}

PermissionsEnforced::PermissionsEnforced() {
    // When not root, nothing is dropped and unavailable() stays empty, so the destructor does
    // nothing.
    if (::geteuid() != 0) return;  // permissions already hold
    __user_cap_data_struct data[2]{};
    if (!capabilities(data, false)) {
        unavailable_ = failed("capget");
        return;
    }
    savedEffective_ = data[0].effective;
    // Only the effective set is cleared. The permitted set still holds the capabilities, which
    // lets the destructor turn them back on.
    data[0].effective &= ~kOverrides;
    if (!capabilities(data, true)) {
        unavailable_ = failed("cannot drop CAP_DAC_OVERRIDE and CAP_FOWNER: capset");
        return;
    }
    dropped_ = true;
}

PermissionsEnforced::~PermissionsEnforced() {
    // Restores only the first word's effective set, read back and saved, leaving the rest as it is
    // now.
    if (!dropped_) return;
    __user_cap_data_struct data[2]{};
    if (capabilities(data, false)) {
        data[0].effective = savedEffective_;
        capabilities(data, true);
    }
}

std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    // The symlink test comes first, because is_directory follows links. The iterator itself does
    // not descend into linked folders.
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string path = item.path().string();
        const std::string name = item.path().lexically_relative(root).string();
        if (item.is_symlink()) {
            files[name] = "link to " + fs::read_symlink(item.path()).string();
        } else if (item.is_directory()) {
            files[name] = "folder";
        } else {
            std::ifstream in(path, std::ios::binary);
            files[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
    }
    return files;
}

namespace {

// Runs argv[0] (a full path) with argv, stdout and stderr into one pipe; the
// exit status and the output.
CliRun run(const std::vector<std::string>& argv) {
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the child. The child gets only the copies that dup2
    // places on stdout and stderr.
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns an error number and does not set errno. On failure, result keeps status
    // -1.
    const int failed = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    CliRun result;
    char buffer[4096];
    // Reads until end of file, which arrives only once the parent's write end is closed above and
    // the child has closed its own.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    if (failed) return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal reports -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace

LocalUser::LocalUser(const std::string& role, const std::string& home) {
    if (::geteuid() != 0) {
        unavailable_ = "making a second local user needs root";
        return;
    }
    // The pid in the name keeps parallel test processes from making the same user.
    name_ = "rb" + role + std::to_string(::getpid());
    const std::string homeFolder = home.empty() ? "/nonexistent" : home;
    // useradd waits for no one: another test making a user holds the password file a moment.
    CliRun made;
    // Retries up to 50 times, 100 ms apart, while useradd exits with 1 or 10. Any other status
    // ends the loop.
    for (int attempt = 0; attempt < 50; ++attempt) {
        made = run({"/usr/sbin/useradd", "-M", "-N", "-s", "/usr/sbin/nologin", "-d", homeFolder, name_});
        if (made.status != 1 && made.status != 10) break;
        ::usleep(100000);
    }
    if (made.status != 0) {
        unavailable_ = "useradd " + name_ + " failed: " + made.output;
        return;
    }
    // Set before the lookup, so the destructor deletes the user even if getpwnam then fails.
    made_ = true;
    const passwd* entry = ::getpwnam(name_.c_str());
    if (!entry) {
        unavailable_ = "no such user after useradd: " + name_;
        return;
    }
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
    if (!home.empty()) {
        fs::create_directories(home);
        ::chmod(home.c_str(), 0700);
        give(home);
    }
}

LocalUser::~LocalUser() {
    if (!made_) return;
    // Retries only while userdel exits with 10, up to 50 times.
    for (int attempt = 0; attempt < 50 && run({"/usr/sbin/userdel", name_}).status == 10; ++attempt) ::usleep(100000);
    // The lock folder of a user without a home.
    std::error_code ec;
    // The error_code overload means a missing folder or a removal failure is ignored.
    fs::remove_all("/tmp/ravelbox-" + std::to_string(uid_), ec);
}

// lchown changes the link itself, not its target. Its result is ignored.
void LocalUser::give(const std::string& path) const { ::lchown(path.c_str(), uid_, gid_); }

CliRun runCliAs(const LocalUser& user, const std::vector<std::string>& arguments) {
    // setpriv sets the real and effective user and group IDs and clears the supplementary groups.
    // "--" ends setpriv's own options. run needs argv[0] as a full path.
    std::vector<std::string> argv{"/usr/bin/setpriv",
                                  "--reuid=" + std::to_string(user.uid()),
                                  "--regid=" + std::to_string(user.gid()),
                                  "--clear-groups",
                                  "--",
                                  RAVELBOX_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run(argv);
}

// Only std::exception is caught, so any other thrown type passes through to the test.
std::string compileError(Project& project, CompileLog& log) {
    try {
        compile(project, log);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace ravelbox::test
