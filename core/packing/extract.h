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
inline constexpr const char* kExtractCancelled = "Extraction cancelled.";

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
};

// The packed files of the project's last compile, named after the name part of
// each listed file, made unique as the variables are ("logo.bmp", "logo1.bmp").
// Each file's slice runs from its offset in the script's block (mapping on)
// to the next one's, the last one's to the resource's end, when the block
// names the project's files in order. Without such a block (mapping off, no
// script, no block for the resource), when every listed file is there and
// together they are exactly as long as the resource, the slices are their
// sizes. Otherwise (a block naming other files included), or when a slice
// would start past the resource's end, the plan is refused
// (std::runtime_error saying why); file errors are FileError.
ExtractPlan planExtract(const Project& project);

// The packed files a script's block describes, for when the project is lost
// too: each named after its variable, starting at its offset.
ExtractPlan planExtract(const std::string& script, const std::string& resource);

// "extracted NAME (SIZE bytes, from OFFSET)"
std::string extractedLine(const Slice& slice);

// The path each slice is written to in folder, in the plan's order.
std::vector<std::string> targetPaths(const ExtractPlan& plan, const std::string& folder);
// Those of them that something in folder goes by already.
std::vector<std::string> takenNames(const ExtractPlan& plan, const std::string& folder);

enum class Overwrite { No, Yes };
enum class ExtractResult { Succeeded, Cancelled };

// Writes each slice into folder (made when it does not exist yet), each file
// staged and put in place only once it is whole, logging extractedLine of
// each. Refused before anything is written (std::runtime_error) when the
// resource's length is no longer the plan's, when a file would go over one of
// the plan's sources, or (Overwrite::No) when something in folder goes by a
// file's name. Once writing starts it runs as a compile does: log.begin(), a
// line per file, a cancel or failure logged as a "Fatal error" line (the files
// written before it stay, each whole), log.finish(), a failure rethrown.
ExtractResult extract(const ExtractPlan& plan, const std::string& folder, Overwrite overwrite, CompileLog& log);

}  // namespace ravelbox
