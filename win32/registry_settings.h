#pragma once
// What the program remembers between runs, kept where Windows programs keep
// it: in the user's part of the registry, under Software\Ravelbox.

#include "app/settings.h"

namespace ravelbox::win32 {

class RegistrySettings : public app::Settings {
public:
    std::string value(const std::string& key) const override;
    void setValue(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;
};

}  // namespace ravelbox::win32
