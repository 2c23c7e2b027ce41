#pragma once
// Where a file dialog of the main window opens, and a path typed into one of
// its fields as the project keeps it.

#include <string>

#include "app/dialogs.h"

namespace ravelbox::app {

struct DialogStart {
    std::string folder;  // empty: where the face likes
    std::string name;    // the file's name filled in, if any
};

// current: the file the dialog chooses again, if it has one (the resource,
// the script, the project file); remembered: the folder the dialog was last
// used in; projectFile: the project's own file, if saved.
DialogStart dialogStart(const FileDialog& dialog, const std::string& current, const std::string& remembered,
                        const std::string& projectFile);

// A path typed or pasted into the Resource or Script field: without the
// quotes Windows puts around a copied path, whole from the root (a relative
// one from the project's folder, else from the working folder). Empty stays
// empty.
std::string typedPath(std::string text, const std::string& projectFile);

}  // namespace ravelbox::app
