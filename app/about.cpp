#include "app/about.h"

#include "license.h"
#include "version.h"
#include "web_links.h"

namespace ravelbox::app {

std::string nameAndVersion() { return kNameAndVersion; }

const char* const kCreditLine = "Written by the Ravelbox developers, for Visual DialogScript authors.";

const char* const kLicense = kLicenseText;

WebLink aboutHomePage() { return {"lVantrel_Home", kAboutHomePageUrl}; }

std::array<Acknowledgement, 2> acknowledgements() {
    return {{
    // The first thanks go to what makes the windows: Qt on Linux; on Windows the
    // system's own controls, in a program that mingw-w64 builds.
#ifdef _WIN32
        {"The mingw-w64 project",
         "for the compiler and headers that build Ravelbox for Windows.",
         {"lThanks_MinGW", kThanksMinGWUrl}},
#else
        {"The Qt Project", "for the toolkit that draws every window of Ravelbox.", {"lThanks_Qt", kThanksQtUrl}},
#endif
        {"Kitware and the CMake community",
         "for the build system that puts it together.",
         {"lThanks_CMake", kThanksCMakeUrl}},
    }};
}

}  // namespace ravelbox::app
