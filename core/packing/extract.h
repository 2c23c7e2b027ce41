#pragma once
// Getting the packed files back out of a resource: the resource holds only
// their bytes end to end, so where each one starts comes from the script's
// generated block (or, without one, from the listed files' sizes), and its
// name from the project's list (or from the block's variables).

#include <cstdint>
#include <string>
#include <vector>

#include "packing/compiler.h"
#include "project/project.h"

namespace ravelbox {

inline constexpr const char* kNotDescribed = "the script's block does not describe this resource";
inline constexpr const char* kListChanged =
    "the list differs from the resource: its files come back as the last compile packed them";
inline constexpr const char* kSlicesFromSizes =
    "no script block records where the files start: their places are worked out from the listed files' sizes now, "
    "and a file changed since the compile gets wrong bytes";

// One packed file: the name it is written back under, and its bytes in the resource.
struct Slice {
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

struct ExtractPlan {
    std::string resource;
    std::uint64_t length = 0;   // the resource's length when the plan was made
    std::vector<Slice> slices;  // end to end, from 0 to length
    // The files the plan was made from, which an extract never writes over.
    std::vector<std::string> sources;
    // Why the slices may be wrong (kSlicesFromSizes), to be said before they
    // are written or listed; empty when a block records them.
    std::string warning;
};

// The packed files of the project's last compile, each named after the name
// part of its listed file. Names stay as listed; only where two are one name
// to the file system (fileNameKey) does the later one get the smallest suffix
// before its extension that no other name has ("logo.bmp", "logo2.bmp" where
// "logo1.bmp" is listed too), so no two files are ever written to one.
// Each file's slice runs from its offset in the script's block (mapping on)
// to the next one's, the last one's to the resource's end, when the block
// names the project's files in order. Without such a block (mapping off, no
// script, no block for the resource), when every listed file is there and
// together they are exactly as long as the resource, the slices are their
// sizes, and the plan's warning says so. Otherwise (a block naming other
// files included), when a slice would start past the resource's end, or when
// an interrupted compile left the resource newer than the script's block
// (kInterruptedCompile), the plan is refused (std::runtime_error saying why);
// file errors are FileError. sizes tells whether the rows' sizes are those of
// a look just made (a load's LoadOffsets::Look), sparing a second look at
// every file where the sizes place the files.
enum class RowSizes { LookAgain, Fresh };
ExtractPlan planExtract(const Project& project, RowSizes sizes = RowSizes::LookAgain);

// The packed files a script's block describes, for when the project is lost
// too: each named after its variable (unique as above), starting at its
// offset. Refused as above.
ExtractPlan planExtract(const std::string& script, const std::string& resource);

// "extracted NAME (SIZE bytes, from OFFSET)"
std::string extractedLine(const Slice& slice);

// The path each slice is written to in folder, in the plan's order.
std::vector<std::string> targetPaths(const ExtractPlan& plan, const std::string& folder);
// Those of them that something in folder goes by already (a link that leads
// nowhere too). FileError "Cannot create file %s" with the system's reason
// where that cannot be told.
std::vector<std::string> takenNames(const ExtractPlan& plan, const std::string& folder);

enum class Overwrite { No, Yes };

// Writes each slice into folder (made when it does not exist yet), each file
// staged and put in place only once it is whole, logging extractedLine of
// each. Files go only into folder itself, opened once: a link in it that goes
// by a file's name is replaced (Overwrite::Yes), never written through; a new
// file has the permission bits the user's umask gives, whatever it replaces.
// Like the resource, the files are build outputs, not flushed to disk one by
// one. Refused before anything is written (std::runtime_error) when the
// resource's length is no longer the plan's, when a file would go over one of
// the plan's sources, or (Overwrite::No) when something in folder goes by a
// file's name ("PATH exists already"). With Overwrite::No a file never takes
// the place of anything: one whose name something took while it was being
// written fails its commit (FileError with the system's reason) and what is
// there stays. Once writing starts it runs as a compile does (logRun): a line
// per file, a cancel or failure ending the log (the files written before it
// stay, each whole), a failure rethrown. A long plan is written several files
// at a time, so a few files after the one that failed may be written too; the
// log names every file written, in the plan's order.
RunEnd extract(const ExtractPlan& plan, const std::string& folder, Overwrite overwrite, CompileLog& log);

}  // namespace ravelbox
