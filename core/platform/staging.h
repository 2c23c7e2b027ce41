#pragma once
// The hidden names a staged file and the file it replaces go by beside their
// target while it is put in place, the same on every system. Each is derived
// from the target alone, so that the next writer (and a check) finds what a
// killed one left. A name too long for the file system's 255-byte limit once
// the hidden parts are added is shortened to its first bytes and a hash of the
// whole, so that any name the system accepts can be written every time.
//
// A user may have a file of such a name, or another user may plant one in a
// shared folder: so the holder of a target's WriteLock writes down, in a record
// beside its lock file (in the user's private lock folder), each hidden name it
// is about to give a file and who that file is. Only a file still there as
// recorded is taken for a leftover: removed by the next holder, trusted by a check.

#include <cstdint>
#include <optional>
#include <string>

#include "files.h"

namespace ravelbox::staging {

// The name a finished file is renamed from.
std::string landingName(const std::string& target);
// The name the replaced file is kept under until the write it belongs to is
// complete, so that a refused second step can put it back.
std::string keptName(const std::string& target);
// A name for one attempt, when the landing name is taken.
std::string uniqueName(const std::string& target);

// Who a file is, as a record keeps it: its identity and its owner (the user
// ID on POSIX; 0 on Windows, where the identity alone tells).
struct Identity {
    FileId id;
    std::uint64_t owner = 0;
    bool operator==(const Identity&) const = default;
};
// Who is at path itself, a link not followed; nothing where nothing is.
std::optional<Identity> identityOf(const std::string& path);

// What a hidden name beside a target holds.
enum class Hidden : char {
    Staged = 's',  // a file being written, or finished and waiting for its rename
    Kept = 'k',    // the target's old file, kept for a put-back
};
// Adds to the record of target's WriteLock that name is about to hold the file
// who: before the name exists, so that a kill after it leaves the file recorded.
// "Cannot create the compile lock in RECORD" when it cannot be written.
void record(const std::string& target, Hidden what, const std::string& name, const Identity& who);
// The same through the lock held, which found its record once, when it was
// taken: finding it costs more than the line (on Windows, the account's
// profile and the volume of the target's folder).
void record(const WriteLock& lock, Hidden what, const std::string& name, const Identity& who);

// The record itself, kept by each system's file beside the lock file of a
// target: where it is, in the system's own form that the calls below take
// ("" where the target's folder is not there; "Cannot create the compile lock
// in %s" without a lock folder), its text ("" where there is none or it
// cannot be read), a line added to it, and its removal.
std::string recordFile(const std::string& target);
std::string readRecord(const std::string& file);
void addToRecord(const std::string& file, const std::string& line);
void removeRecord(const std::string& file);

// The file a write to path replaces: where the links at path lead, followed
// only as the system would on open (see StagedFile). Each system's file
// supplies it; a refused link is "Cannot create file %s" with the reason.
std::string replaceTarget(const std::string& path);

// The few steps of putting files in place that differ between systems, each
// supplied by the system's file. Failures of these are ignored: they undo or
// tidy after a failure already being reported, or make durable what is done.
bool linkFile(const std::string& existing, const std::string& name);  // false where it cannot
void removeFile(const std::string& path);
void putBack(const std::string& kept, const std::string& target);  // kept renamed over target
void syncFolder(const std::string& target);                        // the folder holding target

}  // namespace ravelbox::staging
