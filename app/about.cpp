#include "about.h"

#include "version.h"
#include "web_links.h"

namespace ravelbox::app {

std::string nameAndVersion() { return kNameAndVersion; }

const char* const kCreditLine = "Written by the Ravelbox developers, for Visual DialogScript authors.";

const char* const kLicense =
    "MIT License\n\n"
    "Copyright (c) 2026 The Ravelbox developers\n\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this software and "
    "associated documentation files (the \"Software\"), to deal in the Software without restriction, "
    "including without limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, "
    "and/or sell copies of the Software, and to permit persons to whom the Software is furnished to do so, "
    "subject to the following conditions:\n\n"
    "The above copyright notice and this permission notice shall be included in all copies or substantial "
    "portions of the Software.\n\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT "
    "NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND "
    "NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES "
    "OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN "
    "CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.";

WebLink aboutHomePage() { return {"lVantrel_Home", kAboutHomePageUrl}; }

std::array<Acknowledgement, 2> acknowledgements() {
    return {{
        {"The Qt Project", "for the toolkit that draws every window of Ravelbox.", {"lThanks_Qt", kThanksQtUrl}},
        {"Kitware and the CMake community", "for the build system that puts it together.",
         {"lThanks_CMake", kThanksCMakeUrl}},
    }};
}

}  // namespace ravelbox::app
