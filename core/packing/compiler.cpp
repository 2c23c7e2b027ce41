#include "compiler.h"

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "packing/preflight.h"
#include "packing/read_ahead.h"
#include "packing/script_block.h"
#include "packing/var_names.h"
#include "platform/files.h"

namespace ravelbox {

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\"... "; }

bool updatesScript(const Project& project) { return project.mapping() && !project.script().empty(); }

// The locks on every file the run writes, so that no other compile writes them
// meanwhile. Taken before anything is created. With them held, what an earlier
// compile killed while putting its files in place left is told and removed.
std::vector<WriteLock> lockTargets(const Project& project, CompileLog& log) {
    std::vector<std::string> targets{project.destination()};
    if (updatesScript(project)) targets.push_back(project.script());
    std::vector<WriteLock> locks;
    for (const auto& target : targets) {
        auto lock = WriteLock::tryLock(target);
        if (!lock) throw std::runtime_error(kAnotherCompile + target + "!");
        locks.push_back(std::move(*lock));
    }
    if (updatesScript(project) && interruptedBetweenRenames(project.destination(), project.script()))
        log.append(std::string("\r\n") + project.destination() + ": " + kInterruptedCompile);
    for (const auto& lock : locks) lock.removeLeftovers();
    return locks;
}

// Merges the block into the script as it is when the script is replaced, and
// puts both the resource and it in place: an editor may save the script while
// the compile runs, and that save is never lost. The resource goes first, as
// the script's lines point into it, and the user's own file changes last.
void mergeScript(const Project& project, const std::vector<std::string>& mappingLines, StagedFile& resource,
                 const WriteLock& scriptLock) {
    constexpr int kMerges = 5;
    const std::string& path = project.script();
    for (int merge = 1;; ++merge) {
        StagedFile script(path, Durability::Flushed, &scriptLock);
        const auto read = writeUpdatedScript(path, namePart(project.destination()), mappingLines, script);
        if (StagedFile::commitPair(resource, script, [&] { return fileStamp(path) == read; })) return;
        if (merge == kMerges) throw scriptError(path, "it kept changing while it was merged");
    }
}

// Steps 4 to 9 of a run that was not refused. The resource and the script are
// staged beside their targets and put in place only once both are complete, so
// a failure anywhere leaves them as they were.
// opened: the files measuring left open, read through these instead of opened again.
void pack(const Project& project, const std::vector<std::optional<FileStatus>>& measured,
          std::vector<std::unique_ptr<InputFile>>& opened, CompileLog& log, std::uint64_t total) {
    const auto locks = lockTargets(project, log);
    log.append("\r\nCreating " + quoted(project.destination()));
    log.stepLogged();
    StagedFile resource(project.destination(), Durability::BuildOutput, &locks.front());
    log.append(kStepDone);
    log.stepLogged();

    const auto& entries = project.entries();
    const PathAt path = [&](std::size_t i) -> const std::string& { return entries[i].path; };
    const auto sizeAt = [&](std::size_t i) { return measured[i] ? std::optional(measured[i]->size) : std::nullopt; };
    ReadAhead ahead(measured.size(), path, sizeAt, opened, &resource);
    std::uint64_t offset = 0;
    // The script's lines, only when there is a script to update.
    const bool mapping = updatesScript(project);
    MappingLines mappingLines(mapping ? entries.size() : 0);
    log.filesDone(0, entries.size());  // "file 1 of N" from the first byte on
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& path = entries[i].path;
        stopIfCancelled(log);
        log.append("\r\nCompiling resource file " + quoted(path));
        log.stepLogged();
        std::unique_ptr<InputFile> source;  // for a file not read ahead
        if (!ahead.take(i))
            source = i < opened.size() && opened[i] ? std::move(opened[i]) : std::make_unique<InputFile>(path);
        const std::uint64_t length = source ? source->size() : measured[i]->size;
        // A file that grew since the check must not push offsets past 32 bits.
        if (offset + length > kMaxResourceSize) throw std::runtime_error(kTooLarge);
        if (source) {
            std::uint64_t copied = offset;
            resource.copyFrom(*source, length, [&](std::uint64_t chunk) {
                copied += chunk;
                log.progress(copied, total);
                stopIfCancelled(log);
            });
        } else {
            log.progress(offset + length, total);
        }
        if (mapping) mappingLines.add(path, offset);
        offset += length;
        log.append(kStepDone);
        log.stepLogged();
        log.filesDone(i + 1, entries.size());
    }
    ahead.writeOut();

    stopIfCancelled(log);
    if (mapping) {
        log.append("\r\nUpdating script file " + quoted(project.script()));
        log.stepLogged();
        mergeScript(project, mappingLines.lines(), resource, locks.back());
        log.append(kStepDone);
        log.stepLogged();
    } else {
        resource.commit();
    }
    log.append(kSucceeded);
}

}  // namespace

