#pragma once
// The failures the file-system layer raises, with the messages the user sees.
// Each system's file supplies lastError(), its explanation of the call that
// just failed.

#include <string>

#include "files.h"

namespace ravelbox::file_errors {

std::string lastError();

inline constexpr const char* kNotRegular = "Not a regular file";
// Why a link at a path is not followed (as the system's protected_symlinks rule has it).
inline constexpr const char* kForeignLink =
    "Permission denied: a link of another user's in a shared folder is not followed";

// Why a file put into an OutputFolder does not replace one put there before it.
inline constexpr const char* kNamedBefore = "Another file written here just before goes by the same name";

inline FileError openError(const std::string& path, std::string reason = lastError()) {
    return FileError("Cannot open file " + path, std::move(reason));
}
inline FileError createError(const std::string& path, std::string reason = lastError()) {
    return FileError("Cannot create file " + path, std::move(reason));
}
// The compile's lock (see WriteLock) cannot be made: where, and why.
inline FileError lockError(const std::string& where, std::string reason = lastError()) {
    return FileError("Cannot create the compile lock in " + where, std::move(reason));
}
inline FileError readError(const std::string& path, std::string reason = lastError()) {
    return FileError("Read error on file " + path, std::move(reason));
}
inline FileError createFolderError(const std::string& path, std::string reason = lastError()) {
    return FileError("Cannot create folder " + path, std::move(reason));
}
inline FileError writeError(const std::string& path, std::string reason = lastError()) {
    return FileError("Write error on file " + path, std::move(reason));
}

}  // namespace ravelbox::file_errors
