#pragma once
// How the title and File > Recent Projects name a project: by its file's
// name, and where projects of one name meet, with as much of the folder as
// tells them apart.

#include <string>
#include <vector>

namespace ravelbox::app {

// "game.rsc"; "game.rsc - a" when others hold ".../b/game.rsc". The
// folder's part is spelled as in path.
std::string projectName(const std::string& path, const std::vector<std::string>& others);

}  // namespace ravelbox::app
