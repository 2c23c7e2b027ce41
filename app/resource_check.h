#pragma once
// The check: the background comparison of the resource with the project's
// files, done a slice at a time while the main window is idle, and what it
// says in the status bar and the rows' marks. The words themselves are made
// in one place for the CLI and the window alike (packing/check_words.h).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "app/main_view.h"
#include "packing/verify.h"
#include "project/project.h"

namespace ravelbox::app {

class ResourceCheck {
public:
    explicit ResourceCheck(MainView& view) : view_(view) {}

    // Forgets what was found and, when the project has what a check needs (a
    // destination and files), starts a new check of it.
    void start(const Project& project);
    // Stops a check under way: a compile must not have it read the resource
    // being written.
    void stop() { running_.reset(); }
    // After a command: checks again when the last check no longer answers for
    // the project, else tells the view the sizes may have changed.
    void startIfChanged(const Project& project);
    // The window was activated again: every file is measured again, by a
    // check when the project has what it needs, else by the project itself.
    void restart(Project& project);
    // Does the next slice of a pending check; true while more remains. Once
    // complete, the project takes the sizes the check found.
    bool advance(Project& project);

    // The status bar's words (empty without a destination), then a resource
    // name that VDS would misread.
    std::string status(const Project& project) const;
    // What the last check found about a row; empty when nothing.
    std::string rowDifference(std::size_t row) const;
    // "the script looks for data.dsr in its own folder" when the script's block
    // names a resource beside the script but the resource lies elsewhere.
    static std::string resourceAway(const Project& project);

private:
    // What the last check found, or that it runs or failed.
    std::string findings() const;

    MainView& view_;
    // The check running, what it was asked, and the last complete result (or
    // the failure that ended it).
    std::unique_ptr<Verification> running_;
    std::optional<VerifyRequest> asked_;
    std::optional<VerifyReport> report_;
    std::string failure_;
};

}  // namespace ravelbox::app
