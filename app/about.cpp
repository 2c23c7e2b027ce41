#include "about.h"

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
        {"The Qt Project", "for the toolkit that draws every window of Ravelbox.", {"lThanks_Qt", kThanksQtUrl}},
        {"Kitware and the CMake community", "for the build system that puts it together.",
         {"lThanks_CMake", kThanksCMakeUrl}},
    }};
}

}  // namespace ravelbox::app