const char* refusal(const CompileTargets& targets, std::uint64_t& total) {
    total = 0;
    const auto& [destinationPath, mapping, script, projectFile, count, path, measured] = targets;
    if (destinationPath.empty() || count == 0) return kNoDestination;
    // A project written over by its own compile would be lost with its list.
    if (!projectFile.empty()) {
        if (sameFile(projectFile, destinationPath)) return kProjectIsDestination;
        if (!script.empty() && sameFile(projectFile, script)) return kProjectIsScript;
    }
    const auto destination = fileStatus(destinationPath);
    // Only a script the run refills is harmed by being packed; it exists
    // unless the run is to create it.
    const auto refilled = mapping && !script.empty() ? fileStatus(script) : std::nullopt;
    bool missingSeen = false;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& status = measured[i];
        // A destination still to be created is listed when the spellings name
        // one file. Only the first missing file counts: the copy fails there,
        // before any later one (and a list of many missing files is told so at once).
        if (!status && !destination && !missingSeen && sameFile(path(i), destinationPath)) return kDestinationListed;
        if (!status) {
            missingSeen = true;
            continue;  // the copy reports it
        }
        // Only a file of the destination's length can be it; sameFile tells.
        if (destination && status->size == destination->size && sameFile(path(i), destinationPath))
            return kDestinationListed;
        if (refilled && status->size == refilled->size && sameFile(path(i), script)) return kScriptListed;
        total += status->size;
    }
    if (!script.empty() && sameFile(script, destinationPath)) return kScriptIsDestination;
    if (total > kMaxResourceSize) return kTooLarge;
    return nullptr;
}

void CompileLog::failed(const std::string& message, const std::string&) { append(kFatalError + message); }

void stopIfCancelled(CompileLog& log) {
    if (log.cancelRequested()) throw RunCancelled{};
}

RunEnd logRun(CompileLog& log, RunKind kind, const std::function<RunEnd()>& body) {
    log.runStarted(kind);
    try {
        const RunEnd end = body();
        log.runFinished(end);
        return end;
    } catch (const RunCancelled&) {
        log.append(kind == RunKind::Compile ? kCancelled : kExtractCancelled);
        log.runFinished(RunEnd::Cancelled);
        return RunEnd::Cancelled;
    } catch (const FileError& e) {
        log.failed(e.what(), e.reason());
        log.runFinished(RunEnd::Failed);
        throw;
    } catch (const std::exception& e) {
        log.failed(e.what(), {});
        log.runFinished(RunEnd::Failed);
        throw;
    }
}

RunEnd compile(Project& project, CompileLog& log) {
    std::vector<std::unique_ptr<InputFile>> opened;
    const auto measured = project.refreshOffsets(&opened);
    return logRun(log, RunKind::Compile, [&] {
        log.append(kBanner);
        log.stepLogged();
        const auto& entries = project.entries();
        const PathAt path = [&](std::size_t i) -> const std::string& { return entries[i].path; };
        std::uint64_t total = 0;
        const CompileTargets targets{project.destination(),
                                     project.mapping(),
                                     project.script(),
                                     project.projectFileName(),
                                     entries.size(),
                                     path,
                                     measured};
        if (const char* reason = refusal(targets, total)) {
            log.append(std::string(kFatalError) + reason);
            log.refused(reason);
            return RunEnd::Refused;
        }
        preflight(project, measured, log);
        pack(project, measured, opened, log, total);
        return RunEnd::Succeeded;
    });
}

}  // namespace ravelbox
