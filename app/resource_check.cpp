#include "app/resource_check.h"

#include <exception>

#include "packing/check_words.h"
#include "packing/script_block.h"
#include "platform/files.h"

namespace ravelbox::app {

namespace {

// Bytes read by one slice of a check: a moment even from a slow disk.
constexpr std::uint64_t kCheckSlice = 4u << 20;

bool checkable(const Project& project) { return !project.destination().empty() && !project.entries().empty(); }

// Whether two paths lie in the same folder, as the system compares names.
bool sameFolder(const std::string& a, const std::string& b) {
    const std::string folderA = folderPart(a), folderB = folderPart(b);
    return folderA == folderB || sameFile(folderA, folderB);
}

void showAllRows(MainView& view, const Project& project) {
    if (!project.entries().empty()) view.entriesChanged(0, project.entries().size() - 1);
}

}  // namespace

void ResourceCheck::start(const Project& project) {
    running_.reset();
    report_.reset();
    failure_.clear();
    asked_.reset();
    if (checkable(project)) {
        asked_ = verifyRequest(project);
        running_ = std::make_unique<Verification>(*asked_);
        view_.checkPending();
    }
    view_.statusChanged();
}

void ResourceCheck::startIfChanged(const Project& project) {
    if (checkable(project) ? asked_ && *asked_ == verifyRequest(project) : !asked_) {
        view_.statusChanged();  // the sizes may have changed all the same
        return;
    }
    start(project);
}

void ResourceCheck::restart(Project& project) {
    if (checkable(project)) {
        start(project);  // which measures every file again
        return;
    }
    try {
        project.refreshOffsets();
    } catch (const std::exception&) {
        // The file that cannot be opened and those after it show no numbers.
    }
    showAllRows(view_, project);
    view_.statusChanged();
}

bool ResourceCheck::advance(Project& project) {
    if (!running_) return false;
    try {
        if (!running_->advance(kCheckSlice)) return true;
        report_ = running_->report();
    } catch (const std::exception& e) {
        failure_ = e.what();
    }
    // The sizes the check found are the ones a compile would find now: the
    // list shows them, and the offsets they give.
    if (auto sizes = running_->sizes(); sizes && sizes->size() == project.entries().size()) project.takeSizes(*sizes);
    running_.reset();
    showAllRows(view_, project);
    view_.statusChanged();
    return false;
}

std::string ResourceCheck::status(const Project& project) const {
    // The script's wrong folder first, before any check or compile: a narrow
    // status bar cuts the end of the text.
    std::string text;
    for (const std::string& part :
         {resourceAway(project), findings(), percentInNameWarning(namePart(project.destination()))})
        if (!part.empty()) text += (text.empty() ? "" : "; ") + part;
    return text;
}

std::string ResourceCheck::findings() const {
    if (!failure_.empty()) return "Cannot check the resource: " + failure_;
    if (running_) return "Checking the resource...";
    if (!report_) return {};
    return checkSummary(*report_);
}

std::string ResourceCheck::resourceAway(const Project& project) {
    if (!project.mapping() || project.script().empty() || project.destination().empty() ||
        sameFolder(project.destination(), project.script()))
        return {};
    return "the script looks for " + namePart(project.destination()) + " in its own folder";
}

std::string ResourceCheck::rowDifference(std::size_t row) const {
    if (!report_ || row >= report_->entries.size()) return {};
    return rowWords(report_->entries[row]);
}

}  // namespace ravelbox::app
