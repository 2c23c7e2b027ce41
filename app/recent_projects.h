#pragma once
// What the main window keeps between runs about where it was: the projects
// last opened or saved (File > Recent Projects) and the window's place.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/main_view.h"
#include "app/settings.h"

namespace ravelbox::app {

// How many projects File > Recent projects keeps.
inline constexpr std::size_t kRecentProjects = 8;

class RecentProjects {
public:
    // Reads the list the settings keep.
    RecentProjects(Settings& settings, MainView& view);
    // Newest first.
    const std::vector<std::string>& paths() const { return paths_; }
    // A project opened or saved: first in the list, and kept.
    void remember(const std::string& path);
    // Takes the entry at index out of the list (a project that is gone).
    void forget(std::size_t index);

private:
    void store();

    Settings& settings_;
    MainView& view_;
    std::vector<std::string> paths_;
};

// Where the main window was when it last closed, in the face's own
// coordinates: the rectangle of its normal (not maximised) state.
struct WindowPlace {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool maximised = false;
};

// The place the settings keep, if a usable one.
std::optional<WindowPlace> keptWindowPlace(const Settings& settings);
void keepWindowPlace(Settings& settings, const WindowPlace& place);

}  // namespace ravelbox::app
