/*
 * Runs the compile's checks in the order its run would meet them: the resource's place, then the
 * listed files measuring did not find, then the script, before logging the name warning.
 */
#include "packing/preflight.h"

#include "packing/script_block.h"

namespace ravelbox {

void preflight(const Project& project, const std::vector<std::optional<FileStatus>>& measured, CompileLog& log) {
    checkStaging(project.destination());
    // Missing when measured; opened as the copy would open it, for its words.
    const auto& entries = project.entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (i >= measured.size() || !measured[i]) InputFile{entries[i].path};
    const std::string resname = namePart(project.destination());
    // Only then does the run touch the script, so only then is the script checked.
    if (project.mapping() && !project.script().empty()) {
        checkStaging(project.script());
        checkScriptUpdate(project.script(), resname);
    }
    if (const std::string warning = percentInNameWarning(resname); !warning.empty()) log.warning(warning);
}

}  // namespace ravelbox
