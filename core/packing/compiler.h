#pragma once
// The compile run: packs the project's files end to end into the resource
// file, names each one, and refills the script's generated block.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "project/project.h"
#include "version.h"

namespace ravelbox {

// The progress of a compile, and everything a compile asks of a window.
class CompileLog {
public:
    virtual ~CompileLog() = default;
    virtual void begin() = 0;                       // run starts: OK off, window shown
    virtual void set(const std::string& text) = 0;  // replace the log
    virtual void append(const std::string& text) = 0;
    virtual void flush() = 0;   // let the windows repaint
    virtual void finish() = 0;  // run over: OK on
    // Bytes copied so far of the total, every few MiB of a copy.
    virtual void progress(std::uint64_t done, std::uint64_t total) { (void)done, (void)total; }
    // True once the user has asked to stop the run (a Cancel button, Ctrl+C).
    // Asked before each file and after each block copied; the run then stops
    // there, as a failure would, without a message to show.
    virtual bool cancelRequested() { return false; }
    // The run was refused before anything was created; the log says so too.
    virtual void refused(const std::string& reason) { (void)reason; }
    // Something the run writes as asked but that will not work as meant; a
    // "Warning:" line in the log unless shown elsewhere.
    virtual void warning(const std::string& text) { append("\r\nWarning: " + text); }
};

inline const std::string kBanner = std::string(kNameAndVersion) + "\r\n";
inline constexpr const char* kStepDone = "done.";
inline constexpr const char* kSucceeded = "\r\n\r\nCompilation succeeded.";
inline constexpr const char* kFatalError = "\r\n\r\nFatal error: ";
inline constexpr const char* kNoDestination = "you should specify a destination file!";
inline constexpr const char* kDestinationListed = "the destination file is also in the file list!";
inline constexpr const char* kScriptIsDestination = "the script file and the destination file are the same!";
// Packed before its block is refilled, the resource would always hold the old script.
inline constexpr const char* kScriptListed = "the script file is also in the file list!";
inline constexpr const char* kProjectIsDestination = "the project file cannot be the destination file!";
inline constexpr const char* kProjectIsScript = "the project file cannot be the script file!";
inline constexpr const char* kTooLarge = "the resource file would be larger than 2147483647 bytes!";
// Ends the log of a compile the user stopped: no fault, so no "Fatal error".
inline constexpr const char* kCancelled = "\r\n\r\nCompilation cancelled.";
// Followed by the path and "!": a compile refused because another one is
// writing the same destination or script.
inline constexpr const char* kAnotherCompile = "another compile is writing ";
inline constexpr std::uint64_t kMaxResourceSize = 2147483647;

// What the refusals of a compile look at: the project's fields (its file's
// name empty for a project never saved), its paths in list order, and what a
// look at each found (nothing for a missing file or a folder).
struct CompileTargets {
    const std::string& destination;
    bool mapping;
    const std::string& script;
    const std::string& projectFile;
    std::size_t count;   // of paths
    const PathAt& path;  // each listed path, by its place in the list
    const std::vector<std::optional<FileStatus>>& measured;
};

// Why a compile of targets is refused before anything is created (one of the
// texts above), or nullptr; total is then the files' total. verify and the
// compile ask the same, so a check never passes what a compile refuses.
const char* refusal(const CompileTargets& targets, std::uint64_t& total);

enum class CompileResult { Succeeded, Refused, Cancelled };

// Runs a compile of the project. A refusal or a cancelled run is only logged.
// A failure is logged as a "Fatal error" line, the run finished, and the error
// rethrown for the caller to show; every file the run opened is closed by then.
CompileResult compile(Project& project, CompileLog& log);

}  // namespace ravelbox
