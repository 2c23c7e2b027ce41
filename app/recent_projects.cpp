/*
 * Keeps the recent projects in memory and copies every change into the settings' numbered keys,
 * telling the view each time. The window place is kept as one line of five numbers.
 */
#include "app/recent_projects.h"

#include <algorithm>
#include <sstream>

namespace ravelbox::app {

RecentProjects::RecentProjects(Settings& settings, MainView& view) : settings_(settings), view_(view) {
    for (std::size_t i = 0; i < kRecentProjects; ++i)
        if (std::string path = settings_.value(recentProjectKey(i)); !path.empty()) paths_.push_back(std::move(path));
}

void RecentProjects::remember(const std::string& path) {
    std::erase(paths_, path);
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > kRecentProjects) paths_.resize(kRecentProjects);
    store();
}

void RecentProjects::forget(std::size_t index) {
    if (index >= paths_.size()) return;
    paths_.erase(paths_.begin() + static_cast<std::ptrdiff_t>(index));
    store();
}

void RecentProjects::store() {
    for (std::size_t i = 0; i < kRecentProjects; ++i)
        settings_.setValue(recentProjectKey(i), i < paths_.size() ? paths_[i] : std::string());
    view_.recentProjectsChanged();
}

std::optional<WindowPlace> keptWindowPlace(const Settings& settings) {
    std::istringstream saved(settings.value(kWindowPlaceKey));
    WindowPlace p;
    // Text that does not read as four numbers and a flag gives no place, and so does an empty or
    // inverted rectangle. The flag reads back the 1 or 0 written below.
    if (!(saved >> p.left >> p.top >> p.right >> p.bottom >> p.maximised) || p.right <= p.left || p.bottom <= p.top)
        return std::nullopt;
    return p;
}

void keepWindowPlace(Settings& settings, const WindowPlace& p) {
    std::ostringstream text;
    text << p.left << ' ' << p.top << ' ' << p.right << ' ' << p.bottom << ' ' << (p.maximised ? 1 : 0);
    settings.setValue(kWindowPlaceKey, text.str());
}

}  // namespace ravelbox::app
