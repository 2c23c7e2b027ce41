#pragma once
// What the desktop program remembers between runs: the folder each file
// dialog was last used in. A face keeps it where its platform keeps such
// things; tests keep it in memory.

#include <string>

namespace ravelbox::app {

class Settings {
public:
    virtual ~Settings() = default;
    // Empty when nothing is stored under key.
    virtual std::string value(const std::string& key) const = 0;
    virtual void setValue(const std::string& key, const std::string& value) = 0;
};

}  // namespace ravelbox::app
