/*
 * Builds the storage keys from what is kept, such as a dialog's id or a recent project's slot, and
 * moves values stored under older widget-named keys onto them.
 */
#include "app/settings.h"

#include <string_view>
#include <utility>
#include <vector>

#include "app/application.h"

namespace ravelbox::app {

std::string folderKey(const FileDialog& dialog) { return "folders/" + dialog.id; }

// Index 0 gives "recent-projects/1", so the stored slots count from one.
std::string recentProjectKey(std::size_t index) { return "recent-projects/" + std::to_string(index + 1); }

void moveOldKeys(Settings& settings) {
    // The old keys as they were stored, not as today's widgets are named.
    std::vector<std::pair<std::string, std::string>> moves{
        {"folders/odAdd", folderKey(kAddFilesDialog)},
        {"folders/odOpen", folderKey(kOpenDialog)},
        {"folders/sdSave", folderKey(kSaveDialog)},
        {"folders/sdResource", folderKey(kResourceDialog)},
        {"folders/sdMap", folderKey(kScriptDialog)},
        {"folders/odAddFolder", folderKey(kAddFolderDialog)},
        {"folders/odExtract", folderKey(kExtractDialog)},
        {"mainWindow/placement", kWindowPlaceKey},
        {"preview", kPreviewKey},
    };
    // Each recent-project slot up to kRecentProjects had its own old key under a different prefix.
    for (std::size_t i = 0; i < kRecentProjects; ++i)
        moves.emplace_back("recentProjects/" + std::to_string(i + 1), recentProjectKey(i));
    for (const auto& [old, now] : moves) {
        const std::string value = settings.value(old);
        // An empty value counts as nothing stored, so an old key holding an empty string is
        // dropped without being copied.
        if (!value.empty() && settings.value(now).empty()) settings.setValue(now, value);
        settings.remove(old);
    }
}

}  // namespace ravelbox::app
