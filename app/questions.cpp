/*
 * Builds the texts of questions that name the files concerned. Lists longer than five are cut
 * short by someNames, and the verb follows the count.
 */
#include "app/questions.h"

#include <cstddef>
#include <utility>

namespace ravelbox::app {

namespace {

constexpr std::size_t kNamesShown = 5;

}  // namespace

std::string someNames(const std::vector<std::string>& names) {
    const std::size_t shown = names.size() > kNamesShown ? kNamesShown : names.size();
    std::string text;
    for (std::size_t i = 0; i < shown; ++i) {
        // The last shown name gets "and" only when no names are left over. With eight names, the
        // five shown are joined by commas, then "and 3 more" follows.
        if (i > 0) text += i + 1 == shown && names.size() <= kNamesShown ? " and " : ", ";
        text += names[i];
    }
    if (names.size() > shown) text += " and " + std::to_string(names.size() - shown) + " more";
    return text;
}

std::string alreadyListedQuestion(const std::vector<std::string>& names) {
    return someNames(names) +
           (names.size() == 1 ? " is already in the list: add it again?" : " are already in the list: add them again?");
}

std::string hiddenFilesQuestion(const std::string& counted, const std::string& folder,
                                const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        // The folder is stripped as a plain string prefix, then one leading separator of either
        // kind. A path that does not start with the folder stays whole.
        std::string name = path.starts_with(folder) ? path.substr(folder.size()) : path;
        if (name.starts_with('/') || name.starts_with('\\')) name.erase(0, 1);
        names.push_back(std::move(name));
    }
    return "The folder holds " + counted + ": " + someNames(names) +
           (names.size() == 1 ? ". Add it as well?" : ". Add them as well?");
}

}  // namespace ravelbox::app
