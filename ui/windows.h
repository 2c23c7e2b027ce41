#pragma once
// The program's three windows, created in this order and kept for the whole
// process.

#include "tfabout.h"
#include "tfcompiler.h"
#include "tfresource.h"

namespace ravelbox::ui {

struct Windows {
    Windows(Dialogs& dialogs, const QString& startProject)
        : fResource(dialogs, startProject), fCompiler(&fResource), fAbout(dialogs, &fResource) {
        fResource.attach(fCompiler, fAbout);
    }

    TfResource fResource;
    TfCompiler fCompiler;
    TfAbout fAbout;
};

}  // namespace ravelbox::ui
