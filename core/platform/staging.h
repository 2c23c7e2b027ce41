#pragma once
// The hidden names a staged file and the file it replaces go by beside their
// target while it is put in place, the same on every system. Each is derived
// from the target alone, so that the next writer (and a check) finds what a
// killed one left. A name too long for the file system's 255-byte limit once
// the hidden parts are added is shortened to its first bytes and a hash of the
// whole, so that any name the system accepts can be written every time.

#include <string>

namespace ravelbox::staging {

// The name a finished file is renamed from.
std::string landingName(const std::string& target);
// The name the replaced file is kept under until the write it belongs to is
// complete, so that a refused second step can put it back.
std::string keptName(const std::string& target);
// A name for one attempt, when the landing name is taken.
std::string uniqueName(const std::string& target);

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
