/*
 * Carries out the new, add and remove commands: the constructor registers them with CLI11, run
 * calls whichever was parsed, and each one builds a full list of paths and saves the project whole
 * with saveProject. New starts from an empty project with the chosen resource, script and mapping.
 * Add and remove load the existing file, take its entry paths, insert or drop some, and pass the
 * new list to assign with the loaded destination, mapping and script. Files to add go through
 * filesToAdd first. A Refusal prints only its message, any other exception goes through report,
 * and both end in exit 1.
 */
#include "project_commands.h"

#include <iostream>
#include <iterator>
#include <stdexcept>

#include "platform/files.h"
#include "project/list_rules.h"
#include "project/project_file.h"
#include "support.h"

namespace ravelbox::cli {

namespace {

// A failure of the command's own: the message as it stands.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A path a project will hold, whole from the root; a line break refused.
std::string fieldPath(const std::string& path) {
    // filesToAdd warns of a file path with a line break and skips it, but a resource or script
    // path with one stops the command with a Refusal.
    if (holdsLineBreak(path)) throw Refusal(lineBreakWarning(path));
    return absolutePath(path);
}

std::vector<std::string> pathsOf(const Project& project) {
    std::vector<std::string> paths;
    paths.reserve(project.entries().size());
    for (const auto& entry : project.entries()) paths.push_back(entry.path);
    return paths;
}

// The list's lines: one path a line, empty lines passed over.
std::vector<std::string> readList(const std::string& list) {
    // A list named "-" reads all of standard input to its end, and any other name is read as a
    // file; the whole text is split into lines before any line is used.
    const std::string text = list == "-" ? std::string(std::istreambuf_iterator<char>(std::cin), {}) : readFile(list);
    std::vector<std::string> lines = splitLines(text);
    // Only lines that are empty after splitting are dropped, so a blank line never becomes a path.
    std::erase_if(lines, [](const std::string& line) { return line.empty(); });
    return lines;
}

// Whether the listed path names the file that named (as given) and full (whole) spell.
bool names(const std::string& listed, const std::string& named, const std::string& full) {
    // A match with the argument as typed, or with its absolute form, decides at once without
    // asking the file system. Otherwise the name parts must have equal fileNameKey values before
    // sameFile is called, so a row with a different name is rejected without a file system check.
    if (listed == named || listed == full) return true;
    // Only a path of the same name can be it; sameFile tells.
    return fileNameKey(namePart(listed)) == fileNameKey(namePart(full)) && sameFile(listed, full);
}

}  // namespace

ProjectCommands::ProjectCommands(CLI::App& app) {
    // The same filesFrom_ field serves new and add; main requires exactly one subcommand, so only
    // one of them fills it in a run.
    const auto addFilesFrom = [this](CLI::App* command) {
        command
            ->add_option("--files-from", filesFrom_, "Also the files listed in LIST, one path a line (- reads stdin)")
            ->type_name("LIST");
    };
    new_ = app.add_subcommand("new", "Write a new project of the files given, in their order");
    new_->add_option("--resource", resource_, "The resource file the compile writes")->type_name("FILE");
    new_->add_option("--script", script_, "The script whose block gets a variable per file (variables on)")
        ->type_name("FILE");
    new_->add_flag("--no-mapping", noMapping_, "Keep the script but write no variables into it");
    new_->add_flag("--force", force_, "Write over an existing project");
    addFilesFrom(new_);
    new_->add_option("PROJECT", project_, "project file (.rsc) to write")->required();
    // FILE is optional for new, so new may write a project with no files at all.
    new_->add_option("FILE", files_, "files to pack");

    add_ = app.add_subcommand("add", "Add files to a project, after the last one or where --at says");
    // The option is kept so that runAdd can tell --at 0 (put first) from no --at (append at the
    // end), since before_ is 0 in both cases.
    at_ = add_->add_option("--at", before_, "Put them after the first N files (0: first)")->type_name("N");
    addFilesFrom(add_);
    add_->add_option("PROJECT", project_, "project file (.rsc)")->required();
    add_->add_option("FILE", files_, "files to pack");

    remove_ = app.add_subcommand("remove", "Take files out of a project (every row that names one)");
    remove_->add_option("PROJECT", project_, "project file (.rsc)")->required();
    // For remove FILE is required, and --files-from is not offered.
    remove_->add_option("FILE", files_, "files to take out")->required();
}

void ProjectCommands::checkArguments() const {
    // For add, FILE and --files-from are each optional, but one of them must be given, and CLI11
    // cannot express that rule by itself. A --files-from list that turns out empty still passes
    // here.
    if (add_->parsed() && files_.empty() && filesFrom_.empty()) throw CLI::RequiredError("FILE or --files-from");
}

// run relies on this being true: when neither new nor add was parsed it goes on to runRemove.
bool ProjectCommands::parsed() const { return new_->parsed() || add_->parsed() || remove_->parsed(); }

int ProjectCommands::run() const {
    try {
        if (new_->parsed()) return runNew();
        if (add_->parsed()) return runAdd();
        return runRemove();
    } catch (const Refusal& e) {
        std::cerr << "ravelbox-cli: " << e.what() << '\n';
    } catch (const std::exception& e) {
        report(e);
    }
    return 1;
}

std::vector<std::string> ProjectCommands::filesToAdd(const Project& project) const {
    // The command-line files come first, then the listed lines, each kept in its order.
    std::vector<std::string> given = files_;
    if (!filesFrom_.empty()) {
        auto listed = readList(filesFrom_);
        given.insert(given.end(), std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
    }
    StderrWarnings warnings;
    std::vector<std::string> paths;
    paths.reserve(given.size());
    for (const auto& path : given) {
        // A path with a line break is warned of and skipped; every other path becomes absolute.
        if (holdsLineBreak(path))
            warnings.warning(lineBreakWarning(path));
        else
            paths.push_back(absolutePath(path));
    }
    // The project's own files are compared as absolute paths, so this check runs after the
    // conversion above.
    if (const auto leftOut = leaveOutOwnFiles(project, paths); !leftOut.empty()) warnings.warning(leftOut);
    for (const auto& path : paths) {
        const auto status = fileStatus(path);
        // A folder stops the command before anything is saved. A missing file only warns and stays
        // in the list.
        if (status && status->directory) throw Refusal(path + " is a folder: name the files in it");
        if (!status) warnings.warning("The file \"" + path + "\" does not exist.");
    }
    return paths;
}

int ProjectCommands::runNew() const {
    const std::string path = absolutePath(project_);
    // When the project file exists, --force is needed, and the old file must still read as a
    // project, so --force cannot write over some other kind of file.
    if (fileStatus(path)) {
        if (!force_) throw Refusal(path + " exists already (--force writes over it)");
        readProjectFile(path);  // refuses what is no project
    }
    Project project(Project::Variables::Unnamed);
    project.setProjectFileName(path);
    if (!resource_.empty()) project.setDestination(fieldPath(resource_));
    if (!script_.empty()) project.setScript(fieldPath(script_));
    // Mapping is on only when a script is given and --no-mapping is absent; --no-mapping without
    // --script changes nothing.
    project.setMapping(!script_.empty() && !noMapping_);
    // filesToAdd runs after the project file, resource and script are set, so these are the paths
    // it leaves out.
    project.assign(project.destination(), project.mapping(), project.script(), filesToAdd(project));
    saveProject(project, path);
    return 0;
}

int ProjectCommands::runAdd() const {
    const std::string path = absolutePath(project_);
    Project project(Project::Variables::Unnamed);
    // On failure load has already said why.
    if (!load(project, path, LoadOffsets::LeaveToCompile)) return 1;
    std::vector<std::string> paths = pathsOf(project);
    // N may be at most the current count. With 3 files, --at 3 appends and --at 4 is refused,
    // before the list is even read.
    if (at_->count() && before_ > paths.size())
        throw Refusal("--at " + std::to_string(before_) + ": the project has " + std::to_string(paths.size()) +
                      " files");
    std::vector<std::string> added = filesToAdd(project);
    // When nothing is left to add, the project file is not written at all.
    if (added.empty()) return 0;
    // The insertion point is index before_ when --at was given, otherwise the end; for example,
    // --at 0 puts the new files ahead of every existing row.
    const auto at = paths.begin() + static_cast<std::ptrdiff_t>(at_->count() ? before_ : paths.size());
    paths.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    project.assign(project.destination(), project.mapping(), project.script(), std::move(paths));
    saveProject(project, path);
    return 0;
}

int ProjectCommands::runRemove() const {
    const std::string path = absolutePath(project_);
    Project project(Project::Variables::Unnamed);
    if (!load(project, path, LoadOffsets::LeaveToCompile)) return 1;
    std::vector<std::string> paths = pathsOf(project);
    std::vector<bool> removed(paths.size(), false);
    // One argument may mark several rows, such as the same file listed twice, and a row named by
    // several arguments is still dropped once. An argument that matches no row refuses the whole
    // command, so nothing is saved even if other arguments matched.
    for (const auto& named : files_) {
        const std::string full = absolutePath(named);
        bool found = false;
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (names(paths[i], named, full)) removed[i] = found = true;
        if (!found) throw Refusal(named + " is not in the project");
    }
    std::vector<std::string> kept;
    kept.reserve(paths.size());
    // The kept rows stay in their order.
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!removed[i]) kept.push_back(std::move(paths[i]));
    project.assign(project.destination(), project.mapping(), project.script(), std::move(kept));
    saveProject(project, path);
    return 0;
}

}  // namespace ravelbox::cli
