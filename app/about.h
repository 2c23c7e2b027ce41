#pragma once
// What the About window says, the same in every face: name and version, the
// credit line, the licence, and the acknowledgements with their links. Each
// link is opened through Application::openWebPage().

#include <array>
#include <string>

namespace ravelbox::app {

// A link label: its objectName and its web address.
struct WebLink {
    const char* name;
    const char* url;
};

struct Acknowledgement {
    const char* who;     // bold
    const char* thanks;  // bold, under it
    WebLink link;        // after "Website:"
};

inline constexpr const char* kAboutTitle = "About Ravelbox";

// "Ravelbox V1.3"
std::string nameAndVersion();
extern const char* const kCreditLine;
extern const char* const kLicense;
// The About window's home-page label, lVantrel_Home.
WebLink aboutHomePage();
// In the order the window shows them.
std::array<Acknowledgement, 2> acknowledgements();

}  // namespace ravelbox::app
