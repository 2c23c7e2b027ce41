#pragma once
// What the desktop program remembers between runs: the folder each file
// dialog was last used in, recent projects, the window's place and whether
// the preview shows. A face keeps it where its platform keeps such things;
// tests keep it in memory.

#include <cstddef>
#include <string>

#include "app/dialogs.h"

namespace ravelbox::app {

class Settings {
public:
    virtual ~Settings() = default;
    // Empty when nothing is stored under key.
    virtual std::string value(const std::string& key) const = 0;
    virtual void setValue(const std::string& key, const std::string& value) = 0;
    // Nothing happens when nothing is stored under key.
    virtual void remove(const std::string& key) = 0;
};

// Every key the program stores under. Keys name what is kept, never a widget,
// so renaming a widget keeps what users have stored.
inline constexpr const char* kWindowPlaceKey = "main-window/place";
inline constexpr const char* kPreviewKey = "main-window/preview";
std::string folderKey(const FileDialog& dialog);
std::string recentProjectKey(std::size_t index);  // the first is 0

// Older versions stored under widget names: takes each such value to its key
// unless that key holds one already, and forgets the old key, so it is read once.
void moveOldKeys(Settings& settings);

}  // namespace ravelbox::app
