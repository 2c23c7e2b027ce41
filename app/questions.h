#pragma once
// The texts of the questions the main window asks before it adds or writes
// files, each naming what it is about.

#include <string>
#include <vector>

namespace ravelbox::app {

// Up to five names, then how many more: "a and b", "a, b, c, d, e and 3 more".
std::string someNames(const std::vector<std::string>& names);

// Asked before adding files the list holds already (names as shown to the user).
std::string alreadyListedQuestion(const std::vector<std::string>& names);

// Asked before adding the hidden files found under folder, named from inside
// it ("sub/.env"); counted: how many, "3 hidden files".
std::string hiddenFilesQuestion(const std::string& counted, const std::string& folder,
                                const std::vector<std::string>& paths);

}  // namespace ravelbox::app
