/*
 * Finds the user's guide beside the program or in the share folder next to it, and fails naming
 * both paths.
 */
#include "app/guide.h"

#include "platform/files.h"
#include "platform/folders.h"

namespace ravelbox::app {

std::string findGuide(const std::string& programFolder) {
    const std::string beside = pathIn(programFolder, kGuideName);
    // One folder up from the program, then share/ravelbox.
    const std::string shared = pathIn(pathIn(pathIn(pathIn(programFolder, ".."), "share"), "ravelbox"), kGuideName);
    for (const std::string& place : {beside, shared})
        if (fileExists(place)) return place;
    throw FileError("Cannot find the guide: neither " + beside + " nor " + shared + " exists");
}

}  // namespace ravelbox::app
