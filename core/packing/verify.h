#pragma once
// Whether a project's resource file and script block are what a compile would
// write now, found without writing anything: each listed file against its
// slice of the resource, the resource's length against the files' total, and
// (mapping on, a script named) the script's generated block against the
// mapping lines a compile would form. The rest of the script is not judged.
//
// A file is compared with the slice the last compile gave it. The script's
// block records where that was when it names the same files in the same order;
// otherwise it is where a compile would put the file now (the same place as
// long as no file changed its size). So one file that grew is reported as its
// size change, not as every file after it having moved.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "project/project.h"

namespace ravelbox {

// What a check looks at: a copy of the project's fields, so that a check can
// go on in the background or in slices while the project changes.
struct VerifyRequest {
    std::string destination;
    bool mapping = false;
    std::string script;
    std::vector<std::string> paths;
    std::string projectFile;  // the project's own file, which a compile must not write
    bool operator==(const VerifyRequest&) const = default;
};
VerifyRequest verifyRequest(const Project& project);

inline constexpr const char* kListDiffers = "the list differs from the resource: compile again";

enum class EntryState {
    UpToDate,     // the file is its slice of the resource
    Missing,      // the file is not there (or is a folder)
    Changed,      // the file's bytes differ from its slice, or the resource ends inside it
    SizeChanged,  // the file's size differs from the slice the last compile gave it
    NotPacked,    // the resource ends where the file's slice would start (added since)
    Unchecked,    // there is no resource to compare with
};
struct EntryCheck {
    EntryState state = EntryState::Unchecked;
    std::uint64_t oldSize = 0;  // SizeChanged: the size of its slice
    std::uint64_t size = 0;     // the file's size now (0 when missing)
};

enum class ResourceState { Matches, Missing, Longer };
enum class ScriptState { NotJudged, Matches, Differs, NoBlock };

struct VerifyReport {
    std::vector<EntryCheck> entries;  // one per listed file, in list order
    ResourceState resource = ResourceState::Matches;
    ScriptState script = ScriptState::NotJudged;
    // A compile was killed between putting the resource and the script in
    // place: the new resource sits with the old script (kInterruptedCompile).
    bool interrupted = false;
    // The script's block names other files than the list, or the same in
    // another order: the list changed since the compile, so its files are not
    // compared with slices of another list (only missing ones are told).
    bool listDiffers = false;

    // Entries that are missing, changed or of another size.
    std::size_t filesDiffering() const;
    std::size_t differences() const;
    bool upToDate() const { return differences() == 0; }
};

// A check done a slice at a time, so that a window can run it between events
// (or on a thread of its own) without waiting for the whole of it. Small files
// are read ahead on a few threads meanwhile, as a compile reads them. It holds
// a few MiB of bytes in memory, whatever the files' sizes.
class Verification {
public:
    // Refuses (std::runtime_error) a project a compile would refuse for lack
    // of a destination or of files.
    explicit Verification(VerifyRequest request);
    ~Verification();
    Verification(const Verification&) = delete;
    Verification& operator=(const Verification&) = delete;

    // Does about budget bytes of reading; true once the check is complete.
    // File errors (a file that cannot be opened or read) are thrown, and so
    // is what a compile would refuse or fail on before writing (its own
    // text): such a project is never up to date.
    bool advance(std::uint64_t budget);
    bool done() const;
    const VerifyRequest& request() const { return request_; }
    // Complete once done() is.
    const VerifyReport& report() const { return report_; }
    // The size of each listed file as the check found it (nothing for one
    // that is missing or a folder), once it has looked at every one; until
    // then (a refusal found before that included) nothing.
    std::optional<std::vector<std::optional<std::uint64_t>>> sizes() const;

private:
    struct Run;
    void refuseWhatACompileRefuses();
    void checkScript();
    void openResource();
    std::uint64_t compareSome(std::uint64_t budget);

    VerifyRequest request_;
    VerifyReport report_;
    std::unique_ptr<Run> run_;
};

// The whole check at once.
VerifyReport verify(const VerifyRequest& request);

}  // namespace ravelbox
