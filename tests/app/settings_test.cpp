// The keys the program stores under, and what older versions stored under
// widget names, kept across the move to them.

#include <gtest/gtest.h>

#include <memory>

#include "fake_face.h"
#include "platform/files.h"
#include "temp_dir.h"

using namespace ravelbox;
using namespace ravelbox::app;
using ravelbox::test::Lines;

namespace {

using Values = std::map<std::string, std::string>;

// A face whose settings hold something before the program starts on it.
struct StoredFace {
    // The fakes live in the face so they outlive the Application, which is made only in start so
    // the settings can be seeded first.
    test::FakeDialogs dialogs;
    test::FakeSettings settings;
    test::FakeView view;
    test::FakeProgress progress;
    std::unique_ptr<Application> app;

    // Puts the stored values in place before any Application reads them.
    explicit StoredFace(Values stored) { settings.values = std::move(stored); }
    Application& start() {
        // Replaces any earlier Application, so a second start runs a fresh program over the same
        // settings. The view is then pointed at the new one.
        app = std::make_unique<Application>(dialogs, settings, view, progress, [] { return std::string(); });
        view.app = app.get();
        return *app;
    }
};

TEST(StoredSettings, WhatOlderVersionsStoredUnderWidgetNamesIsMovedToItsKey) {
    test::TempDir dir;
    // The empty third recent project is expected to be dropped, not kept as a blank entry.
    StoredFace face({{"folders/sdMap", dir.path("scripts")},
                     {"folders/odAdd", dir.path("pics")},
                     {"mainWindow/placement", "10 20 700 500 1"},
                     {"preview", "1"},
                     {"recentProjects/1", dir.path("one.rsc")},
                     {"recentProjects/2", dir.path("two.rsc")},
                     {"recentProjects/3", ""}});
    Application& app = face.start();

    EXPECT_EQ(app.recentProjects(), (Lines{dir.path("one.rsc"), dir.path("two.rsc")}));
    const auto place = app.windowPlace();
    ASSERT_TRUE(place);
    EXPECT_EQ(place->left, 10);
    // The last field of the stored placement, 1, is read as maximised.
    EXPECT_TRUE(place->maximised);
    EXPECT_TRUE(app.previewShown());
    // The script dialog must open in the folder stored under the old widget name.
    app.browseScript();
    EXPECT_EQ(face.dialogs.folders, Lines{dir.path("scripts")});
    // Only the new keys are left: the old ones are read this once.
    EXPECT_EQ(face.settings.values, (Values{{"folders/script", dir.path("scripts")},
                                            {"folders/add-files", dir.path("pics")},
                                            {"main-window/place", "10 20 700 500 1"},
                                            {"main-window/preview", "1"},
                                            {"recent-projects/1", dir.path("one.rsc")},
                                            {"recent-projects/2", dir.path("two.rsc")}}));
}

TEST(StoredSettings, AValueUnderItsKeyWinsAndTheOldKeyIsNotReadAgain) {
    test::TempDir dir;
    // With both keys present, the new key's value is used and the old key is removed unread.
    StoredFace face({{"recentProjects/1", dir.path("old.rsc")}, {"recent-projects/1", dir.path("new.rsc")}});
    EXPECT_EQ(face.start().recentProjects(), Lines{dir.path("new.rsc")});
    EXPECT_EQ(face.settings.values, (Values{{"recent-projects/1", dir.path("new.rsc")}}));

    // The list emptied since: the old key does not bring its project back.
    face.settings.values = {{"recent-projects/1", ""}};
    // An empty value under the new key stays empty, even though an old key once held a project.
    EXPECT_TRUE(face.start().recentProjects().empty());
}

TEST(StoredSettings, WhatTheProgramRemembersGoesUnderTheNewKeys) {
    test::TempDir dir;
    StoredFace face({});
    Application& app = face.start();
    // Each browse call takes the next answer, in this order.
    face.dialogs.fileAnswers = {{dir.path("game.dsc")}, {dir.path("game.dsr")}};
    app.browseScript();
    app.browseResource();
    app.setWindowPlace({1, 2, 300, 400, false});
    app.togglePreview();
    // Each dialog stores the folder of the file it chose. The place is written as five fields with
    // false as 0, and toggling from hidden stores 1.
    EXPECT_EQ(face.settings.values, (Values{{"folders/script", folderPart(dir.path("game.dsc"))},
                                            {"folders/resource", folderPart(dir.path("game.dsr"))},
                                            {"main-window/place", "1 2 300 400 0"},
                                            {"main-window/preview", "1"}}));
}

// Each dialog remembers its folder under what it chooses, not under its widget's name.
TEST(StoredSettings, EachFileDialogHasItsOwnFolderKey) {
    // Each dialog is paired with the key expected for its folder.
    const std::vector<std::pair<const FileDialog*, std::string>> keys{
        {&kAddFilesDialog, "folders/add-files"}, {&kOpenDialog, "folders/open-project"},
        {&kSaveDialog, "folders/save-project"},  {&kResourceDialog, "folders/resource"},
        {&kScriptDialog, "folders/script"},      {&kAddFolderDialog, "folders/add-folder"},
        {&kExtractDialog, "folders/extract"}};
    // Streams the dialog's name so a failure says which dialog it was.
    for (const auto& [dialog, key] : keys) EXPECT_EQ(folderKey(*dialog), key) << dialog->name;
}

}  // namespace
