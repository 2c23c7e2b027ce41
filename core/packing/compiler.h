#pragma once
// The compile run: packs the project's files end to end into the resource
// file, names each one, and refills the script's generated block.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "project/project.h"
#include "version.h"

namespace ravelbox {

// What a run does, and how it ended (a failure also rethrows its error).
enum class RunKind { Compile, Extract };
enum class RunEnd { Succeeded, Refused, Cancelled, Failed };

// What a run (a compile or an extract) tells as it goes: its log's text, the
// steps and files done, the bytes copied, and how it ended.
class CompileLog {
public:
    virtual ~CompileLog() = default;
    // A run starts; its log is empty.
    virtual void runStarted(RunKind kind) = 0;
    virtual void append(const std::string& text) = 0;
    // A step's line of the log is written (the banner, a file's name, "done.").
    virtual void stepLogged() {}
    // The run has copied (or extracted) done of its count files.
    virtual void filesDone(std::size_t done, std::size_t count) { (void)done, (void)count; }
    // Bytes copied so far of the total, every few MiB of a copy.
    virtual void progress(std::uint64_t done, std::uint64_t total) { (void)done, (void)total; }
    // The run is over; the log's last line says how it ended.
    virtual void runFinished(RunEnd end) = 0;
    // True once the user has asked to stop the run (a Cancel button, Ctrl+C).
    // Asked before each file and after each block copied; the run then stops
    // there, as a failure would, without a message to show.
    virtual bool cancelRequested() { return false; }
    // The run failed (message, and the system's reason or empty): by default a
    // "Fatal error" line with the message, the reason being the caller's to show.
    virtual void failed(const std::string& message, const std::string& reason);
    // The run was refused before anything was created; the log says so too.
    virtual void refused(const std::string& reason) { (void)reason; }
    // Something the run writes as asked but that will not work as meant; a
    // "Warning:" line in the log unless shown elsewhere.
    virtual void warning(const std::string& text) { append("\r\nWarning: " + text); }
};

// Thrown where a run notices that the user asked it to stop.
struct RunCancelled {};
void stopIfCancelled(CompileLog& log);

// Every run's course: log.runStarted(), body, then the run's last line and
// log.runFinished(). body returns how it ended (Succeeded or Refused, having
// logged the refusal); a RunCancelled ends the log with the kind's cancelled
// line, any other failure goes to log.failed() and is then rethrown.
RunEnd logRun(CompileLog& log, RunKind kind, const std::function<RunEnd()>& body);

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
inline constexpr const char* kExtractCancelled = "\r\n\r\nExtraction cancelled.";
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

// Runs a compile of the project. A refusal or a cancelled run is only logged.
// A failure is logged as a "Fatal error" line, the run finished, and the error
// rethrown for the caller to show; every file the run opened is closed by then.
RunEnd compile(Project& project, CompileLog& log);

}  // namespace ravelbox
